/*
 * Tests the platform layer on files in a scratch directory, with one body for both systems where
 * the behaviour agrees and separate bodies where links or file times need system calls of their
 * own. Each test makes its files with write_file or the function under test and checks them
 * through read_file or directory_entries. age moves a modification time into the past, so
 * remove_if_older_than can be tried without waiting.
 */
#include "platform.h"

#include <gtest/gtest.h>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>
#ifndef _WIN32
#include <sys/time.h>
#else
#include <windows.h>
#endif

#include "file_util.h"
#include "scratch_dir.h"

namespace {

// "wt" writes the first line and "at" appends the second, and both must end in kTextLineEnd:
// "line\nline\n" on POSIX, "line\r\nline\r\n" on Windows.
TEST(OpenFileTest, TextModeWritesTheSystemsLineEnds) {
  ScratchDir dir;
  const std::string path = dir.file("FENWA.LOG");
  for (const char* mode : {"wt", "at"}) {
    std::FILE* f = platform::open_file(path, mode);
    ASSERT_NE(nullptr, f) << mode;
    std::fputs("line\n", f);
    std::fclose(f);
  }
  const std::string line = std::string("line") + platform::kTextLineEnd;
  EXPECT_EQ(line + line, read_file(path));
  std::FILE* f = platform::open_file(path, "wb");
  std::fputs("a\r\nb\n", f);
  std::fclose(f);
  // "wb" must keep both line ends exactly as written, with no CR added or taken away.
  EXPECT_EQ("a\r\nb\n", read_file(path));
  // Reading a missing file fails with ENOENT; writing into a missing directory fails as well.
  EXPECT_EQ(nullptr, platform::open_file(dir.file("missing"), "rb"));
  EXPECT_EQ(ENOENT, errno);
  EXPECT_EQ(nullptr, platform::open_file(dir.file("missing/FENWA.LOG"), "wt"));
}

#ifndef _WIN32  // links and /dev/full: POSIX only
TEST(CreateNewFileTest, NeverOverAnythingThere) {
  ScratchDir dir;
  const std::string path = dir.file("NEW.PKT");
  std::FILE* f = platform::create_new_file(path);
  ASSERT_NE(nullptr, f);
  std::fclose(f);
  // A second create over the existing file fails.
  EXPECT_EQ(nullptr, platform::create_new_file(path));
  const std::string link = dir.file("LINK.PKT");
  ASSERT_EQ(0, symlink(dir.file("nowhere").c_str(), link.c_str()));
  // The link's target is missing, yet the create fails, so the link was not followed;
  // file_is_missing still counts the dangling link as something there.
  EXPECT_EQ(nullptr, platform::create_new_file(link));
  EXPECT_TRUE(platform::file_is_missing(dir.file("nowhere")));
  EXPECT_FALSE(platform::file_is_missing(link));
}
#endif  // _WIN32

TEST(PathTest, WhatIsAbsolute) {
  // The separator tells which of the two expectations of each case applies.
  const bool windows = platform::kPathSeparator == '\\';
  struct Case {
    const char* path;
    bool posix, windows;
  } cases[] = {
      {"/srv/files", true, true},          {"srv/files", false, false},
      {"", false, false},                  {"C:\\FIDO\\PUB\\", false, true},
      {"c:/fido", false, true},            {"C:FIDO", false, false},
      {"\\\\server\\share", false, true}, {"\\FIDO", false, true},
      {"FENWA.LOG", false, false},
  };
  // "C:FIDO" is relative to drive C's current directory and so is absolute on neither system;
  // backslash forms count only on Windows.
  for (const Case& c : cases)
    EXPECT_EQ(windows ? c.windows : c.posix, platform::is_absolute_path(c.path)) << c.path;
}

TEST(CreateNewFileTest, NeverOverAFileOrADirectory) {
  ScratchDir dir;
  const std::string path = dir.file("NEW.PKT");
  std::FILE* f = platform::create_new_file(path);
  ASSERT_NE(nullptr, f);
  // create_new_file opens in binary mode, so the "\n" stays one byte on Windows too.
  std::fputs("packet\n", f);  // binary, whatever the system
  std::fclose(f);
  EXPECT_EQ("packet\n", read_file(path));
  EXPECT_EQ(nullptr, platform::create_new_file(path));
  EXPECT_EQ(EEXIST, errno);
  // Creating over the scratch directory itself fails, and the file written before stays as it was.
  EXPECT_EQ(nullptr, platform::create_new_file(dir.path()));
  EXPECT_EQ("packet\n", read_file(path));
}

#ifndef _WIN32
// Sets the modification time of |path| (not of what a link points to)
// |seconds| into the past.
void age(const std::string& path, long seconds) {
  // lutimes sets access and modification time of the link itself, both to now minus |seconds|.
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
  // The link is aged too, so only its being no regular file keeps it; the aged target stays
  // because only the link is named.
  age(dir.file("link"), 90000);
  // 90000 s lies past the 86400 s limit, so old goes while new stays.
  EXPECT_TRUE(platform::remove_if_older_than(dir.file("old"), 86400));
  EXPECT_FALSE(platform::remove_if_older_than(dir.file("new"), 86400));
  EXPECT_FALSE(platform::remove_if_older_than(dir.file("link"), 86400));
  EXPECT_FALSE(platform::remove_if_older_than(dir.file("missing"), 86400));
  EXPECT_EQ((std::vector<std::string>{"link", "new", "target"}), directory_entries(dir.path()));
}
#else   // Windows: no links to plant; a directory is no regular file either
void age(const std::string& path, long seconds) {
  // FILE_FLAG_BACKUP_SEMANTICS lets CreateFileA open a directory, which aging the folder needs.
  HANDLE h = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, h) << path;
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  ULARGE_INTEGER then;
  then.LowPart = now.dwLowDateTime;
  then.HighPart = now.dwHighDateTime;
  // File times count 100-nanosecond steps: 90000 s is 900000000000 steps back.
  then.QuadPart -= static_cast<ULONGLONG>(seconds) * 10000000ULL;
  FILETIME changed = {then.LowPart, then.HighPart};
  EXPECT_TRUE(SetFileTime(h, nullptr, nullptr, &changed));
  CloseHandle(h);
}

TEST(RemoveIfOlderThanTest, OnlyOldRegularFiles) {
  ScratchDir dir;
  write_file(dir.file("old"), "x");
  age(dir.file("old"), 90000);
  write_file(dir.file("new"), "x");
  ASSERT_TRUE(make_directory(dir.file("folder")));
  age(dir.file("folder"), 90000);
  EXPECT_TRUE(platform::remove_if_older_than(dir.file("old"), 86400));
  EXPECT_FALSE(platform::remove_if_older_than(dir.file("new"), 86400));
  // The aged directory passes the time test but is no regular file, so it stays.
  EXPECT_FALSE(platform::remove_if_older_than(dir.file("folder"), 86400));
  EXPECT_FALSE(platform::remove_if_older_than(dir.file("missing"), 86400));
  EXPECT_EQ((std::vector<std::string>{"folder", "new"}), directory_entries(dir.path()));
}
#endif  // _WIN32

}  // namespace
