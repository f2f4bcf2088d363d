#include "directory_kinds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "file_util.h"
#include "platform.h"
#include "scratch_dir.h"

namespace {

using platform::FileKind;

// Three directories of regular files and every other kind of entry.
class DirectoryKindsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int d = 1; d <= 3; ++d) {
      const std::string path = directory(d);
      make_directory(path);
      for (int i = 0; i < 300; ++i) write_file(path + "f" + std::to_string(i), "");
      make_directory(path + "subdir");
      write_file(path + ".hidden", "");
#ifndef _WIN32
      mkfifo((path + "fifo").c_str(), 0644);
      symlink("f1", (path + "link").c_str());
#endif
    }
  }
  std::string directory(int number) const {
    return dir_.file("d" + std::to_string(number)) + platform::kPathSeparator;
  }
  std::vector<std::string> names() const {
    std::vector<std::string> out = {"fifo", "subdir", "link", ".hidden", "missing", "F1"};
    for (int i = 0; i < 300; ++i) out.push_back("f" + std::to_string(i));
    return out;
  }

  ScratchDir dir_;
};

// Whatever the order of the hits, a kind that is known is the one a
// status call gives.
TEST_F(DirectoryKindsTest, AgreesWithTheStatusOfEachName) {
  std::vector<std::string> in_directory_order;
  platform::list_directory_kinds(directory(1), [&](std::string_view name, FileKind) {
    in_directory_order.emplace_back(name);
  });
  std::vector<std::string> shuffled = names();
  std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
  std::vector<std::string> reversed = in_directory_order;
  std::reverse(reversed.begin(), reversed.end());
  for (const std::vector<std::string>* order : {&in_directory_order, &shuffled, &reversed}) {
    DirectoryKinds kinds(3);
    int known = 0;
    for (int round = 0; round < 2; ++round) {
      for (const std::string& name : *order) {
        for (int d : {1, 2}) {  // two directories in turn
          const FileKind kind = kinds.kind(d, directory(d), name);
          if (kind == FileKind::kUnknown) continue;
          ++known;
          EXPECT_EQ(platform::link_status(directory(d) + name).Kind, kind) << d << name;
        }
      }
    }
    EXPECT_GT(known, 1000);
  }
}

TEST_F(DirectoryKindsTest, ReadOnlyAfterEnoughHits) {
  DirectoryKinds kinds(3);
  for (int hit = 1; hit < 32; ++hit) EXPECT_EQ(FileKind::kUnknown, kinds.kind(1, directory(1), "f5"));
  EXPECT_EQ(FileKind::kRegular, kinds.kind(1, directory(1), "f5"));
  // A third directory takes the place of the first; the first is read
  // again at its next hit, since its hits were counted.
  for (int hit = 0; hit < 32; ++hit) kinds.kind(2, directory(2), "f5");
  for (int hit = 0; hit < 32; ++hit) kinds.kind(3, directory(3), "f5");
  EXPECT_EQ(FileKind::kRegular, kinds.kind(1, directory(1), "f5"));
  // A name the read did not find is left to a status call.
  EXPECT_EQ(FileKind::kUnknown, kinds.kind(1, directory(1), "missing"));
  // Numbers the index does not have, and directories that are not there.
  EXPECT_EQ(FileKind::kUnknown, kinds.kind(0, directory(1), "f5"));
  EXPECT_EQ(FileKind::kUnknown, kinds.kind(4, directory(1), "f5"));
  DirectoryKinds gone(1);
  for (int hit = 0; hit < 40; ++hit)
    EXPECT_EQ(FileKind::kUnknown, gone.kind(1, dir_.file("none/"), "f5"));
}

}  // namespace
