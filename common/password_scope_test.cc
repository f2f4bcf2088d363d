/*
 * Tests PasswordScope with rules parsed from settings text, on directories that do not exist, on
 * scratch directories and, on POSIX, through links. The central check is that for every way an
 * Area line can write a directory, either the area is protected or unlisted_areas() reports the
 * rule, never neither; the last test checks the wording and order of the report on rules that
 * protect nothing.
 */
#include "password_scope.h"

#include <gtest/gtest.h>

#include <algorithm>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "directory.h"
#include "file_util.h"
#include "platform.h"
#include "scratch_dir.h"

namespace {

const std::string kSep(1, platform::kPathSeparator);

// Fails the test when the text does not parse, and returns only the password rules.
std::vector<PasswordRule> parse(const std::string& text) {
  Settings settings;
  std::string problem;
  EXPECT_TRUE(parse_settings(text, "FENWA.SET", &settings, &problem)) << problem;
  return settings.Passwords;
}

// Empty when the path cannot be resolved, as ListedArea expects.
std::string real(const std::string& path) {
  std::string out;
  return platform::resolve_path(path, &out) ? out : std::string();
}

// Directories that do not exist: the directory as the lists write it counts.
TEST(PasswordScopeTest, ByNameAndByAreaAsWritten) {
  // The Area rule is written without a closing separator yet matches the listed form with one: the
  // settings reader adds it, as the report in RulesThatProtectNothing also shows.
  PasswordScope scope(parse("Password a File members.lst\nPassword b Area " + kSep +
                            "nowhere-club\nPassword c Magic FILES\n"));
  const std::string pub = kSep + "nowhere-pub" + kSep, club = kSep + "nowhere-club" + kSep;
  const struct {
    const char* name;
    std::string directory;
    bool protects;
  } cases[] = {
      {"MEMBERS.LST", pub, true},
      {"ANY.ZIP", club, true},
      {"ANY.ZIP", kSep + "nowhere-club2" + kSep, false},
      {"FILES", pub, false},  // magic names are not files
  };
  for (const auto& c : cases) {
    ProtectedFileQuery file;
    file.CapitalName = c.name;
    file.Directory = c.directory;
    EXPECT_EQ(c.protects, scope.protects(file)) << c.name << " in " << c.directory;
  }
}

// However an Area line writes its directory, it protects the area or is
// told as protecting nothing: never an open area in silence.
TEST(PasswordScopeTest, AnAreaWrittenAnyWayProtectsOrIsTold) {
  ScratchDir dir;
  for (const char* d : {"inner", "pub"}) ASSERT_TRUE(make_directory(dir.file(d)));
  const std::string inner = dir.file("inner");
  const std::string& root = dir.path();
  const std::vector<ListedArea> areas = {{inner + kSep, real(inner)},
                                         {dir.file("pub") + kSep, real(dir.file("pub"))}};
  ProtectedFileQuery file;
  file.CapitalName = "FILE.ZIP";
  file.Directory = areas[0].Written;
  file.RealArea = areas[0].Real;
  std::string upper = inner;
  // Turns the last five letters, the directory's own name "inner", into capitals.
  std::transform(upper.end() - 5, upper.end(), upper.end() - 5, ::toupper);
  // Comments after # and blanks around the directory are dropped, but words after it without #
  // make it a different path, which matches nothing.
  const struct {
    std::string written;
    bool resolves;  // protects the area; otherwise it is told
  } ways[] = {
      {inner, true},
      {inner + kSep, true},
      {inner + kSep + kSep, true},
      {root + kSep + kSep + "inner", true},
      {root + kSep + "." + kSep + "inner", true},
      {inner + kSep + ".", true},
      {root, true},  // above the listed directories: protects those below it
      {root + kSep + "pub" + kSep + ".." + kSep + "inner" + kSep, true},
      {inner + "  # a comment", true},
      {inner + kSep + "\t# a comment", true},
      {"  " + inner + "\t", true},
      {upper, false},  // where letter case counts
      {inner + " members only", false},
      {inner + kSep + " members only", false},
      {root + kSep + "inner2", false},
      {root + kSep + "pub" + kSep + ".." + kSep + "innre", false},
  };
  for (const auto& way : ways) {
    PasswordScope scope(parse("Password pw Area " + way.written + "\n"));
    const bool protects = scope.protects(file);
    const bool told = !scope.unlisted_areas(areas).empty();
    // Exactly one of the two must hold for every way of writing.
    EXPECT_NE(protects, told) << way.written;
    // A file system blind to letter case finds the capitals, too.
    if (way.written != upper) {
      EXPECT_EQ(way.resolves, protects) << way.written;
    }
  }
}

#ifndef _WIN32  // links: POSIX
// Secured-only areas and passwords judge by the same places: an area
// listed through a link to a protected one, an area below it, a link into
// it, and a link under another name to a protected file all ask the
// password.
TEST(PasswordScopeTest, SecondNamesOpenNothing) {
  ScratchDir dir;
  // club2 begins like club without lying below it, and alias is a link to club.
  for (const char* d : {"club", "club/sub", "club2", "pub"}) ASSERT_TRUE(make_directory(dir.file(d)));
  ASSERT_EQ(0, symlink(dir.file("club").c_str(), dir.file("alias").c_str()));
  write_file(dir.file("pub/SECRET.TXT"), "s");
  write_file(dir.file("club/X.ZIP"), "x");
  PasswordScope scope(parse("Password pw Area " + dir.file("club") + "\nPassword s File secret.txt\n"));
  const struct {
    const char* what;
    std::string name, directory, real_path;
    bool protects;
  } cases[] = {
      {"the area itself", "X.ZIP", dir.file("club/"), "", true},
      {"the area listed through a link", "X.ZIP", dir.file("alias/"), "", true},
      {"an area below it", "Y.ZIP", dir.file("club/sub/"), "", true},
      {"a name that only begins alike", "Y.ZIP", dir.file("club2/"), "", false},
      {"an open file", "OPEN.ZIP", dir.file("pub/"), "", false},
      {"a link into the area", "OPEN.ZIP", dir.file("pub/"), real(dir.file("club/X.ZIP")), true},
      {"a link to a protected name", "FREE.TXT", dir.file("pub/"), real(dir.file("pub/SECRET.TXT")),
       true},
      {"a link to an open file", "FREE.TXT", dir.file("club2/"), real(dir.file("club2")) + "/A",
       false},
  };
  // RealArea is resolved here, so the alias area resolves to club; real_path is set only in the
  // link cases.
  for (const auto& c : cases) {
    const std::string real_area = real(c.directory);
    ProtectedFileQuery file;
    file.CapitalName = c.name;
    file.Directory = c.directory;
    file.RealArea = real_area;
    file.RealPath = c.real_path;
    EXPECT_EQ(c.protects, scope.protects(file)) << c.what;
  }
}
#endif  // _WIN32

TEST(PasswordScopeTest, RulesThatProtectNothing) {
  ScratchDir dir;
  ASSERT_TRUE(make_directory(dir.file("club")));
  PasswordScope scope(parse("Password a Area " + dir.file("club") + "\n"
                            "Password b Area " + dir.file("clbu") + "\n"
                            "Password c File THERE.ZIP\n"
                            "Password d File GONE.ZIP\n"
                            "Password e Magic NODELIST\n"
                            "Password f Magic NODELSIT\n"));
  // Only club is listed, so rule b, naming the misspelt clbu, is unlisted.
  const std::vector<ListedArea> areas = {{dir.file("club") + kSep, real(dir.file("club"))}};
  IndexedNames names;
  // The lambdas stand for an index holding one file and one magic name.
  names.HasFile = [](std::string_view name) { return name == "THERE.ZIP"; };
  names.HasMagic = [](std::string_view name) { return name == "NODELIST"; };
  std::vector<std::string> told;
  for (const PasswordRule* rule : password_rules_that_protect_nothing(scope, areas, names))
    told.push_back(std::to_string(rule->Line) + ": " + protects_nothing_text(*rule));
  // Reports keep the order of the settings file, carry the rules' line numbers, and write the area
  // with its closing separator.
  EXPECT_EQ((std::vector<std::string>{
                "2: Area " + dir.file("clbu") + kSep + " is no directory of the lists",
                "4: File GONE.ZIP names no file of the index",
                "6: Magic NODELSIT names no magic name of the index"}),
            told);
}

}  // namespace
