#include "regular_file.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>

#include "fifo_guard.h"
#endif

#include "file_util.h"
#include "scratch_dir.h"

namespace {

using platform::Links;

// What open_regular_file() gives: the bytes read, or "<refused>".
std::string opened(const std::string& path, Links links) {
  std::FILE* f = platform::open_regular_file(path, links);
  if (!f) return "<refused>";
  std::string bytes;
  char buffer[16];
  std::size_t n;
  // A device such as /dev/zero would never end; 64 bytes tell enough.
  while (bytes.size() < 64 && (n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
    bytes.append(buffer, n);
  std::fclose(f);
  return bytes;
}

TEST(RegularFileTest, OpensRegularFilesOnly) {
  ScratchDir dir;
  write_file(dir.file("file"), "bytes");
  ASSERT_TRUE(make_directory(dir.file("dir")));
  for (Links links : {Links::kFollow, Links::kRefuse}) {
    EXPECT_EQ("bytes", opened(dir.file("file"), links));
    EXPECT_EQ("<refused>", opened(dir.file("dir"), links));
    EXPECT_EQ("<refused>", opened(dir.file("missing"), links));
  }
}

#ifndef _WIN32  // links, FIFOs and devices: POSIX
TEST(RegularFileTest, LinksFifosAndDevices) {
  ScratchDir dir;
  write_file(dir.file("file"), "bytes");
  ASSERT_EQ(0, mkfifo(dir.file("fifo").c_str(), 0644));
  const struct {
    const char* link;
    const char* target;
  } links[] = {{"to-file", "file"},     {"to-fifo", "fifo"}, {"to-zero", "/dev/zero"},
               {"to-null", "/dev/null"}, {"to-dir", "."},     {"dangling", "nowhere"}};
  for (const auto& l : links) ASSERT_EQ(0, symlink(l.target, dir.file(l.link).c_str()));

  FifoGuard guard(dir.file("fifo"), 3000);
  const struct {
    const char* name;
    std::string follow, refuse;
  } cases[] = {
      {"fifo", "<refused>", "<refused>"},      {"to-fifo", "<refused>", "<refused>"},
      {"to-file", "bytes", "<refused>"},       {"to-zero", "<refused>", "<refused>"},
      {"to-null", "<refused>", "<refused>"},   {"to-dir", "<refused>", "<refused>"},
      {"dangling", "<refused>", "<refused>"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.follow, opened(dir.file(c.name), Links::kFollow)) << c.name;
    EXPECT_EQ(c.refuse, opened(dir.file(c.name), Links::kRefuse)) << c.name;
  }
  EXPECT_EQ("<refused>", opened("/dev/zero", Links::kFollow));
  EXPECT_FALSE(guard.had_to_unblock()) << "an open waited for a writer of the FIFO";
}
#endif

}  // namespace
