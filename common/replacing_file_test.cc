#include "replacing_file.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include <sys/stat.h>

#include "file_util.h"
#include "platform.h"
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
#ifndef _WIN32  // Windows keeps access in lists that the directory hands down
  struct stat status;
  ASSERT_EQ(0, stat(path.c_str(), &status));
  EXPECT_EQ(0644u, status.st_mode & 0777);
#endif
}

// A processor run may be reading the index that the builder replaces: the
// reader reads the old file whole, and the new one takes its place (at
// once, or on systems that cannot replace an open file, once the reader is
// done).
TEST(ReplacingFileTest, ReplacesAFileThatIsBeingRead) {
  ScratchDir dir;
  const std::string path = dir.file("NAMES.KLT");
  write_file(path, "old");
  std::FILE* reader = platform::open_file(path, "rb");
  ASSERT_NE(nullptr, reader);
  platform::ReplacingFile f;
  ASSERT_TRUE(f.create(path));
  f.write("new");
  // The reader reads and closes once the commit is under way; where the
  // system cannot replace an open file, the commit waits for that.
  char got[4] = {};
  std::promise<void> committing;
  std::thread reading([&, started = committing.get_future()] {
    started.wait();
    std::fread(got, 1, 3, reader);
    std::fclose(reader);
  });
  committing.set_value();
  EXPECT_TRUE(f.commit()) << f.error();
  reading.join();
  EXPECT_STREQ("old", got);
  EXPECT_EQ("new", read_file(path));
}

#ifndef _WIN32  // links and /dev/full: POSIX only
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
#endif  // _WIN32

}  // namespace
