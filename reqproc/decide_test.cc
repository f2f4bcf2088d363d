#include "decide.h"

#include <gtest/gtest.h>

namespace {

TEST(EstimateMinutesTest, WholeNumberDivisionsAndCap) {
  struct Case {
    std::uint64_t size;
    std::uint16_t speed;
    std::uint16_t minutes;
  } cases[] = {
      {300000, 9600, 5},
      {2048, 9600, 0},
      {0, 9600, 0},
      {25116767, 1, 65535},         // the largest product that fits 32 bits, still capped
      {25116768, 33600, 124},       // past 32 bits: no wrap to a small number
      {4294967296ULL, 300, 65535},  // 4 GiB at 300 bps: capped, not wrapped
      {1000, 0, 65535},             // speed 0
      {~0ULL, 65535, 65535},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.minutes, estimate_minutes(c.size, c.speed)) << c.size << " at " << c.speed;
}

}  // namespace
