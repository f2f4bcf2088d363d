/*
 * Checks PasswordRules and PasswordGuard against rules parsed from settings text: which Access a
 * file, area, magic name or link target gets for a given password, and at which line a request's
 * wrong passwords bar the rest. Directories are built with the platform separator, and the cases
 * that need symlinks run only off Windows.
 */
#include "passwords.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "directory.h"
#include "file_status.h"
#include "file_util.h"
#include "platform.h"
#include "scratch_dir.h"

namespace {

// Fails the current check, with the parser's message, if the text does not parse; returns the
// parsed password rules either way.
std::vector<PasswordRule> parse(const std::string& text) {
  Settings settings;
  std::string problem;
  EXPECT_TRUE(parse_settings(text, "FENWA.SET", &settings, &problem)) << problem;
  return settings.Passwords;
}

// A password given on the line and not barred.
CallerPassword given(const std::string& word) { return CallerPassword{true, word, false}; }

TEST(PasswordRulesTest, FilesAreasAndMagicNames) {
  // Directories as the lists and the directory index write them.
  const std::string sep(1, platform::kPathSeparator);
  // inner carries no closing separator and pub does; the area cases below depend on that
  // difference.
  const std::string inner = sep + "srv" + sep + "inner";
  const std::string pub = sep + "srv" + sep + "pub" + sep;
  // Two Area rules name one directory, with and without its closing separator; the case "area,
  // either of its passwords" expects Second to open a file listed under inner plus separator.
  PasswordRules rules(parse("Password Nodes File nodelist.z42\n"
                            "Password Inner Area " + inner + "\n"
                            "Password Second Area " + inner + sep + "\n"
                            "Password Magic1 Magic NODELIST\n"));
  const CallerPassword none;
  struct Case {
    const char* what;
    Access access;
    // Each access is computed when the array is built, in order, before any expectation runs.
    Access expected;
  } cases[] = {
      {"file, right password in other letters",
       rules.file_access("NODELIST.Z42", pub, given("nODES")), Access::kGranted},
      {"file, no password", rules.file_access("NODELIST.Z42", pub, none),
       Access::kMissing},
      {"file, wrong password", rules.file_access("NODELIST.Z42", pub, given("Inner")),
       Access::kWrong},
      {"file, a longer word", rules.file_access("NODELIST.Z42", pub, given("Nodes1")),
       Access::kWrong},
      {"another file", rules.file_access("NODELIST.Z43", pub, none),
       Access::kUnprotected},
      {"area, either of its passwords", rules.file_access("X", inner + sep, given("second")),
       Access::kGranted},
      {"area, by the path of the lists", rules.file_access("X", inner, none),
       Access::kUnprotected},
      {"file in a protected area, the file's password",
       rules.file_access("NODELIST.Z42", inner + sep, given("nodes")), Access::kGranted},
      {"magic", rules.magic_access("NODELIST", given("MAGIC1")), Access::kGranted},
      {"magic, wrong", rules.magic_access("NODELIST", given("nodes")), Access::kWrong},
      {"a file of the magic's name", rules.file_access("NODELIST", pub, none),
       Access::kUnprotected},
      {"barred", rules.file_access("NODELIST.Z42", sep, CallerPassword{true, "nodes", true}),
       Access::kBarred},
      {"barred, unprotected", rules.file_access("X", sep, CallerPassword{true, "x", true}),
       Access::kUnprotected},
  };
  // |what| names the failing case.
  for (const Case& c : cases) EXPECT_EQ(c.expected, c.access) << c.what;
}

#ifndef _WIN32  // links: POSIX
// Areas count by their resolved paths, for a file of an area listed under
// a second name and for one reached through a link; a link to a file of a
// protected name needs that name's password.
TEST(PasswordRulesTest, ProtectedByResolvedPaths) {
  ScratchDir dir;
  make_directory(dir.file("inner"));
  make_directory(dir.file("pub"));
  // alias is a link to inner, and the Area rule names the alias, so protection has to reach inner
  // through resolved paths.
  symlink(dir.file("inner").c_str(), dir.file("alias").c_str());
  PasswordRules rules(parse("Password pw Area " + dir.file("alias") + "\n"
                            "Password word File SECRET.TXT\n"));
  std::string inner, pub;
  ASSERT_TRUE(platform::resolve_path(dir.file("inner"), &inner));
  ASSERT_TRUE(platform::resolve_path(dir.file("pub"), &pub));
  const std::string sep(1, platform::kPathSeparator);
  bool by_area = false;
  // A resolved path inside inner: the Area rule covers it, no password was given, and by_area
  // reports the area.
  EXPECT_EQ(Access::kMissing, rules.linked_access(inner + sep + "X", CallerPassword{}, &by_area));
  EXPECT_TRUE(by_area);
  EXPECT_EQ(Access::kGranted, rules.linked_access(inner + sep + "X", given("PW")));
  EXPECT_EQ(Access::kUnprotected, rules.linked_access(pub + sep + "X", CallerPassword{}));
  // "pw" is known but belongs to the area, not to SECRET.TXT; the lower-case name is expected to
  // fall under the File rule, and by_area stays false.
  EXPECT_EQ(Access::kWrong, rules.linked_access(pub + sep + "secret.txt", given("pw"), &by_area));
  EXPECT_FALSE(by_area);
  // The area as the index lists it, under either name.
  EXPECT_EQ(Access::kMissing, rules.file_access("X", dir.file("inner") + sep, CallerPassword{}));
  // The index may list the area under its link name or its real one; both are expected to be
  // protected.
  EXPECT_EQ(Access::kMissing, rules.file_access("X", dir.file("alias") + sep, CallerPassword{}));
  EXPECT_EQ(Access::kUnprotected, rules.file_access("X", dir.file("pub") + sep, CallerPassword{}));
}
#endif  // _WIN32

// "right" and "RIGHT" are known and never count; guess1, guess2 and guess3 make three, so guess3
// closes, and every later line, even "right", is barred.
TEST(PasswordGuardTest, TheThirdWrongPasswordClosesTheRest) {
  PasswordRules rules(parse("Password right File A\n"));
  PasswordGuard guard(rules);
  // |barred| and |closes| are the values expected after take().
  struct Step {
    bool given;
    const char* word;
    bool barred, closes;
  } steps[] = {
      {true, "right", false, false}, {true, "guess1", false, false}, {false, "", false, false},
      {true, "RIGHT", false, false}, {true, "guess2", false, false}, {true, "guess3", false, true},
      {true, "right", true, false},  {false, "", true, false},       {true, "guess4", true, false},
  };
  // Only labels a failing step.
  int i = 0;
  for (const Step& s : steps) {
    const CallerPassword p = guard.take(s.given, s.word);
    EXPECT_EQ(s.barred, p.Barred) << "line " << i;
    EXPECT_EQ(s.closes, guard.just_closed()) << "line " << i;
    ++i;
  }
  // With no rules no word is known, yet take() counts nothing, so five guesses leave the lines
  // open.
  PasswordRules nothing_protected({});
  PasswordGuard open(nothing_protected);
  for (int n = 0; n < 5; ++n) EXPECT_FALSE(open.take(true, "guess").Barred);
}

}  // namespace
