/*
 * Exercises the index readers on files written into a scratch directory: how the name-index reader
 * splits lines, which lines it skips, where its length limit falls, and how its line filter holds
 * up over many refills of its buffer; then line_passes on short names and on lines without fields,
 * and DirectoryIndex lookups by number. Most name-index cases go through read_all, which flattens
 * each line into "name|field 2|field 3" so that a whole file's result compares as one vector.
 */
#include "index_files.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "file_util.h"
#include "scratch_dir.h"

namespace {

// Every line next() hands out, in file order; if the open fails, that is recorded and the result
// is empty.
std::vector<std::string> read_all(const std::string& bytes) {
  ScratchDir dir;
  write_file(dir.file("NAMES.KLT"), bytes);
  NameIndexReader reader;
  EXPECT_TRUE(reader.open(dir.file("NAMES.KLT")));
  std::vector<std::string> out;
  NameIndexLine line;
  while (reader.next(&line))
    out.push_back(std::string(line.Name) + "|" + std::string(line.DirectoryOrTarget) + "|" +
                  std::string(line.SizeAndFlag));
  return out;
}

TEST(NameIndexReaderTest, SplitsFileAndMagicLines) {
  // Only the first three ";" split a line: the blank after a magic line's last ";" and the fourth
  // ";" of ";;;;" are dropped, while an open file's blank flag stays in field 3, as in "1234 ".
  EXPECT_EQ((std::vector<std::string>{"FILES|/m/files.lst|0", "read.me|3|1234 ",
                                      "B.ZIP|7|5S", "||"}),
            read_all("FILES;/m/files.lst;0; \r\nread.me;3;1234 ;\r\nB.ZIP;7;5S;\r\n;;;;\r\n"));
}

TEST(NameIndexReaderTest, SkipsLinesItCannotTakeWhole) {
  std::string long_name(192, 'X');
  std::string forged_tail = "X;1;5 ;";  // what a split reader would take as a line
  std::string bytes;
  bytes += "A;1;1 ;\r\n";
  // 192 + 7 bytes plus CR LF make 201, two past the limit, so the whole line goes, its ";"-laden
  // tail included.
  bytes += long_name + forged_tail + "\r\n";       // 199 bytes before the line end
  bytes += std::string(196, 'Y') + ";1\r\n";       // too few ";" anyway
  bytes += "B;1\r\n";                              // fewer than three ";"
  bytes += "C;" + std::string(106, 'T') + ";0; \r\n";  // target too long
  bytes += "D;" + std::string(105, 'T') + ";0; \r\n";  // longest target
  // Built with a length of 16 so that the NUL gets in; the reader keeps "E;1;1 ;" and drops the
  // rest up to the LF.
  bytes += std::string("E;1;1 ;\0;2;3 ;\r\n", 16);     // a NUL ends the text
  bytes += std::string(1 << 20, 'Z') + "\r\n";    // a megabyte line
  bytes += "F;2;2 ;\r\n";
  bytes += "G;2;2 ;";                              // no line end: not taken
  // Only A, D, E and F survive; F shows that a megabyte line is passed over without losing the
  // line after it.
  std::vector<std::string> got = read_all(bytes);
  ASSERT_EQ(4u, got.size());
  EXPECT_EQ("A|1|1 ", got[0]);
  EXPECT_EQ("D", got[1].substr(0, 1));
  EXPECT_EQ("E|1|1 ", got[2]);
  EXPECT_EQ("F|2|2 ", got[3]);
}

TEST(NameIndexReaderTest, LongestLineIsTaken) {
  std::string name(199 - 2 - 7, 'N');  // with ";1;1 ;" and CR LF: 199 bytes
  std::string line = name + ";1;1 ;\r\n";
  ASSERT_EQ(198u, line.size());
  line = name + "N;1;1 ;\r\n";
  ASSERT_EQ(199u, line.size());
  // 190 name bytes and the eight of ";1;1 ;\r\n" make 198; one more "N" reaches exactly 199 and is
  // taken, and a second makes 200 and is skipped.
  EXPECT_EQ(1u, read_all(line).size());
  EXPECT_EQ(0u, read_all("N" + line).size());
}

// A test that compares |text| at the front of the line or at the end of
// the name, byte for byte.
LineTest exact_test(const std::string& start, const std::string& name_end) {
  // Bytes of |start| fill the front of the masks; those of |name_end| are right-aligned, so its
  // last byte meets the byte just before the ";".  An empty string leaves a mask of 0.
  unsigned char start_mask[8] = {}, start_value[8] = {}, end_mask[8] = {}, end_value[8] = {};
  for (std::size_t i = 0; i < start.size(); ++i) {
    start_mask[i] = 0xFF;
    start_value[i] = static_cast<unsigned char>(start[i]);
  }
  for (std::size_t i = 0; i < name_end.size(); ++i) {
    end_mask[8 - name_end.size() + i] = 0xFF;
    end_value[8 - name_end.size() + i] = static_cast<unsigned char>(name_end[i]);
  }
  LineTest test;
  std::memcpy(&test.StartMask, start_mask, 8);
  std::memcpy(&test.StartValue, start_value, 8);
  std::memcpy(&test.NameEndMask, end_mask, 8);
  std::memcpy(&test.NameEndValue, end_value, 8);
  return test;
}

// Lines of every length fall on every place of the reader's blocks; each
// that passes a test must come, and the others must not.
TEST(NameIndexReaderTest, LineFilterAcrossBlocks) {
  std::string bytes;
  int wanted = 0;
  // Lines run from 13 to 26 bytes with periods of 13, 7 and 1000, so line starts shift against
  // every buffer edge. Example: i = 1000 gives "AB", 12 "x" and ".ZIP", wanted for its start
  // alone; i = 0 is both "AB" and ".QQQ" and counts once.
  for (int i = 0; i < 120000; ++i) {
    const bool q = i % 7 == 0;
    wanted += q || i % 1000 == 0;
    bytes += (i % 1000 == 0 ? "AB" : "C") + std::string(i % 13, 'x') + (q ? ".QQQ" : ".ZIP") +
             ";1;1 ;\r\n";
  }
  ScratchDir dir;
  write_file(dir.file("NAMES.KLT"), bytes);
  NameIndexReader reader;
  ASSERT_TRUE(reader.open(dir.file("NAMES.KLT")));
  reader.set_line_filter({exact_test("", ".QQQ"), exact_test("AB", "")});
  int got = 0;
  NameIndexLine line;
  while (reader.next(&line)) {
    const std::string name(line.Name);
    EXPECT_TRUE(name.substr(0, 2) == "AB" || name.substr(name.size() - 4) == ".QQQ") << name;
    ++got;
  }
  EXPECT_EQ(wanted, got);
  EXPECT_GT(bytes.size(), 3u << 18);  // several blocks
}

TEST(LinePassesTest, ShortNamesAndLinesWithoutFields) {
  // ".QQQ" alone passes because only the last four bytes are masked in; "QQQ" is one byte short
  // and fails.
  const LineTest q = exact_test("", ".QQQ");
  EXPECT_TRUE(line_passes(q, "A.QQQ;1;1 ;"));
  EXPECT_TRUE(line_passes(q, ".QQQ;1;1 ;"));
  EXPECT_FALSE(line_passes(q, "QQQ;1;1 ;"));
  EXPECT_FALSE(line_passes(q, "A.QQQ"));  // no ";": no name
  // A test on the start alone needs no ";", and the default LineTest, all of its masks 0, passes
  // even an empty line.
  EXPECT_TRUE(line_passes(exact_test("A.", ""), "A."));
  EXPECT_TRUE(line_passes(LineTest(), ""));
}

TEST(DirectoryIndexTest, FindsLinesByNumber) {
  ScratchDir dir;
  std::string path = dir.file("DIRS.KLT");
  // 1 + 126 + 1 + 2 = 130 bytes, past the 127 of kMaxDirIndexLine, so directory 2 is unusable
  // while 3 keeps its number.
  std::string too_long = "/" + std::string(126, 'x') + "/\r\n";
  // A bare LF ends a line just as CR LF does; the last path has no line end, so directory 5 is not
  // found.
  write_file(path, "/pub/\r\n" + too_long + "/Sysop/\r\n/bare-lf/\n/last-without-lf/");
  DirectoryIndex index;
  ASSERT_TRUE(index.load(path));
  struct Case {
    long number;
    bool found;
    const char* path;
  } cases[] = {
      {0, false, ""},       {-1, false, ""},       {1, true, "/pub/"},
      {2, false, ""},       {3, true, "/Sysop/"},  {4, true, "/bare-lf/"},
      {5, false, ""},       {32767, false, ""},
  };
  for (const Case& c : cases) {
    std::string got;
    EXPECT_EQ(c.found, index.find(c.number, &got)) << c.number;
    if (c.found) {
      EXPECT_EQ(c.path, got) << c.number;
    }
  }
  DirectoryIndex missing;
  EXPECT_FALSE(missing.load(dir.file("nothing")));
}

}  // namespace
