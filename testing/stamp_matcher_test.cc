/*
 * Runs unstamp over a table of logs: a stamp is replaced wherever it starts, even glued to other
 * text, while near misses such as a one-digit day without its blank, capitals, a wrong separator
 * or a cut year pass through unchanged.
 */
#include "stamp_matcher.h"

#include <gtest/gtest.h>

namespace {

TEST(UnstampTest, ReplacesEveryStampAndNothingElse) {
  const struct {
    const char* log;
    const char* want;
  } cases[] = {
      {"--- Sun Nov 24 23:59:58 1995    up.\n", "--- <stamp>    up.\n"},
      {"Mon Jan  1 00:00:00 2001", "<stamp>"},  // a blank before a one-digit day
      {"Mon Jan 1 00:00:00 2001", "Mon Jan 1 00:00:00 2001"},
      {"a Tue Feb 29 12:00:00 2000b Wed Mar 01 12:00:00 2000\n", "a <stamp>b <stamp>\n"},
      {"Sun Nov 24 23:59:58 199", "Sun Nov 24 23:59:58 199"},  // cut short
      {"SUN Nov 24 23:59:58 1995", "SUN Nov 24 23:59:58 1995"},
      {"Sun Nov 24 23-59:58 1995", "Sun Nov 24 23-59:58 1995"},
      {"XSun Nov 24 23:59:58 1995", "X<stamp>"},
      {"", ""},
  };
  // The log is streamed after a failure so that the failing case is named.
  for (const auto& c : cases) EXPECT_EQ(c.want, unstamp(c.log)) << c.log;
}

}  // namespace
