/*
 * Tests the matching rule and the LineFilter built on it. The table in match_cases.h is checked
 * against match_name. The filter is then shown to let every selected line through, both by
 * passes() and by a NameIndexReader with the filter installed, over table rows and random names
 * and patterns. Further cases show lines turned away by literal characters, the every-line and
 * no-line states, and that only ASCII letters change case.
 */
#include "match.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "file_util.h"
#include "match_cases.h"
#include "scratch_dir.h"

namespace {

TEST(MatchNameTest, RequestedNamesAgainstIndexNames) {
  for (const MatchCase& c : kMatchCases)
    EXPECT_EQ(c.answer, match_name(c.index, c.requested)) << c.requested << " / " << c.index;
}

LineFilter filter_for(const std::string& requested) {
  LineFilter filter;
  filter.add(CapitalName(requested));
  return filter;
}

// Only rows the rule accepts are checked: the filter may pass lines the rule rejects, but never
// the reverse.
TEST(LineTestsTest, EveryTableRowPassesWhereTheNameMatches) {
  for (const MatchCase& c : kMatchCases) {
    if (!c.answer) continue;
    EXPECT_TRUE(filter_for(c.requested).passes(std::string(c.index) + ";1;10 ;"))
        << c.requested << " / " << c.index;
  }
}

// FILES requires the line to begin with "FILES;" or "FILES.;", so "FILES.ZIP;" fails; A*.TXT needs
// a leading A and a name ending ".TXT".
TEST(LineTestsTest, LiteralCharactersTurnLinesAway) {
  struct Case {
    const char* requested;
    const char* line;
  } cases[] = {
      {"README.TXT", "READ.TXT;1;1 ;"},  {"FILES.*", "FILE;1;1 ;"},
      {"*.QQQ", "A.ZIP;1;1 ;"},          {"NODE.Z??", "NODE;1;1 ;"},
      {"FILES", "FILES.ZIP;1;1 ;"},      {"A*.TXT", "B.TXT;1;1 ;"},
  };
  for (const Case& c : cases)
    EXPECT_FALSE(filter_for(c.requested).passes(c.line)) << c.requested;
}

// A pattern without literal characters makes the filter accept every line,
// as a state of its own that further names do not narrow; a filter of no
// names accepts none.
TEST(LineFilterTest, EveryLineAndNoLineAreStatesOfTheirOwn) {
  // These leave neither a literal start nor a literal extension, so line_tests returns nothing and
  // every_line_ is set; README.TXT added after does not narrow it.
  for (const char* any : {"*.*", "*", "?", "?.*"}) {
    LineFilter filter = filter_for(any);
    filter.add(CapitalName("README.TXT"));
    EXPECT_TRUE(filter.accepts_every_line()) << any;
    EXPECT_TRUE(filter.passes("X.Y;1;1 ;")) << any;
  }
  // "" and "." contain no wildcard, so they get whole-name tests rather than every line.
  for (const char* some : {"*.ZIP", "A*", "README.TXT", "", "."})
    EXPECT_FALSE(filter_for(some).accepts_every_line()) << some;
  LineFilter none;
  EXPECT_TRUE(none.accepts_no_line());
  EXPECT_FALSE(none.passes("X.Y;1;1 ;"));
  EXPECT_FALSE(filter_for("*.*").accepts_no_line());
}

// Names and patterns from a few characters, so that dots, wildcards, letter
// case and lengths meet in every way.
std::string random_text(std::mt19937& random, const char* alphabet, std::size_t longest) {
  const std::string letters(alphabet);
  // The length runs from 0 to longest, so empty names and patterns occur too.
  std::string text(random() % (longest + 1), ' ');
  for (char& c : text) c = letters[random() % letters.size()];
  return text;
}

TEST(LineTestsTest, RandomPairsNeverLoseAMatch) {
  std::mt19937 random(20240611);
  int matches = 0;
  for (int i = 0; i < 300000; ++i) {
    // ';' in the pattern alphabet tries patterns that contain the field separator of the line.
    const std::string requested = random_text(random, "AB.*?a;\xC4", 12);
    const std::string index = random_text(random, "ABab.\xC4", 12);
    if (!match_name(index, requested)) continue;
    ++matches;
    ASSERT_TRUE(filter_for(requested).passes(index + ";1;1 ;"))
        << requested << " / " << index;
  }
  // Guards against a seed that yields too few matches to test anything.
  EXPECT_GT(matches, 10000);
}

TEST(LineTestsTest, TheReaderKeepsEverySelectedLine) {
  std::mt19937 random(7);
  std::vector<std::string> names;
  std::string bytes;
  for (int i = 0; i < 3000; ++i) {
    names.push_back(random_text(random, "ABab.", 10));
    // Written by hand in the index line format; names can repeat, and the check below only needs
    // each one kept once.
    bytes += names.back() + ";1;1 ;\r\n";
  }
  ScratchDir dir;
  write_file(dir.file("NAMES.KLT"), bytes);
  for (int i = 0; i < 300; ++i) {
    const std::string requested = random_text(random, "AB.*?", 8);
    NameIndexReader reader;
    ASSERT_TRUE(reader.open(dir.file("NAMES.KLT")));
    // Here the reader applies the tests itself, so its skipping must keep everything that passes()
    // keeps.
    filter_for(requested).install(&reader);
    std::multiset<std::string> kept;
    NameIndexLine line;
    while (reader.next(&line)) kept.insert(std::string(line.Name));
    for (const std::string& name : names) {
      if (!match_name(name, requested)) continue;
      ASSERT_NE(0u, kept.count(name)) << requested << " / " << name;
    }
  }
  // A request of several names puts the tests of all of them in one filter.
  for (int i = 0; i < 100; ++i) {
    // Three names share one filter, and each name's selected lines must still be kept.
    std::vector<std::string> requested;
    LineFilter filter;
    for (int n = 0; n < 3; ++n) {
      requested.push_back(random_text(random, "AB.?", 8));
      filter.add(CapitalName(requested.back()));
    }
    NameIndexReader reader;
    ASSERT_TRUE(reader.open(dir.file("NAMES.KLT")));
    filter.install(&reader);
    std::multiset<std::string> kept;
    NameIndexLine line;
    while (reader.next(&line)) kept.insert(std::string(line.Name));
    for (const std::string& name : names)
      for (const std::string& r : requested)
        if (match_name(name, r)) {
          ASSERT_NE(0u, kept.count(name)) << r << " / " << name;
        }
  }
}

TEST(MatchNameTest, OnlyAsciiLettersChangeCase) {
  // to_capitals leaves bytes above 0x7F unchanged, and match_name treats such bytes as different,
  // unlike ASCII letters.
  EXPECT_EQ("ABC-\xE4\xC4{}", to_capitals("abc-\xE4\xC4{}"));
  EXPECT_FALSE(match_name("\xE4.TXT", "\xC4.TXT"));
}

}  // namespace
