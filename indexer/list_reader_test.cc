#include "list_reader.h"

#include <gtest/gtest.h>

#include <vector>

#include "file_util.h"
#include "scratch_dir.h"

namespace {

// The lines a reader with room for 8 characters gives, then how the list ended.
std::vector<std::string> read_list(const std::string& bytes) {
  ScratchDir dir;
  write_file(dir.file("LIST"), bytes);
  ListReader reader(8);
  EXPECT_TRUE(reader.open(dir.file("LIST")));
  std::vector<std::string> out;
  std::string line;
  bool too_long;
  for (;;) {
    ListReader::Result result = reader.next(&line, &too_long);
    if (result == ListReader::kEmptyLine) out.push_back("<empty>");
    if (result == ListReader::kEnd) out.push_back("<end>");
    if (result != ListReader::kLine) return out;
    out.push_back(too_long ? line + "<long>" : line);
  }
}

TEST(ListReaderTest, ReadsLikeATextModeRead) {
  using Lines = std::vector<std::string>;
  struct Case {
    std::string bytes;
    Lines lines;
  } cases[] = {
      {"", {"<end>"}},
      {"a\nb\n", {"a", "b", "<end>"}},
      {"a\r\nb\r\n", {"a", "b", "<end>"}},
      {"a\r\r\nb\rc\n", {"a", "bc", "<end>"}},        // every CR goes
      {"a\nlast", {"a", "<end>"}},                     // no LF: not processed
      {"a\n\nb\n", {"a", "<empty>"}},                  // an empty line ends the list
      {"a\n\r\nb\n", {"a", "<empty>"}},
      {"a\nb\x1a\nc\n", {"a", "<end>"}},               // Ctrl-Z ends the file mid-line
      {"a\n\x1a", {"a", "<end>"}},
      {" x \n", {" x ", "<end>"}},                     // blanks stay
      {"12345678\n123456789\nz\n", {"12345678", "12345678<long>", "z", "<end>"}},
      {std::string(100000, 'L') + "\nz\n", {"LLLLLLLL<long>", "z", "<end>"}},  // never split
      {std::string("a\0b\n", 4), {std::string("a\0b", 3), "<end>"}},
  };
  for (const Case& c : cases) EXPECT_EQ(c.lines, read_list(c.bytes)) << c.bytes;
}

// The operator learns which line a list lost: text in the line where the
// file ends.
TEST(ListReaderTest, TellsWhenTheLastLineWasSkipped) {
  struct Case {
    std::string bytes;
    bool skipped;
    int line_number;
  } cases[] = {
      {"a\nlast", true, 2},
      {"a\nb\x1a\nc\n", true, 2},
      {"a\n" + std::string(20, 'L'), true, 2},
      {"a\n", false, 2},
      {"a\n\x1a", false, 2},
      {"a\n\r", false, 2},   // only a CR: nothing lost
      {"a\n\nlast", false, 2},  // the empty line ended the list first
      {"", false, 1},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    write_file(dir.file("LIST"), c.bytes);
    ListReader reader(8);
    ASSERT_TRUE(reader.open(dir.file("LIST")));
    std::string line;
    bool too_long;
    while (reader.next(&line, &too_long) == ListReader::kLine) {
    }
    EXPECT_EQ(c.skipped, reader.skipped_last_line()) << c.bytes;
    EXPECT_EQ(c.line_number, reader.line_number()) << c.bytes;
  }
}

TEST(ListReaderTest, ReportsAReadError) {
#ifdef _WIN32
  GTEST_SKIP() << "a directory does not open as a file on Windows, so its read cannot fail";
#endif
  ScratchDir dir;
  ListReader reader(8);
  ASSERT_TRUE(reader.open(dir.path()));  // a directory opens, but cannot be read
  std::string line;
  bool too_long;
  EXPECT_EQ(ListReader::kReadError, reader.next(&line, &too_long));
  EXPECT_EQ("Is a directory", reader.error());
  EXPECT_FALSE(reader.open(dir.file("missing")));
  EXPECT_EQ("No such file or directory", reader.error());
}

}  // namespace
