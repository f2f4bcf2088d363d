#include "id_set.h"

#include <gtest/gtest.h>

#include <limits>
#include <set>

namespace {

constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

// Every kind of set answers as the plain set of its ids does, near each id
// and at the ends of the numbers; ids far apart (a store written by hand)
// take no memory for the gaps between them.
TEST(IdSetTest, AgreesWithThePlainSet) {
  const std::vector<std::vector<std::int64_t>> cases = {
      {},
      {7},
      {1, 2, 3, 5, 8, 13, 21},                      // the processor's ids, some removed
      {3, 1, 2, 2, 1},                              // any order, repeated
      {1, 4000000000000000000},                     // a gap no bit per id could span
      {kMin, -1, 0, 1, kMax},                       // the ends of 64 bits
      {kMax - 1, kMax},
      {kMin, kMin + 1},
  };
  for (const std::vector<std::int64_t>& ids : cases) {
    IdSet set;
    for (std::int64_t id : ids) set.add(id);
    set.seal();
    const std::set<std::int64_t> plain(ids.begin(), ids.end());
    EXPECT_EQ(plain.empty(), set.empty());
    if (!plain.empty()) {
      EXPECT_EQ(*plain.begin(), set.first());
      EXPECT_EQ(*plain.rbegin(), set.last());
    }
    std::set<std::int64_t> asked = {kMin, kMin + 1, -1, 0, 1, kMax - 1, kMax};
    for (std::int64_t id : ids) {
      asked.insert(id);
      if (id > kMin) asked.insert(id - 1);
      if (id < kMax) asked.insert(id + 1);
    }
    for (std::int64_t id : asked) EXPECT_EQ(plain.count(id) == 1, set.contains(id)) << id;
  }
}

}  // namespace
