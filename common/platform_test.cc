#include "platform.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include "file_util.h"
#include "scratch_dir.h"

namespace {

TEST(ReplacingFileTest, ReplacesWholeOrNotAtAll) {
  ScratchDir dir;
  const std::string path = dir.file("LIST");
  write_file(path, "old");
  {
    platform::ReplacingFile f;
    ASSERT_TRUE(f.create(path));
    f.write("new");
    EXPECT_EQ("old", read_file(path));  // nothing shows before the commit
  }
  EXPECT_EQ("old", read_file(path));   // dropped without a commit
  platform::ReplacingFile f;
  ASSERT_TRUE(f.create(path));
  f.write("new");
  ASSERT_TRUE(f.commit());
  EXPECT_EQ("new", read_file(path));
  struct stat status;
  ASSERT_EQ(0, stat(path.c_str(), &status));
  EXPECT_EQ(0644u, status.st_mode & 0777);
}

TEST(ReplacingFileTest, APlantedLinkIsReplacedNotFollowed) {
  ScratchDir dir;
  const std::string victim = dir.file("victim");
  write_file(victim, "precious");
  const std::string path = dir.file("LIST");
  ASSERT_EQ(0, symlink(victim.c_str(), path.c_str()));
  platform::ReplacingFile f;
  ASSERT_TRUE(f.create(path));
  f.write("list");
  ASSERT_TRUE(f.commit());
  EXPECT_EQ("precious", read_file(victim));
  EXPECT_EQ("list", read_file(path));
}

TEST(ReplacingFileTest, AFailedWriteKeepsTheOldFile) {
  ScratchDir dir;
  const std::string path = dir.file("LIST");
  write_file(path, "old");
  platform::ReplacingFile f;
  ASSERT_TRUE(f.create(path));
  // Stands in for a full disk: the temporary file's stream goes to /dev/full.
  ASSERT_NE(nullptr, std::freopen("/dev/full", "wb", f.file()));
  f.write(std::string(1 << 17, 'x'));
  EXPECT_FALSE(f.commit());
  EXPECT_FALSE(f.error().empty());
  EXPECT_EQ("old", read_file(path));
}

TEST(CreateNewFileTest, NeverOverAnythingThere) {
  ScratchDir dir;
  const std::string path = dir.file("NEW.PKT");
  std::FILE* f = platform::create_new_file(path);
  ASSERT_NE(nullptr, f);
  std::fclose(f);
  EXPECT_EQ(nullptr, platform::create_new_file(path));
  const std::string link = dir.file("LINK.PKT");
  ASSERT_EQ(0, symlink(dir.file("nowhere").c_str(), link.c_str()));
  EXPECT_EQ(nullptr, platform::create_new_file(link));
  EXPECT_TRUE(platform::file_is_missing(dir.file("nowhere")));
  EXPECT_FALSE(platform::file_is_missing(link));
}

// Sets the modification time of |path| (not of what a link points to)
// |seconds| into the past.
void age(const std::string& path, long seconds) {
  timeval times[2];
  gettimeofday(&times[0], nullptr);
  times[0].tv_sec -= seconds;
  times[1] = times[0];
  ASSERT_EQ(0, lutimes(path.c_str(), times));
}

TEST(RemoveIfOlderThanTest, OnlyOldRegularFiles) {
  ScratchDir dir;
  write_file(dir.file("old"), "x");
  age(dir.file("old"), 90000);
  write_file(dir.file("new"), "x");
  write_file(dir.file("target"), "x");
  age(dir.file("target"), 90000);
  ASSERT_EQ(0, symlink(dir.file("target").c_str(), dir.file("link").c_str()));
  age(dir.file("link"), 90000);
  EXPECT_TRUE(platform::remove_if_older_than(dir.file("old"), 86400));
  EXPECT_FALSE(platform::remove_if_older_than(dir.file("new"), 86400));
  EXPECT_FALSE(platform::remove_if_older_than(dir.file("link"), 86400));
  EXPECT_FALSE(platform::remove_if_older_than(dir.file("missing"), 86400));
  EXPECT_EQ((std::vector<std::string>{"link", "new", "target"}), directory_entries(dir.path()));
}

}  // namespace
