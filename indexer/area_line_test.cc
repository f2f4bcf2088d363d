#include "area_line.h"

#include <gtest/gtest.h>

namespace {

// What a line means: its path, depth and masks, or what is wrong with it.
// Every line without a TAB is a path, as lists always had them.
TEST(AreaLineTest, SplitsPathAndOptions) {
  using Masks = std::vector<std::string>;
  struct Case {
    std::string line;
    std::string path;
    int depth;
    Masks excludes;
    std::string problem;
  } cases[] = {
      {"/srv/files", "/srv/files", 0, {}, ""},
      {" /srv/my files/ ", " /srv/my files/ ", 0, {}, ""},     // blanks stay in the path
      {"/srv/depth=2 exclude=x", "/srv/depth=2 exclude=x", 0, {}, ""},  // no TAB: a path
      {"/srv/files\tdepth=2", "/srv/files", 2, {}, ""},
      {"/srv/files\t depth=3\texclude=*.tmp,incoming  exclude=.?x ", "/srv/files", 3,
       {"*.tmp", "incoming", ".?x"}, ""},
      {"/srv/files\t", "/srv/files", 0, {}, ""},                // nothing behind the TAB
      {"/srv/files \tdepth=1", "/srv/files ", 1, {}, ""},
      {"/srv/files\tdepth=16", "/srv/files", 16, {}, ""},
      {"/srv/files\tdepth=17", "/srv/files", 0, {}, "depth= takes a number from 0 to 16, not 17"},
      {"/srv/files\tdepth=", "/srv/files", 0, {}, "depth= takes a number from 0 to 16, not "},
      {"/srv/files\tdepth=-1", "/srv/files", 0, {}, "depth= takes a number from 0 to 16, not -1"},
      {"/srv/files\tdepth=1 depth=2", "/srv/files", 1, {}, "depth= is given twice"},
      {"/srv/files\tdpeth=2", "/srv/files", 0, {},
       "unknown option dpeth=2: a directory line takes depth= and exclude="},
      {"/srv/files\tDEPTH=2", "/srv/files", 0, {},
       "unknown option DEPTH=2: a directory line takes depth= and exclude="},
      {"/srv/files\texclude=a,,b", "/srv/files", 0, {"a"},
       "exclude= takes masks separated by commas, none of them empty"},
      {"/srv/files\texclude=", "/srv/files", 0, {},
       "exclude= takes masks separated by commas, none of them empty"},
      {"/srv/files\texclude=sub/x", "/srv/files", 0, {},
       "exclude mask sub/x holds a path separator: masks match names"},
  };
  for (const Case& c : cases) {
    AreaLine area;
    EXPECT_EQ(c.problem, parse_area_line(c.line, &area)) << c.line;
    EXPECT_EQ(c.path, area.Path) << c.line;
    EXPECT_EQ(c.depth, area.Depth) << c.line;
    EXPECT_EQ(c.excludes, area.Excludes) << c.line;
    EXPECT_EQ(c.line.find('\t') != std::string::npos, area.HasOptions) << c.line;
  }
}

// Masks match whole names, a dot being no more than a character, in any
// letter case: "*.tmp" leaves out "a.b.TMP" as a sysop expects.
TEST(AreaLineTest, MasksMatchWholeNames) {
  struct Case {
    const char* name;
    const char* mask;
    bool matches;
  } cases[] = {
      {"file.tmp", "*.tmp", true},      {"a.b.TMP", "*.tmp", true},
      {"file.tmpx", "*.tmp", false},    {"tmp", "*.tmp", false},
      {"incoming", "incoming", true},   {"Incoming", "INCOMING", true},
      {"incoming2", "incoming", false}, {"x", "?", true},
      {"", "*", true},                  {"ab", "?", false},
      {"abcabd", "*abd", true},         {"abcabc", "a*c*c", true},
      {"abcab", "a*c*c", false},        {".hidden", ".*", true},
      {"readme", "*", true},            {"a*b", "a\\*b", false},
      {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaab", "*a*a*a*a*a*a*c", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.matches, mask_matches(c.name, c.mask)) << c.name << " " << c.mask;
  EXPECT_TRUE(excluded_by("old.tmp", {"x", "*.TMP"}));
  EXPECT_FALSE(excluded_by("old.tmp", {}));
}

}  // namespace
