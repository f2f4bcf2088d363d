/*
 * Tests day_of and day_text against the C library's UTC calendar and against a few fixed days,
 * including days before 1970.
 */
#include "report.h"

#include <gtest/gtest.h>

#include <ctime>

namespace {

// The calendar of day_text() against the C library's, over fifty years
// from 2000, leap days and 2038 included.
TEST(ReportTest, DayTextIsTheUtcDate) {
  const std::int64_t from = 10957;  // 2000-01-01
  // 50 * 366 days always span more than fifty years, however the leap days fall.
  for (std::int64_t day = from; day < from + std::int64_t{50} * 366; ++day) {
    const std::time_t time = static_cast<std::time_t>(day * kSecondsPerDay);
    std::tm parts{};
#ifdef _WIN32
    gmtime_s(&parts, &time);
#else
    gmtime_r(&time, &parts);
#endif
    char want[16];
    std::strftime(want, sizeof want, "%Y-%m-%d", &parts);
    ASSERT_EQ(want, day_text(day)) << day;
  }
}

TEST(ReportTest, DayOfCountsWholeDaysFromTheEpoch) {
  EXPECT_EQ(0, day_of(0));
  EXPECT_EQ(0, day_of(kSecondsPerDay - 1));
  EXPECT_EQ(1, day_of(kSecondsPerDay));
  // day_of rounds down, not toward zero: one second before the epoch lies in day -1, whose date is
  // 1969-12-31.
  EXPECT_EQ(-1, day_of(-1));
  EXPECT_EQ("1970-01-01", day_text(0));
  EXPECT_EQ("1969-12-31", day_text(-1));
  EXPECT_EQ("2000-02-29", day_text(11016));
  EXPECT_EQ("2026-12-17", day_text(day_of(1797465600)));
}

}  // namespace
