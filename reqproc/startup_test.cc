/*
 * Checks parse_speed: digits are read up to the first other character and wrapped modulo 65536, so
 * 70000 gives 4464 and -1 gives 65535.
 */
#include "startup.h"

#include <gtest/gtest.h>

namespace {

TEST(ParseSpeedTest, LikeTheMailerWritesIt) {
  struct Case {
    const char* text;
    std::uint16_t speed;
  } cases[] = {{"9600", 9600}, {"  2400", 2400}, {"+300", 300}, {"abc", 0},
               {"", 0},        {"70000", 4464},  {"65536", 0},  {"33600bps", 33600},
               {"-1", 65535}};
  for (const Case& c : cases) EXPECT_EQ(c.speed, parse_speed(c.text)) << c.text;
}

}  // namespace
