/*
 * Tests a FILES.BBS reader and the DIR.BBS heading lookup. read_entries writes raw bytes to a
 * scratch file, opens a FilesBbsReader on it and calls next until it returns false. lines_of
 * splits each description into its lines and checks them against the entry's Lines count. The
 * tests cover the line forms the reader must take, its caps on memory and file size, and the
 * heading's fallback.
 */
#include "files_bbs.h"

#include <gtest/gtest.h>

#include "file_util.h"
#include "scratch_dir.h"

namespace {

using Entries = std::vector<std::pair<std::string, std::vector<std::string>>>;

// Splits Description at each LF, so "a\nb\n" gives {"a", "b"}; it also checks that Lines agrees
// with the number of lines found.
std::vector<std::string> lines_of(const FilesBbsEntry& entry) {
  std::vector<std::string> lines;
  std::size_t start = 0, end;
  while ((end = entry.Description.find('\n', start)) != std::string::npos) {
    lines.push_back(entry.Description.substr(start, end - start));
    start = end + 1;
  }
  // Every line must end in LF: for "a\nb", start stops at 2 against a size of 3, and the check
  // fails.
  EXPECT_EQ(entry.Description.size(), start) << "a line without its LF";
  EXPECT_EQ(entry.Lines, lines.size());
  return lines;
}

Entries read_entries(const std::string& bytes) {
  ScratchDir dir;
  write_file(dir.file("FILES.BBS"), bytes);
  FilesBbsReader reader;
  EXPECT_TRUE(reader.open(dir.file("FILES.BBS")));
  Entries out;
  // One entry is handed to every next call, so each result shows whatever next leaves in it.
  FilesBbsEntry entry;
  while (reader.next(&entry)) out.push_back({entry.Name, lines_of(entry)});
  return out;
}

TEST(FilesBbsTest, ReadsTheFormsSysopsUse) {
  struct Case {
    const char* what;
    std::string bytes;
    Entries entries;
  } cases[] = {
      {"name, blanks, description", "GAME.ZIP    A game\r\nutil.arj\tTabbed\r\n",
       {{"GAME.ZIP", {"A game"}}, {"util.arj", {"Tabbed"}}}},
      {"no description", "BARE.ZIP\r\nTRAIL.ZIP   \r\n", {{"BARE.ZIP", {}}, {"TRAIL.ZIP", {}}}},
      {"continuation by blanks, + and |",
       "A.ZIP first\r\n   second\r\n\tthird\r\n+fourth\r\n| fifth\r\n"
       "                         |sixth\r\n  +  seventh  \r\nB.ZIP b\r\n",
       {{"A.ZIP", {"first", "second", "third", "fourth", "fifth", "sixth", "seventh"}},
        {"B.ZIP", {"b"}}}},
      {"continuation of an entry without a first line", "A.ZIP\r\n  later\r\n",
       {{"A.ZIP", {"later"}}}},
      {"comments end an entry and own what follows",
       "-- Area: games\r\n  orphan\r\nA.ZIP a\r\n; note\r\n  lost\r\n# hash\r\n= banner =\r\n"
       "* star\r\n\x1b[1mansi\r\nB.ZIP b\r\n",
       {{"A.ZIP", {"a"}}, {"B.ZIP", {"b"}}}},
      {"an empty line ends an entry", "A.ZIP a\r\n\r\n  lost\r\n   \r\nB.ZIP b\n",
       {{"A.ZIP", {"a"}}, {"B.ZIP", {"b"}}}},
      {"LF line ends, Ctrl-Z ends the file", "A.ZIP a\n  more\nB.ZIP b\x1a" "C.ZIP c\n",
       {{"A.ZIP", {"a", "more"}}, {"B.ZIP", {"b"}}}},
      {"last line without a line end", "A.ZIP a\r\nB.ZIP b", {{"A.ZIP", {"a"}}, {"B.ZIP", {"b"}}}},
      {"a name in small letters", "readme.txt Read me\r\n", {{"readme.txt", {"Read me"}}}},
      {"bytes 0x80 to 0xFF stay", "\x8e\xa0\xa9\xab.ZIP \x8e\xa3\xe0\xa0\r\n",
       {{"\x8e\xa0\xa9\xab.ZIP", {"\x8e\xa3\xe0\xa0"}}}},
      {"empty file", "", {}},
  };
  // Names and lines are compared in order; the case's what text names any case that fails.
  for (const Case& c : cases) EXPECT_EQ(c.entries, read_entries(c.bytes)) << c.what;
}

// A hostile or broken FILES.BBS costs bounded memory for each file.
TEST(FilesBbsTest, KeepsDescriptionsBounded) {
  // One line of 100000 x's followed by 1000 continuation lines, to test that both the line length
  // and the line count are capped.
  std::string bytes = "A.ZIP " + std::string(100000, 'x') + "\r\n";
  for (int i = 0; i < 1000; ++i) bytes += " more\r\n";
  Entries got = read_entries(bytes);
  ASSERT_EQ(1u, got.size());
  ASSERT_EQ(kMaxDescriptionLines, got[0].second.size());
  // The first line keeps what fits after the 6 bytes of "A.ZIP " within kMaxFilesBbsLine.
  EXPECT_EQ(kMaxFilesBbsLine - 6, got[0].second[0].size());
}

// A description file is read up to its cap, however big it is: what lies
// behind the cap is never seen.
TEST(FilesBbsTest, ReadsNoFurtherThanTheCap) {
  ScratchDir dir;
  const std::string path = dir.file("FILES.BBS");
  write_file(path, "A.ZIP first\r\n");
  // Reopened for update, so the seek past the end grows the file without writing the bytes in
  // between.
  std::FILE* f = std::fopen(path.c_str(), "r+b");
  ASSERT_TRUE(f != nullptr);
  // Sparse: the bytes between are NUL, a comment line.
  ASSERT_EQ(0, std::fseek(f, static_cast<long>(kMaxDescriptionFileBytes) + 10, SEEK_SET));
  // B.ZIP starts 10 bytes beyond the cap, so only a reader that went past the cap could report it.
  std::fputs("\r\nB.ZIP beyond the cap\r\n", f);
  std::fclose(f);
  FilesBbsReader reader;
  ASSERT_TRUE(reader.open(path));
  std::vector<std::string> names;
  FilesBbsEntry entry;
  while (reader.next(&entry)) names.push_back(entry.Name);
  EXPECT_EQ(std::vector<std::string>{"A.ZIP"}, names);
}

// Found by fuzz/files_bbs_fuzzer: CR bytes inside a long line were
// counted against the line's 512 characters, so what was kept depended on
// where the reader's buffer ended.  The line keeps 512 characters besides
// its CR bytes, wherever it lies, as DIR.BBS's heading does.
TEST(FilesBbsTest, CrBytesDoNotCountAgainstALongLine) {
  std::string line = "A.ZIP ";
  // 60 pieces of nine x's and a CR make 540 x's; only kMaxFilesBbsLine - 6 x's are expected, with
  // the CR bytes dropped.
  for (int i = 0; i < 60; ++i) line += "xxxxxxxxx\r";
  const std::string kept = std::string(kMaxFilesBbsLine - 6, 'x');
  // With before set, a 65238-byte comment comes first, so the 606-byte line runs from 65238 to
  // 65844 and crosses byte 65536.
  for (const std::size_t before : {std::size_t{0}, std::size_t{65536 - 300}}) {
    SCOPED_TRACE(before);
    const std::string comment = before ? "-" + std::string(before, 'c') + "\n" : "";
    Entries got = read_entries(comment + line + "\n");
    ASSERT_EQ(1u, got.size());
    EXPECT_EQ(std::vector<std::string>{kept}, got[0].second);
  }
}

TEST(FilesBbsTest, HeadingFromTheFirstLineOfDirBbs) {
  ScratchDir dir;
  const std::string path = dir.file("DIR.BBS");
  // DIR.BBS does not exist yet, so the fallback passed in is returned.
  EXPECT_EQ("/srv/pub/", area_heading(path, "/srv/pub/"));
  struct Case {
    std::string bytes, heading;
  } cases[] = {
      {"Games and fun\r\nsecond line\r\n", "Games and fun"},
      {"  Padded \t \r\n", "Padded"},
      {"No line end", "No line end"},
      {"\x1b[1;33mColour\x1b[0m\x07\r\n", "[1;33mColour[0m"},
      {"\r\nsecond line\r\n", "/srv/pub/"},
      {"\x1a" "after\r\n", "/srv/pub/"},
      {"", "/srv/pub/"},
  };
  // The heading is the first line with blanks, TABs and control bytes such as ESC and BEL removed.
  // The fallback is used when that line is empty, when the file starts with Ctrl-Z, or when the
  // file is empty.
  for (const Case& c : cases) {
    write_file(path, c.bytes);
    EXPECT_EQ(c.heading, area_heading(path, "/srv/pub/")) << c.bytes;
  }
}

}  // namespace
