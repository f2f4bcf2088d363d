/*
 * Exercises the status calls and the directory listing in a scratch directory: files, directories
 * and missing paths on every platform, and on POSIX also FIFOs, symbolic links, set modification
 * times and resolve_path. A listed kind other than kUnknown must equal what link_status says of
 * that name.
 */
#include "file_status.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>
#endif

#include "directory.h"
#include "file_util.h"
#include "scratch_dir.h"

namespace {

using platform::FileKind;

TEST(FileStatusTest, FilesDirectoriesAndNothing) {
  ScratchDir dir;
  write_file(dir.file("file"), "x");
  ASSERT_TRUE(make_directory(dir.file("dir")));
  EXPECT_EQ(FileKind::kRegular, platform::link_status(dir.file("file")).Kind);
  EXPECT_EQ(FileKind::kRegular, platform::file_status(dir.file("file")).Kind);
  EXPECT_EQ(FileKind::kDirectory, platform::link_status(dir.file("dir")).Kind);
  EXPECT_EQ(FileKind::kMissing, platform::link_status(dir.file("missing")).Kind);
  EXPECT_EQ(FileKind::kMissing, platform::file_status(dir.file("missing")).Kind);
  // An empty path is kMissing too, not an error.
  EXPECT_EQ(FileKind::kMissing, platform::link_status("").Kind);
  std::vector<std::pair<std::string, FileKind>> entries;
  ASSERT_TRUE(platform::list_directory_kinds(dir.path(), [&](std::string_view name, FileKind kind) {
    entries.emplace_back(std::string(name), kind);
  }));
  std::sort(entries.begin(), entries.end());
  // Only the two names made here, so "." and ".." must not be handed on.
  ASSERT_EQ(2u, entries.size());
  EXPECT_EQ("dir", entries[0].first);
  EXPECT_EQ("file", entries[1].first);
  for (const auto& entry : entries) {
    if (entry.second == FileKind::kUnknown) continue;  // a file system that records no kinds
    EXPECT_EQ(platform::link_status(dir.file(entry.first)).Kind, entry.second) << entry.first;
  }
  EXPECT_FALSE(platform::list_directory_kinds(dir.file("missing"), [](std::string_view, FileKind) {}));
}

#ifndef _WIN32  // links, FIFOs and file times set through utimes(): POSIX
TEST(FileStatusTest, KindsLinksFollowedOrNot) {
  ScratchDir dir;
  write_file(dir.file("file"), "x");
  // utimes takes the access time and then the modification time, so the modification time expected
  // below is 1700000000.
  const timeval times[2] = {{1600000000, 0}, {1700000000, 0}};
  ASSERT_EQ(0, utimes(dir.file("file").c_str(), times));
  ASSERT_EQ(0, mkdir(dir.file("dir").c_str(), 0755));
  ASSERT_EQ(0, mkfifo(dir.file("fifo").c_str(), 0644));
  // The link targets are relative, so each is resolved from the link's own directory: "to-file"
  // leads to the scratch "file".
  ASSERT_EQ(0, symlink("file", dir.file("to-file").c_str()));
  ASSERT_EQ(0, symlink("fifo", dir.file("to-fifo").c_str()));
  ASSERT_EQ(0, symlink("nowhere", dir.file("dangling").c_str()));
  struct Case {
    const char* name;
    FileKind itself, followed;
  } cases[] = {
      {"file", FileKind::kRegular, FileKind::kRegular},
      {"dir", FileKind::kDirectory, FileKind::kDirectory},
      {"fifo", FileKind::kOther, FileKind::kOther},
      {"to-file", FileKind::kLink, FileKind::kRegular},
      {"to-fifo", FileKind::kLink, FileKind::kOther},
      {"dangling", FileKind::kLink, FileKind::kMissing},
      {"missing", FileKind::kMissing, FileKind::kMissing},
      {"file/below", FileKind::kMissing, FileKind::kMissing},
  };
  // Each name is checked both ways: link_status reports a link itself and file_status its target,
  // so "dangling" is kLink and then kMissing; "file/below" asks below a regular file, which fails
  // as missing.
  for (const Case& c : cases) {
    EXPECT_EQ(c.itself, platform::link_status(dir.file(c.name)).Kind) << c.name;
    EXPECT_EQ(c.followed, platform::file_status(dir.file(c.name)).Kind) << c.name;
  }
  EXPECT_EQ(1700000000, platform::link_status(dir.file("file")).ModificationTime);
  // Following a link gives the target's time, not the link's own.
  EXPECT_EQ(1700000000, platform::file_status(dir.file("to-file")).ModificationTime);
}

TEST(FileStatusTest, ResolvePathFollowsEveryLink) {
  ScratchDir dir;
  std::string top;
  // Expected paths are built from the resolved scratch path, so that they match what resolve_path
  // returns.
  ASSERT_TRUE(platform::resolve_path(dir.path(), &top));  // $TMPDIR may itself be a link
  ASSERT_EQ(0, mkdir(dir.file("real").c_str(), 0755));
  write_file(dir.file("real/f"), "x");
  ASSERT_EQ(0, symlink("real", dir.file("alias").c_str()));
  // "../real/f" is taken from "real", so "alias/./link" passes two links and a "." before it
  // reaches the file.
  ASSERT_EQ(0, symlink("../real/f", dir.file("real/link").c_str()));
  std::string resolved;
  ASSERT_TRUE(platform::resolve_path(dir.file("alias/./link"), &resolved));
  EXPECT_EQ(top + "/real/f", resolved);
  // A trailing slash resolves to the directory without it.
  ASSERT_TRUE(platform::resolve_path(dir.file("alias/"), &resolved));
  EXPECT_EQ(top + "/real", resolved);
  // False when the last part does not exist.
  EXPECT_FALSE(platform::resolve_path(dir.file("alias/none"), &resolved));
}

TEST(FileStatusTest, DirectoryListingAgreesWithTheStatusOfEachName) {
  ScratchDir dir;
  write_file(dir.file("file"), "x");
  write_file(dir.file(".hidden"), "x");
  // These results are not checked one by one; the count of listed names below catches a failed
  // step.
  mkdir(dir.file("dir").c_str(), 0755);
  mkfifo(dir.file("fifo").c_str(), 0644);
  symlink("file", dir.file("link").c_str());
  std::vector<std::pair<std::string, FileKind>> entries;
  ASSERT_TRUE(platform::list_directory_kinds(dir.path(), [&](std::string_view name, FileKind kind) {
    entries.emplace_back(std::string(name), kind);
  }));
  std::sort(entries.begin(), entries.end());
  // Five names, the hidden one included: ".hidden", "dir", "fifo", "file" and "link".
  ASSERT_EQ(5u, entries.size());
  for (const auto& entry : entries) {
    if (entry.second == FileKind::kUnknown) continue;  // a file system that records no kinds
    EXPECT_EQ(platform::link_status(dir.file(entry.first)).Kind, entry.second) << entry.first;
  }
  // After the byte-wise sort, "." is lower than any lowercase letter, so ".hidden" comes first.
  EXPECT_EQ(".hidden", entries[0].first);
}
#endif  // _WIN32

}  // namespace
