#include "answered_paths.h"

#include <gtest/gtest.h>

#include <deque>
#include <set>
#include <string>
#include <vector>

namespace {

// Every path one hash: only the texts tell them apart.
const PathHash kOneHashForAll = {[](std::string_view) -> std::uint64_t { return 42; },
                                 [](std::uint64_t started, std::string_view) { return started; }};

constexpr std::uint32_t kWhole = AnsweredPaths::kWholePath;

TEST(AnsweredPathsTest, AgreesWithASetOfWholePaths) {
  const std::vector<std::string_view> directories = {"/files/a/", "/files/", "/files/b/",
                                                     "/files/a",  "",        "/files/ab"};
  // Paths as they come in a request: the same file through two directory
  // lines, a magic target given whole, split at another place, and paths
  // that differ in one byte only.
  const std::vector<std::pair<std::uint32_t, std::string>> paths = {
      {0, "README.TXT"},     {0, "readme.txt"}, {0, "README.TXT"},      {kWhole, "/files/a/README.TXT"},
      {1, "a/README.TXT"},   {2, "README.TXT"}, {0, "README.TX"},       {3, "/README.TXT"},
      {4, "/files/a/README.TXT"}, {0, "README.TXU"}, {0, ""},          {kWhole, ""},
      {4, ""},               {5, "README.TXT"}, {3, "bREADME.TXT"},     {kWhole, "/files/abREADME.TXT"},
  };
  for (const PathHash& hash : {kPathHash, kOneHashForAll}) {
    AnsweredPaths answered(directories, hash);
    std::set<std::string> whole;
    for (const auto& [number, name] : paths) {
      const std::string path =
          (number == kWhole ? std::string() : std::string(directories[number])) + name;
      EXPECT_EQ(whole.insert(path).second, answered.first_time(number, name)) << path;
    }
  }
}

// Past the first tables, when the set grows and places every path anew.
TEST(AnsweredPathsTest, KeepsEveryPathAsItGrows) {
  const std::vector<std::string_view> directories = {"/d/", "/d/F"};
  for (const PathHash& hash : {kPathHash, kOneHashForAll}) {
    std::deque<std::string> names;  // the set keeps views: the texts must stay
    AnsweredPaths answered(directories, hash);
    for (int i = 0; i < 2000; ++i) {
      names.push_back("F" + std::to_string(i));
      ASSERT_TRUE(answered.first_time(0, names.back())) << i;
    }
    for (int i = 0; i < 2000; i += 7) {
      names.push_back(std::to_string(i));
      EXPECT_FALSE(answered.first_time(1, names.back())) << i;
    }
    EXPECT_TRUE(answered.first_time(0, "F2000"));
  }
}

}  // namespace
