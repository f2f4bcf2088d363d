#include "new_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

struct Item {
  std::int64_t time;
  std::string text;
};

std::vector<std::string> sorted_by(std::size_t chunk_bytes, const std::vector<Item>& items) {
  NewFilesSorter sorter(chunk_bytes);
  for (const Item& item : items) sorter.add(item.time, item.text);
  std::vector<std::string> out;
  EXPECT_TRUE(sorter.write_sorted([&out](const std::string& text) { out.push_back(text); }))
      << sorter.error();
  EXPECT_EQ(items.size(), sorter.count());
  return out;
}

// Held in memory, merged from chunks, or from chunks merged into one
// first (a chunk of one byte makes one for every entry), the order is the
// plain rule's: newest first, and the same time in the order of arrival.
TEST(NewFilesSorterTest, AgreesWithAStableSortWhateverTheChunkSize) {
  std::mt19937 random(5);
  std::vector<Item> items;
  items.reserve(3000);
  for (int i = 0; i < 3000; ++i)
    items.push_back({static_cast<std::int64_t>(random() % 200) - 50,
                     "entry " + std::to_string(i) + std::string(random() % 100, 'x') + "\r\n"});
  std::vector<Item> expected_items = items;
  std::stable_sort(expected_items.begin(), expected_items.end(),
                   [](const Item& a, const Item& b) { return a.time > b.time; });
  std::vector<std::string> expected;
  expected.reserve(expected_items.size());
  for (const Item& item : expected_items) expected.push_back(item.text);

  for (std::size_t chunk : {std::size_t(1), std::size_t(1000), std::size_t(50000),
                            std::size_t(1) << 30})
    EXPECT_EQ(expected, sorted_by(chunk, items)) << chunk;
  EXPECT_EQ(std::vector<std::string>{}, sorted_by(100, {}));
}

}  // namespace
