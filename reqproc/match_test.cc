#include "match.h"

#include <gtest/gtest.h>

namespace {

TEST(MatchNameTest, RequestedNamesAgainstIndexNames) {
  struct Case {
    const char* requested;
    const char* index;
    bool answer;
  } cases[] = {
      {"README.TXT", "README.TXT", true},   {"readme.txt", "README.TXT", true},
      {"README.TXT", "readme.txt", true},   {"*.TXT", "README.TXT", true},
      {"*.TXT", "NOTES.TXTX", false},       {"*.*", "README", true},
      {"*", "README", true},                {"*", "README.TXT", false},
      {"FILE?", "FILES", true},             {"FILES.*", "FILES", true},
      {"R?ADME.TXT", "README.TXT", true},   {"README?.TXT", "README.TXT", false},
      {"README*.TXT", "README.TXT", true},  {"READ**.TXT", "READ.TXT", false},
      {"R*Z.TXT", "README.TXT", true},      {"R*ZZZZZ.TXT", "README.TXT", false},
      {"??????.???", "README.TXT", true},   {"????????.???", "README.TXT", false},
      {"*.Z*", "ARC.ZIP", true},            {"*.GZ", "FILE.TAR.GZ", false},
      {"*.TAR.*", "FILE.TAR.GZ", true},     {"", "README.TXT", false},
      {"README", "README.", true},          {"*.*", ".PROFILE", true},
      {"FILE?.*", "FILE.ZIP", false},       {"NODELIST.Z??", "NODELIST.Z42", true},
      {"README", "READ", false},            {"READ", "README", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.answer, match_name(c.index, c.requested)) << c.requested << " / " << c.index;
}

TEST(MatchNameTest, OnlyAsciiLettersChangeCase) {
  EXPECT_EQ("ABC-\xE4\xC4{}", to_capitals("abc-\xE4\xC4{}"));
  EXPECT_FALSE(match_name("\xE4.TXT", "\xC4.TXT"));
}

}  // namespace
