/*
 * Checks with_crlf_line_ends() on a whole text: bare LFs gain a CR, CR LF stays, a last line gets
 * CR LF, and empty text stays empty.
 */
#include "request_list.h"

#include <gtest/gtest.h>

namespace {

TEST(RequestListTest, EveryLineEndsInCrLf) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"README.TXT\n*.ZIP\n", "README.TXT\r\n*.ZIP\r\n"},
      {"README.TXT\r\n*.ZIP\r\n", "README.TXT\r\n*.ZIP\r\n"},
      {"A\r\nB\nC\r\n", "A\r\nB\r\nC\r\n"},
      {"A\nLAST", "A\r\nLAST\r\n"},
      {"\n\n", "\r\n\r\n"},
      {"", ""},
      {"FILE !PASSWORD\n", "FILE !PASSWORD\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.out, with_crlf_line_ends(c.in)) << c.in;
}

}  // namespace
