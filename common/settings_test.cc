/*
 * Tests the reading of the settings text against its rules. It covers the defaults for an empty
 * text, keywords in any letter case, comments that begin only at a "#" outside a word, TABs as
 * blanks, and further own addresses. It also checks that a whole text is refused over one bad
 * line, and that passwords compare without letter case. The helper parse() fails the test with the
 * parser's own problem text whenever a text is refused, so each positive test can read the
 * Settings it returns. The bad-line table checks both the exact message and that the Settings
 * passed in is left untouched.
 */
#include "settings.h"

#include <gtest/gtest.h>

#include "file_util.h"
#include "platform.h"
#include "scratch_dir.h"

namespace {

Settings parse(const std::string& text) {
  Settings s;
  std::string problem;
  // EXPECT rather than ASSERT, so a refused text still returns a Settings and the test reports its
  // later differences too, with the problem text in the failure message.
  EXPECT_TRUE(parse_settings(text, "FENWA.SET", &s, &problem)) << problem;
  return s;
}

TEST(SettingsTest, DefaultsWhenEmptyOrOnlyComments) {
  // The second text holds a "#" comment, an empty line, a line of blanks ending in CR LF, and a
  // line that starts with ";". Each of them must leave every default standing.
  for (const char* text : {"", "# nothing\n\n   \r\n; also nothing\r\n"}) {
    Settings s = parse(text);
    EXPECT_FALSE(s.LinksOutOfAreas);
    EXPECT_TRUE(s.FileLists);
    EXPECT_FALSE(s.LogStamps);
    EXPECT_EQ((std::vector<std::string>{"FILES", "ALLFILES"}), s.AllFilesNames);
    EXPECT_EQ(std::vector<std::string>{"NEWFILES"}, s.NewFilesNames);
    EXPECT_EQ(14, s.NewFilesDays);
    EXPECT_TRUE(s.Passwords.empty());
  }
}

TEST(SettingsTest, EveryKeywordInAnyCase) {
  const std::string sep(1, platform::kPathSeparator);
  // "off" and "On" are read as no and yes. A keyword given with no names is not refused, and an
  // area path may hold blanks.
  Settings s = parse(
      "linksoutofareas YES\r\n"
      "  FileLists   off  \n"
      "logstamps On\n"
      "AllFilesNames files.lst  ALL\n"
      "NEWFILESNAMES\n"
      "NewFilesDays 30\n"
      "Password Secret File readme.txt\n"
      "Password x Area /srv/my files\n"
      "Password y area /srv/pub" + sep + "\n"
      "PASSWORD z magic nodelist\n");
  EXPECT_TRUE(s.LinksOutOfAreas);
  EXPECT_FALSE(s.FileLists);
  EXPECT_TRUE(s.LogStamps);
  EXPECT_EQ((std::vector<std::string>{"FILES.LST", "ALL"}), s.AllFilesNames);
  // NewFilesNames with no names empties the list instead of keeping the default NEWFILES.
  EXPECT_TRUE(s.NewFilesNames.empty());
  EXPECT_EQ(30, s.NewFilesDays);
  ASSERT_EQ(4u, s.Passwords.size());
  EXPECT_EQ(PasswordRule::kFile, s.Passwords[0].What);
  // The password keeps its letter case, while File and Magic names are put in capitals.
  EXPECT_EQ("Secret", s.Passwords[0].Password);
  EXPECT_EQ("README.TXT", s.Passwords[0].Target);
  EXPECT_EQ(PasswordRule::kArea, s.Passwords[1].What);
  // An area path keeps its case and gains a closing separator. The next check shows that a path
  // already ending in one gains no second.
  EXPECT_EQ("/srv/my files" + sep, s.Passwords[1].Target);
  EXPECT_EQ("/srv/pub" + sep, s.Passwords[2].Target);
  EXPECT_EQ(PasswordRule::kMagic, s.Passwords[3].What);
  EXPECT_EQ("NODELIST", s.Passwords[3].Target);
}

// "#" at the start of a line or behind a blank begins a comment, for every
// keyword; inside a word it is part of the word.
TEST(SettingsTest, CommentsBeginAtAHashOutsideAWord) {
  const std::string sep(1, platform::kPathSeparator);
  Settings s = parse(
      "FileLists yes  # no\n"
      "LinksOutOfAreas no\t#yes\n"
      "AllFilesNames FILES #ALLFILES\n"
      "NewFilesNames NEW#FILES\n"
      "NewFilesDays 30 # 14\n"
      "Password pass#word File README.TXT  # the readme\n"
      "Password x Area /srv/my files # spaces inside the path stay\n"
      "Password y Magic NODELIST#1\n"
      "   # an indented comment\n");
  // A blank before the "#" makes the rest of the line a comment, so "yes  # no" reads as yes.
  EXPECT_TRUE(s.FileLists);
  EXPECT_FALSE(s.LinksOutOfAreas);
  EXPECT_EQ(std::vector<std::string>{"FILES"}, s.AllFilesNames);
  // Here the "#" stands inside a word, so it is kept as part of the name.
  EXPECT_EQ(std::vector<std::string>{"NEW#FILES"}, s.NewFilesNames);
  EXPECT_EQ(30, s.NewFilesDays);
  // The three password lines are the sixth to eighth lines of the text. Line numbers count from
  // one, as the check below shows.
  ASSERT_EQ(3u, s.Passwords.size());
  EXPECT_EQ("pass#word", s.Passwords[0].Password);
  EXPECT_EQ("README.TXT", s.Passwords[0].Target);
  // The comment after the area path is cut off together with the blanks before it, so the
  // separator follows "files" directly.
  EXPECT_EQ("/srv/my files" + sep, s.Passwords[1].Target);
  EXPECT_EQ("NODELIST#1", s.Passwords[2].Target);
  // Each rule knows its line, for the messages about it.
  EXPECT_EQ((std::vector<int>{6, 7, 8}),
            (std::vector<int>{s.Passwords[0].Line, s.Passwords[1].Line, s.Passwords[2].Line}));
}

// A TAB is a blank wherever a blank may stand: between words, before a
// comment, inside a path; only other control characters are refused.
TEST(SettingsTest, ATabIsABlank) {
  const std::string sep(1, platform::kPathSeparator);
  // TABs stand between words, before a comment, at the start of a line and inside an area path.
  Settings s = parse(
      "FileLists\tno\t# comment\n"
      "\tAllFilesNames\tFILES\t\tALL\n"
      "NewFilesDays\t30\n"
      "Address\t1:234/5\t2:240/9.3\n"
      "Password\tx\tArea\t/srv/my\tfiles\t# the area\n"
      "KeepDays\t40\n"
      "Caller\t2:5020/*\tLimit\tFiles\t3\n");
  EXPECT_FALSE(s.FileLists);
  EXPECT_EQ((std::vector<std::string>{"FILES", "ALL"}), s.AllFilesNames);
  EXPECT_EQ(30, s.NewFilesDays);
  EXPECT_EQ(2u, s.Addresses.size());
  ASSERT_EQ(1u, s.Passwords.size());
  // The TAB inside the area path is stored as a single blank.
  EXPECT_EQ("/srv/my files" + sep, s.Passwords[0].Target);
  // KeepDays lands in the caller rules rather than in Settings itself.
  EXPECT_EQ(40, s.Callers.KeepDays);
  ASSERT_EQ(1u, s.Callers.Callers.size());
  // The caller rule keeps the text of its line, with each TAB between its words written as a
  // single blank.
  EXPECT_EQ("Caller 2:5020/* Limit Files 3", s.Callers.Callers[0].Text);
}

// Further own addresses, several on a line or one a line, in their order.
TEST(SettingsTest, FurtherOwnAddresses) {
  // A domain written after "@" is accepted, a point number follows a dot, and the addresses keep
  // their order across lines.
  Settings s = parse("Address 1:234/5\naddress 21:1/100@fsxnet 2:240/9.3  # ours too\n");
  ASSERT_EQ(3u, s.Addresses.size());
  EXPECT_EQ(1, s.Addresses[0].zone);
  EXPECT_EQ(234, s.Addresses[0].net);
  EXPECT_EQ(5, s.Addresses[0].node);
  EXPECT_EQ(21, s.Addresses[1].zone);
  EXPECT_EQ(100, s.Addresses[1].node);
  EXPECT_EQ(3, s.Addresses[2].point);
  // With no Address line at all, the list stays empty.
  EXPECT_TRUE(parse("").Addresses.empty());
}

TEST(SettingsTest, ABadLineIsNamedAndNothingIsTaken) {
  // Each case pairs a refused text with its exact message: the file name, the line counted from
  // one, and the reason. An unknown keyword is quoted in capitals. A password of 65 characters is
  // one over kMaxPassword, and 1100 characters exceed the 1023 a line may hold once its line end
  // is counted.
  struct Case {
    std::string text;
    std::string problem;
  } cases[] = {
      {"FileLists no\nBogus 1\n", "FENWA.SET line 2: unknown keyword \"BOGUS\""},
      {"LinksOutOfAreas maybe\n", "FENWA.SET line 1: LinksOutOfAreas takes yes or no"},
      {"LogStamps\n", "FENWA.SET line 1: LogStamps takes yes or no"},
      {"NewFilesDays 0\n", "FENWA.SET line 1: NewFilesDays takes a number of days from 1 to 3650"},
      {"NewFilesDays 14d\n", "FENWA.SET line 1: NewFilesDays takes a number of days from 1 to 3650"},
      {"AllFilesNames *.LST\n",
       "FENWA.SET line 1: AllFilesNames takes names without \"*\", \"?\" or \";\""},
      {"Password secret\n",
       "FENWA.SET line 1: a password line needs a password, File, Area or Magic, and a name"},
      {"Password secret Dir /srv\n",
       "FENWA.SET line 1: a password protects a File, an Area or a Magic name, not \"DIR\""},
      {"Password secret File A B\n",
       "FENWA.SET line 1: a file or magic name holds no blank, wildcard or \";\""},
      {"Password " + std::string(65, 'p') + " File A\n",
       "FENWA.SET line 1: the password is longer than 64 characters"},
      {"Address 1:234\n",
       "FENWA.SET line 1: Address takes addresses written zone:net/node or zone:net/node.point"},
      {"Address 1:234/5 x\n",
       "FENWA.SET line 1: Address takes addresses written zone:net/node or zone:net/node.point"},
      {"Address\n",
       "FENWA.SET line 1: Address takes addresses written zone:net/node or zone:net/node.point"},
      {"FileLists no\x1b[2J\n", "FENWA.SET line 1: the line holds a control character"},
      // A comment takes the rest of its line, never a value that is needed.
      {"Password secret File # README.TXT\n",
       "FENWA.SET line 1: a password line needs a password, File, Area or Magic, and a name"},
      {"FileLists #yes\n", "FENWA.SET line 1: FileLists takes yes or no"},
      {std::string("FileLists no\0\n", 14), "FENWA.SET line 1: the line holds a NUL byte"},
      {"# " + std::string(1100, 'x') + "\n", "FENWA.SET line 1: the line is longer than 1023 characters"},
  };
  for (const Case& c : cases) {
    Settings s;
    // 99 differs from the default of 14. After a refusal it must still be 99, showing that no line
    // of the text was applied.
    s.NewFilesDays = 99;
    std::string problem;
    EXPECT_FALSE(parse_settings(c.text, "FENWA.SET", &s, &problem)) << c.text;
    EXPECT_EQ(c.problem, problem);
    EXPECT_EQ(99, s.NewFilesDays) << "half applied: " << c.text;
  }
}

TEST(SettingsTest, ReadingTheFile) {
  ScratchDir dir;
  Settings s;
  std::string problem;
  // No file there yields kMissing, not kBad.
  EXPECT_EQ(SettingsReadResult::kMissing, read_settings(dir.file("FENWA.SET"), &s, &problem));
  write_file(dir.file("FENWA.SET"), "NewFilesDays 7\n");
  EXPECT_EQ(SettingsReadResult::kRead, read_settings(dir.file("FENWA.SET"), &s, &problem));
  EXPECT_EQ(7, s.NewFilesDays);
  write_file(dir.file("FENWA.SET"), "NewFilesDays 7\nNewFilesDays x\n");
  EXPECT_EQ(SettingsReadResult::kBad, read_settings(dir.file("FENWA.SET"), &s, &problem));
  EXPECT_EQ(dir.file("FENWA.SET") + " line 2: NewFilesDays takes a number of days from 1 to 3650",
            problem);
  // A directory in its place is there but unreadable: never taken as "no settings".
  const std::string odd = dir.file("odd");
  // A directory exists under the name but cannot be read as text, so it must come out as kBad and
  // never as kMissing.
  ASSERT_TRUE(make_directory(odd));
  EXPECT_EQ(SettingsReadResult::kBad, read_settings(odd, &s, &problem));
}

TEST(SettingsTest, PasswordsCompareWithoutLetterCase) {
  EXPECT_TRUE(same_password("Secret", "sECRET"));
  EXPECT_FALSE(same_password("Secret", "Secret1"));
  // These two bytes differ by 0x20, just as a and A do. Only a to z are folded, so they still
  // compare unequal.
  EXPECT_FALSE(same_password("\xE4", "\xC4"));
  // An empty password matches nothing but another empty one; here it differs from "x".
  EXPECT_FALSE(same_password("", "x"));
}

}  // namespace
