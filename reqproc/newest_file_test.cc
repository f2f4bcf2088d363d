#include "newest_file.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>
#endif

#include "file_util.h"
#include "scratch_dir.h"

namespace {

#ifndef _WIN32  // links, FIFOs and file times set through utimes(): POSIX
void put(const std::string& path, long modified) {
  write_file(path, "x");
  const timeval times[2] = {{modified, 0}, {modified, 0}};
  utimes(path.c_str(), times);
}

#endif  // _WIN32

TEST(NewestFileTest, PatternOnlyInTheLastComponent) {
  EXPECT_TRUE(names_newest_file("/srv/nodelist/NODELIST.Z??"));
  EXPECT_TRUE(names_newest_file("NODELIST.*"));
  EXPECT_FALSE(names_newest_file("/srv/n?de/NODELIST.Z42"));
  EXPECT_FALSE(names_newest_file("/srv/fido/allfiles.lst"));
  EXPECT_FALSE(names_newest_file(""));
}

#ifndef _WIN32
TEST(NewestFileTest, TheNewestRegularFileThePatternSelects) {
  ScratchDir dir;
  const std::string n = dir.file("nodelist") + "/";
  mkdir(n.c_str(), 0755);
  put(n + "NODELIST.Z35", 1700000000);
  put(n + "nodelist.z42", 1700600000);   // letter case does not matter
  put(n + "NODELIST.Z4", 1800000000);    // two "?" want two characters
  put(n + "NODELIST.ZIP2", 1800000000);
  put(n + ".NODELIST.Z99", 1800000000);  // hidden
  put(dir.file("elsewhere.z77"), 1800000000);
  symlink(dir.file("elsewhere.z77").c_str(), (n + "NODELIST.Z77").c_str());  // a link counts
  mkdir((n + "NODELIST.Z88").c_str(), 0755);
  mkfifo((n + "NODELIST.Z89").c_str(), 0644);
  std::string path;
  ASSERT_TRUE(find_newest_file(n + "NODELIST.Z??", &path));
  EXPECT_EQ(n + "NODELIST.Z77", path);
  unlink((n + "NODELIST.Z77").c_str());
  ASSERT_TRUE(find_newest_file(n + "NODELIST.Z??", &path));
  EXPECT_EQ(n + "nodelist.z42", path);
  put(n + "NODELIST.Z41", 1700600000);  // as new as Z42: the name that sorts last wins
  ASSERT_TRUE(find_newest_file(n + "NODELIST.Z??", &path));
  EXPECT_EQ(n + "nodelist.z42", path);
  put(n + "NODELIST.Z43", 1700600000);
  ASSERT_TRUE(find_newest_file(n + "NODELIST.Z??", &path));
  EXPECT_EQ(n + "NODELIST.Z43", path);
  EXPECT_FALSE(find_newest_file(n + "NODEDIFF.A??", &path));
  EXPECT_FALSE(find_newest_file(dir.file("missing/NODELIST.Z??"), &path));
}
#endif  // _WIN32

}  // namespace
