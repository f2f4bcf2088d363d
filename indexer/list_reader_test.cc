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

TEST(ListReaderTest, ReportsAReadError) {
  ScratchDir dir;
  ListReader reader(8);
  ASSERT_TRUE(reader.open(dir.path()));  // a directory opens, but cannot be read
  std::string line;
  bool too_long;
  EXPECT_EQ(ListReader::kReadError, reader.next(&line, &too_long));
  EXPECT_FALSE(reader.open(dir.file("missing")));
}

}  // namespace
