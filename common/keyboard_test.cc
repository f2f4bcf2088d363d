#include "keyboard.h"

#include <gtest/gtest.h>

namespace {

// The input the reader under test takes its bytes from.
std::string g_input;
std::size_t g_taken = 0;

int next_input_byte() {
  if (g_taken == g_input.size()) return -1;
  return static_cast<unsigned char>(g_input[g_taken++]);
}

TEST(KeyboardTest, ReadsOneLineAndNothingPastIt) {
  struct Case {
    std::string input;
    bool read;
    std::string line;
    std::size_t taken;  // bytes consumed; the rest belongs to the next entry
  } cases[] = {
      {"abc\ndef\n", true, "abc", 4},
      {"abc\r\ndef", true, "abc", 5},
      {"\n", true, "", 1},
      {"\r\n", true, "", 2},
      {"a\rb\n", true, "a\rb", 4},        // only a CR right before the LF goes
      {"abc\r\r\n", true, "abc\r", 6},
      {"last", true, "last", 4},           // a final line without its line feed
      {"", false, "", 0},
      {std::string("\0\xff\n", 3), true, std::string("\0\xff", 2), 3},
  };
  for (const Case& c : cases) {
    g_input = c.input;
    g_taken = 0;
    std::string line;
    EXPECT_EQ(c.read, platform::read_line_by_bytes(next_input_byte, &line)) << c.input;
    EXPECT_EQ(c.line, line) << c.input;
    EXPECT_EQ(c.taken, g_taken) << c.input;
  }
}

}  // namespace
