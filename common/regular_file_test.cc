/*
 * Exercises open_regular_file and check_own_file on files made in a ScratchDir. opened() turns
 * each read into one string, either the bytes read (at most 64) or "<refused>", so every case
 * compares a single value. The first test runs on every system. The POSIX-only tests build
 * symbolic links, a FIFO and links to devices, and ask a FifoGuard on the FIFO, through
 * had_to_unblock(), whether any open waited for the other end. The tests that check the mode of a
 * created file set the umask themselves and restore it afterwards.
 */
#include "regular_file.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <errno.h>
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
  // Reads 16 bytes at a time, so a device stops after four reads at exactly 64 bytes, while
  // "bytes" comes back whole after a single read.
  char buffer[16];
  std::size_t n;
  // A device such as /dev/zero would never end; 64 bytes tell enough.
  while (bytes.size() < 64 && (n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
    bytes.append(buffer, n);
  std::fclose(f);
  return bytes;
}

// A directory and a missing name are refused the same way whether links are followed or not.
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
  // A FIFO with no writer: opening it for reading would block unless the open does not wait.
  ASSERT_EQ(0, mkfifo(dir.file("fifo").c_str(), 0644));
  const struct {
    const char* link;
    const char* target;
  } links[] = {{"to-file", "file"},     {"to-fifo", "fifo"}, {"to-zero", "/dev/zero"},
               {"to-null", "/dev/null"}, {"to-dir", "."},     {"dangling", "nowhere"}};
  // Targets are relative to the link's own directory, so "to-dir" leads to the scratch directory
  // itself and "dangling" to a name that is never made.
  for (const auto& l : links) ASSERT_EQ(0, symlink(l.target, dir.file(l.link).c_str()));

  FifoGuard guard(dir.file("fifo"), 3000);
  const struct {
    const char* name;
    // Only "to-file" differs between the two modes; every other target is refused even when
    // followed, since none of them is a regular file.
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
  // /dev/zero named directly, not through a link, is still refused.
  EXPECT_EQ("<refused>", opened("/dev/zero", Links::kFollow));
  EXPECT_FALSE(guard.had_to_unblock()) << "an open waited for a writer of the FIFO";
}

// Writing never goes through a link planted in the place, never empties
// what is no regular file, and creates with the mode asked for, whatever
// the umask.
TEST(RegularFileTest, WritesOnlyRegularFilesOfTheirOwn) {
  ScratchDir dir;
  write_file(dir.file("target"), "kept");
  ASSERT_EQ(0, symlink("target", dir.file("link").c_str()));
  ASSERT_EQ(0, symlink("nowhere", dir.file("dangling").c_str()));
  ASSERT_EQ(0, mkfifo(dir.file("fifo").c_str(), 0644));
  // The writing modes open the FIFO for writing; had_to_unblock() below also checks that this did
  // not wait.
  FifoGuard guard(dir.file("fifo"), 3000);
  for (const char* mode : {"wb", "ab"}) {
    for (const char* name : {"link", "dangling", "fifo"}) {
      errno = 0;
      std::FILE* f = platform::open_regular_file(dir.file(name), mode, Links::kRefuse);
      EXPECT_EQ(nullptr, f) << mode << " " << name;
      if (f) std::fclose(f);
    }
  }
  EXPECT_EQ("kept", read_file(dir.file("target")));
  // With O_NOFOLLOW the dangling link stays a link, and O_CREAT never creates its target
  // "nowhere".
  EXPECT_FALSE(platform::file_is_missing(dir.file("dangling")));
  EXPECT_TRUE(platform::file_is_missing(dir.file("nowhere")));
  EXPECT_FALSE(guard.had_to_unblock()) << "an open waited for a reader of the FIFO";

  // With no umask the created mode is exactly what |readers| asks for: 0644 or 0600.
  const mode_t old_umask = umask(0);
  const struct {
    const char* name;
    platform::Readers readers;
    mode_t mode;
  } made[] = {{"public", platform::Readers::kEveryone, 0644},
              {"private", platform::Readers::kOwnerOnly, 0600}};
  for (const auto& m : made) {
    std::FILE* f = platform::open_regular_file(dir.file(m.name), "wb", Links::kRefuse, m.readers);
    ASSERT_NE(nullptr, f) << m.name;
    std::fputs("new", f);
    std::fclose(f);
    struct stat status;
    ASSERT_EQ(0, lstat(dir.file(m.name).c_str(), &status));
    EXPECT_EQ(m.mode, status.st_mode & 0777) << m.name;
  }
  umask(old_umask);
  // Reopening an existing regular file with "wb" and the default Readers empties it.
  std::FILE* f = platform::open_regular_file(dir.file("public"), "wb", Links::kRefuse);
  ASSERT_NE(nullptr, f);
  std::fclose(f);
  EXPECT_EQ("", read_file(dir.file("public"))) << "\"w\" empties a regular file";
}

// The request store's files: made at 0600 when asked, refused when they
// are anything but a regular file, and closed to others when an older
// version left them open.
TEST(RegularFileTest, OwnFiles) {
  using platform::OwnFile;
  ScratchDir dir;
  write_file(dir.file("file"), "x");
  ASSERT_EQ(0, symlink("file", dir.file("link").c_str()));
  ASSERT_EQ(0, symlink("nowhere", dir.file("dangling").c_str()));
  ASSERT_EQ(0, mkfifo(dir.file("fifo").c_str(), 0600));
  ASSERT_TRUE(make_directory(dir.file("dir")));
  const struct {
    const char* name;
    bool create;
    OwnFile found;
    const char* why;
  } cases[] = {
      {"file", false, OwnFile::kReady, ""},
      {"missing", false, OwnFile::kMissing, ""},
      {"made", true, OwnFile::kReady, ""},
      {"link", true, OwnFile::kRefused, "it is a symbolic link"},
      {"dangling", true, OwnFile::kRefused, "it is a symbolic link"},
      {"fifo", true, OwnFile::kRefused, "it is no regular file"},
      {"dir", true, OwnFile::kRefused, "it is no regular file"},
  };
  // Under umask 022 a made file still ends at 0600, because check_own_file sets the mode with
  // fchmod after creating it.
  const mode_t old_umask = umask(022);
  for (const auto& c : cases) {
    std::string why;
    // owned is true and readers is kOwnerOnly, so the link, the dangling link, the FIFO and the
    // directory are each refused with the reason shown.
    EXPECT_EQ(c.found, platform::check_own_file(dir.file(c.name), c.create, true,
                                                platform::Readers::kOwnerOnly, &why))
        << c.name;
    EXPECT_EQ(c.why, why) << c.name;
  }
  umask(old_umask);
  EXPECT_TRUE(platform::file_is_missing(dir.file("nowhere"))) << "a dangling link was followed";
  struct stat status;
  ASSERT_EQ(0, lstat(dir.file("made").c_str(), &status));
  EXPECT_EQ(0600u, status.st_mode & 0777);
  // Opens the file to its group and to others: 0664 & 0770 leaves 0660, so check_own_file takes
  // away only the others' read bit and reports kReady.
  ASSERT_EQ(0, chmod(dir.file("file").c_str(), 0664));
  std::string why;
  EXPECT_EQ(OwnFile::kReady, platform::check_own_file(dir.file("file"), false, true,
                                                      platform::Readers::kOwnerOnly, &why));
  ASSERT_EQ(0, lstat(dir.file("file").c_str(), &status));
  EXPECT_EQ(0660u, status.st_mode & 0777);
}
#endif

}  // namespace
