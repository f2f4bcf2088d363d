/*
 * Checks both promises of ScratchDir: when TMPDIR names no existing directory the constructor
 * fails the test and throws, and when the object goes, its directory goes with a subdirectory, a
 * file and a link inside, while what lies outside survives.
 */
#include "scratch_dir.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>

#include <unistd.h>

#include "file_util.h"

namespace {

#ifndef _WIN32  // Windows takes its temporary directory from the system
TEST(ScratchDirTest, FailsLoudlyWhenItCannotBeMade) {
  const char* old = std::getenv("TMPDIR");
  const std::string saved = old ? old : "";
  setenv("TMPDIR", "/nonexistent-fenwa-tmp", 1);
  // The message is matched as a substring, so the random suffix that mkdtemp would add is left
  // out.
  EXPECT_NONFATAL_FAILURE(EXPECT_THROW(ScratchDir{}, std::runtime_error),
                          "cannot make a scratch directory /nonexistent-fenwa-tmp/fenwa-test-");
  if (old)
    setenv("TMPDIR", saved.c_str(), 1);
  else
    unsetenv("TMPDIR");
}
#endif  // _WIN32

TEST(ScratchDirTest, GoesWithEverythingInsideButNothingOutside) {
  ScratchDir outside;
  write_file(outside.file("keep"), "kept");
  std::string path;
  {
    ScratchDir dir;
    path = dir.path();
    ASSERT_FALSE(path.empty());
    ASSERT_TRUE(make_directory(dir.file("sub")));
    write_file(dir.file("sub/file"), "x");
#ifndef _WIN32  // links: POSIX only
    // A link from inside to |outside|: removal must take only the link, so "keep" is still there
    // to read afterwards.
    ASSERT_EQ(0, symlink(outside.path().c_str(), dir.file("link").c_str()));
#endif
  }
  EXPECT_FALSE(file_exists(path));
  EXPECT_EQ("kept", read_file(outside.file("keep")));
}

}  // namespace
