#include "answered_paths.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

std::uint64_t one_hash_for_all(std::string_view, std::string_view) { return 42; }
// Equal in the table's bits and in the check: only the texts tell apart.
std::uint64_t by_length(std::string_view directory, std::string_view name) {
  return directory.size() + name.size();
}

// Paths as they come in a request: the same file through two directory
// lines, a magic target given whole, split at another place, and paths
// that differ in one byte only.
const std::vector<std::pair<std::string, std::string>> kPaths = {
    {"/files/a/", "README.TXT"}, {"/files/a/", "readme.txt"}, {"/files/a/", "README.TXT"},
    {"/files/a/README.TXT", ""}, {"/files/", "a/README.TXT"}, {"/files/b/", "README.TXT"},
    {"/files/a/", "README.TX"},  {"/files/a", "/README.TXT"}, {"", "/files/a/README.TXT"},
    {"/files/a/", "README.TXU"}, {"/files/a/", ""},           {"", ""},
    {"", ""},                    {"/files/ab", "README.TXT"}, {"/files/a", "bREADME.TXT"},
};

TEST(AnsweredPathsTest, AgreesWithASetOfWholePaths) {
  for (AnsweredPaths::Hash hash : {path_hash, one_hash_for_all, by_length}) {
    AnsweredPaths answered(hash);
    std::set<std::string> whole;
    for (const auto& [directory, name] : kPaths)
      EXPECT_EQ(whole.insert(directory + name).second, answered.first_time(directory, name))
          << directory << " + " << name;
  }
}

// Past the first tables, when the set grows and places every path anew.
TEST(AnsweredPathsTest, KeepsEveryPathAsItGrows) {
  for (AnsweredPaths::Hash hash : {path_hash, by_length}) {
    std::deque<std::string> names;  // the set keeps views: the texts must stay
    AnsweredPaths answered(hash);
    for (int i = 0; i < 3000; ++i) {
      names.push_back("F" + std::to_string(i));
      ASSERT_TRUE(answered.first_time("/d/", names.back())) << i;
    }
    for (int i = 0; i < 3000; i += 7)
      EXPECT_FALSE(answered.first_time("/d/F", std::to_string(i))) << i;
    EXPECT_TRUE(answered.first_time("/d/", "F3000"));
  }
}

}  // namespace
