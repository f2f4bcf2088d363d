/*
 * Checks that printable spells each control byte, NUL included, as \xNN, and that to_capitals
 * changes no byte outside a to z.
 */
#include "text.h"

#include <gtest/gtest.h>

namespace {

TEST(TextTest, PrintableEscapesControlBytesAndKeepsCodePages) {
  // The length 10 keeps the final NUL byte in the input.
  EXPECT_EQ("a\\x0Ab\\x0D\\x1B[2J\\x7F\\x00", printable(std::string("a\nb\r\x1b[2J\x7f\0", 10)));
  EXPECT_EQ("\x80\xE4\xFF \\", printable("\x80\xE4\xFF \\"));
}

TEST(TextTest, OnlyAsciiLettersChangeCase) {
  EXPECT_EQ("ABC-\xE4\xC4{}", to_capitals("abc-\xE4\xC4{}"));
}

}  // namespace
