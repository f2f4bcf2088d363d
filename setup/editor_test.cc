/*
 * Tests the editor's functions that touch no terminal or file. The tests cover the exact menu
 * screen of a new configuration, the column where every value starts, and tables of number and
 * text entries. Each table case starts from a known previous value, so a refused entry shows up as
 * a field left unchanged.
 */
#include "editor.h"

#include <gtest/gtest.h>

#include "version.h"

namespace {

TEST(EditorTest, MenuScreenOfANewConfiguration) {
  // The banner holds the version as a literal, so it must change with kVersionText. Each label is
  // padded so that its value starts at index 45.
  const std::string expected =
      std::string(11, '\n') + "KLTSETUP V0.995OS2 " + kCreditLine + "\n" +
      "=============================================\n\n"
      "1) Name:                                     Eskil Mardenholt\n"
      "2) Zone:                                     2\n"
      "3) Net:                                      241\n"
      "4) Node:                                     5\n"
      "5) Point:                                    0\n\n"
      "6) Max. kB to request:                       0\n"
      "7) Minimum bps to allow requests:            300\n"
      "8) Maximum # of files to request:            0\n"
      "9) Maximum minutes for request:              0\n\n"
      "A) Max. kB to request (secure):              0\n"
      "B) Maximum # of files to request (secure):   0\n"
      "C) Maximum minutes for request (secure):     0\n\n"
      "D) Name of Logfile:                          FENWA.LOG\n\n"
      "0) Save changes and exit\n\n"
      "Enter your choice: ";
  EXPECT_EQ(expected, menu_screen(new_configuration()));
}

TEST(EditorTest, EveryValueStartsInColumn46) {
  ConfigRecord r;
  // Numbers of one to five digits, so the padding is checked for each width.
  r.OwnAddress = {65535, 1, 22, 333};
  // The longest texts the two fields hold: 34 for the name and 79 for the log file, each one less
  // than its capacity.
  r.SysopName = std::string(34, 'N');
  r.Logfile = std::string(79, 'L');
  r.Maxkb = 4444;
  r.Minbps = 55555;
  r.Maxfiles = 6;
  r.Maxtime = 77;
  r.SecureMaxkb = 888;
  r.SecureMaxfiles = 9999;
  r.SecureMaxtime = 10000;
  const std::string values[] = {r.SysopName, "65535", "1",   "22",   "333",  "4444", "55555",
                                "6",         "77",    "888", "9999", "10000", r.Logfile};
  std::string screen = menu_screen(r);
  std::size_t found = 0;
  for (std::size_t begin = 0, end; (end = screen.find('\n', begin)) != std::string::npos;
       begin = end + 1) {
    std::string line = screen.substr(begin, end - begin);
    // Only menu lines have ')' at index 1. The banner, blank lines, the prompt and the "0)" save
    // line are skipped.
    if (line.size() < 3 || line[1] != ')' || line[0] == '0') continue;
    // ASSERT stops the test before values[] would be read past its 13 entries.
    ASSERT_LT(found, 13u) << line;
    // Index 45 is column 46, where every value starts.
    EXPECT_EQ(values[found], line.substr(45)) << line;
    ++found;
  }
  // All 13 field lines must be seen, so a dropped line fails the test.
  EXPECT_EQ(13u, found);
}

TEST(EditorTest, NumberEntries) {
  struct Case {
    const char* line;
    bool taken;
    std::uint16_t value;
  } cases[] = {
      {"300", true, 300},
      {"65535", true, 65535},
      {"65536", true, 0},
      {"70000", true, 4464},
      {"12abc", true, 12},
      {"0", true, 0},
      {"007", true, 7},
      {"4294967295", true, 65535},
      {"4294967296", true, 65535},  // too large for 32 bits counts as 4294967295
      {"99999999999999999999999999", true, 65535},
      {"4294901760", true, 0},  // fits 32 bits: plain modulo
      {"12 34", true, 12},
      {"", false, 0},
      {"abc", false, 0},
      {" 12", false, 0},  // no skipping of blanks
      {"+5", false, 0},
      {"-5", false, 0},
  };
  for (const Case& c : cases) {
    // 4242 appears in no case, so a refused entry is proved to leave the value untouched.
    std::uint16_t value = 4242;
    EXPECT_EQ(c.taken, parse_number_entry(c.line, &value)) << c.line;
    EXPECT_EQ(c.taken ? c.value : 4242, value) << c.line;
  }
}

TEST(EditorTest, TextEntries) {
  const TextEntry kTaken = TextEntry::kTaken, kEmpty = TextEntry::kEmpty,
                  kControl = TextEntry::kControlCharacter;
  struct Case {
    std::string line;
    std::size_t capacity;
    TextEntry taken;
    std::string text;
  } cases[] = {
      {"Jo  Q. Public ", 35, kTaken, "Jo  Q. Public "},  // blanks belong to the text
      {std::string(34, 'x'), 35, kTaken, std::string(34, 'x')},
      {std::string(35, 'x') + "y", 35, kTaken, std::string(34, 'x')},
      {std::string(100, 'l'), 80, kTaken, std::string(79, 'l')},
      {std::string("ab\0cd", 5), 35, kTaken, "ab"},  // a NUL would end the field in the file
      {"", 35, kEmpty, "old"},
      {std::string("\0x", 2), 80, kEmpty, "old"},
      {"Ada\nMaxfiles = 0", 35, kControl, "old"},
      {"Ada \x1b[2J", 35, kControl, "old"},
      {"Ada\tLovelace", 35, kControl, "old"},
      {"Ada\x7f", 35, kControl, "old"},
      {"Ada\r", 35, kControl, "old"},
      {std::string(34, 'x') + "\x1b", 35, kTaken, std::string(34, 'x')},  // cut off before it
      {"\x8e\xa0\xe0\xa8\xef", 35, kTaken, "\x8e\xa0\xe0\xa8\xef"},  // CP866 letters stay
  };
  for (const Case& c : cases) {
    // "old" shows that a kEmpty or kControlCharacter result does not write the field.
    std::string text = "old";
    EXPECT_EQ(c.taken, take_text_entry(c.line, c.capacity, &text)) << c.line;
    EXPECT_EQ(c.text, text) << c.line;
  }
}

}  // namespace
