#include "directory.h"

#include <gtest/gtest.h>

#include <string>

#include "platform.h"

namespace {

TEST(NoDirectoryTest, NothingOpensBelowIt) {
  const std::string below = std::string(platform::kNoDirectory) + "README.TXT";
  EXPECT_EQ(nullptr, platform::open_file(below, "rb"));
  EXPECT_EQ(nullptr, platform::open_file(below, "wb"));
  EXPECT_EQ(platform::kPathSeparator, below[std::string(platform::kNoDirectory).size() - 1]);
  platform::DirectorySearch search(platform::kNoDirectory);
  platform::DirectoryEntry entry;
  EXPECT_FALSE(search.next(&entry));
}

// The area of a linked file is the directory its resolved path names; a
// file directly in the root lies in the root.
TEST(DirectoryOfResolvedTest, EverythingBeforeTheLastSeparator) {
  const std::string s(1, platform::kPathSeparator);
  EXPECT_EQ(s + "pub" + s + "sub", platform::directory_of_resolved(s + "pub" + s + "sub" + s + "file"));
  EXPECT_EQ(s, platform::directory_of_resolved(s + "file"));
  EXPECT_EQ("", platform::directory_of_resolved("file"));
}

}  // namespace
