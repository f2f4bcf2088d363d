/*
 * Tests IndexWriter's line formats, the entries it refuses, and how it replaces the index files.
 * Each test writes through create, the write_* calls and commit, then reads the bytes back with
 * read_file, NameIndexReader or DirectoryIndex. The failure tests check failed_path and failure,
 * and that only the old files remain.
 */
#include "index_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>

#ifndef _WIN32
#include <sys/resource.h>
#endif
#include <sys/stat.h>
#include <unistd.h>

#include "directory.h"
#include "file_util.h"
#include "index_files.h"
#include "scratch_dir.h"

namespace {

struct NameFields {
  std::string name, directory, size;
};

// Reads every line of |path| in order; an open that fails fails the test but does not stop it.
std::vector<NameFields> read_back(const std::string& path) {
  NameIndexReader reader;
  EXPECT_TRUE(reader.open(path));
  std::vector<NameFields> out;
  NameIndexLine line;
  while (reader.next(&line))
    out.push_back({std::string(line.Name), std::string(line.DirectoryOrTarget), std::string(line.SizeAndFlag)});
  return out;
}

// Syncs, then commits the directory index before the name index; && stops at the first step that
// fails.
bool commit(IndexWriter& writer) {
  return writer.sync() && writer.commit_directory_index() && writer.commit_name_index();
}

// The names in |dir|, temporary files included.
std::vector<std::string> names_in(const std::string& dir) {
  std::vector<std::string> names;
  platform::DirectorySearch search(dir + "/");
  platform::DirectoryEntry entry;
  while (search.next(&entry)) names.push_back(entry.Name);
  // Sorted so that tests compare with a fixed list whatever order the directory yields.
  std::sort(names.begin(), names.end());
  return names;
}

TEST(IndexWriterTest, WritesTheLineFormatsByteForByte) {
  ScratchDir dir;
  IndexWriter writer;
  ASSERT_TRUE(writer.create(dir.file("NAMES.KLT"), dir.file("DIRS.KLT")));
  EXPECT_EQ(Refusal::kNone, writer.write_magic_line("FILES", "/m/all files.lst "));
  EXPECT_EQ(Refusal::kNone, writer.write_magic_line("", "/m/x"));
  EXPECT_EQ(Refusal::kNone, writer.write_file_line("READ.ME", 3, 1234, false));
  EXPECT_EQ(Refusal::kNone, writer.write_file_line("READ.ME", 7, 1234, true));
  EXPECT_EQ(Refusal::kNone, writer.write_file_line("empty", 2, 0, false));
  EXPECT_EQ(Refusal::kNone, writer.write_file_line("big.iso", 1, 5000000000ULL, true));
  EXPECT_EQ(Refusal::kNone, writer.write_directory_line(1, "/srv/files/"));
  writer.write_placeholder_directory_line();
  ASSERT_TRUE(commit(writer));
  // Fields are split by ';' and lines end in CR LF. A magic line carries 0 as its size and a blank
  // after the last ';'. A file line's size ends in 'S' when the flag is set and in a blank when it
  // is not, and 5000000000, past 32 bits, is written whole.
  EXPECT_EQ(
      "FILES;/m/all files.lst ;0; \r\n;/m/x;0; \r\nREAD.ME;3;1234 ;\r\nREAD.ME;7;1234S;\r\n"
      "empty;2;0 ;\r\nbig.iso;1;5000000000S;\r\n",
      read_file(dir.file("NAMES.KLT")));
  EXPECT_EQ(std::string("/srv/files/\r\n") + platform::kNoDirectory + "\r\n",
            read_file(dir.file("DIRS.KLT")));
}

TEST(IndexWriterTest, RefusesWhatWouldReadBackAsSomethingElse) {
  const std::string name_191(191, 'N');  // with ";1;1 ;" and CR LF: 199 bytes
  struct FileCase {
    std::string name;
    int number;
    std::uint64_t size;
    Refusal expected;
  } files[] = {
      {"X;3;1 ;", 1, 5, Refusal::kNameHasSeparator},
      {"A;B", 1, 5, Refusal::kNameHasSeparator},
      {"a\nX;3;1 ;", 1, 5, Refusal::kNameHasSeparator},
      {"a\nb", 1, 5, Refusal::kNameHasControl},
      {"a\rb", 1, 5, Refusal::kNameHasControl},
      {"tab\there", 1, 5, Refusal::kNameHasControl},
      {std::string("nul\0x", 5), 1, 5, Refusal::kNameHasControl},
      {"\x1f", 1, 5, Refusal::kNameHasControl},
      {name_191, 1, 1, Refusal::kNone},
      {name_191, 10, 1, Refusal::kLineTooLong},
      {name_191, 1, 10, Refusal::kLineTooLong},
      {"caf\xc3\xa9 \xff.txt", 1, 5, Refusal::kNone},
      {"del\x7f.txt", 1, 5, Refusal::kNameHasControl},
  };
  // Separators are checked before controls: "a\nX;3;1 ;" holds both and is refused for its ';'.
  // Bytes below 0x20 and 0x7F, NUL included, are controls; bytes from 0x80 up pass, UTF-8 or not.
  // Number 10 or size 10 adds one digit to the 199-byte line, making 200.
  for (const FileCase& c : files)
    EXPECT_EQ(c.expected, check_file_entry(c.name, c.number, c.size)) << c.name;

  // 105 bytes is the longest target. With it the longest magic name is 87, since 87 + ';' + 105 +
  // ";0; " + CR LF = 199; 88 makes 200. A target led by a digit is refused: it would stand where a
  // file line has its directory number.
  const std::string target_105 = "/" + std::string(104, 'T');
  struct MagicCase {
    std::string name, target;
    Refusal expected;
  } magics[] = {
      {"A;B", "/x", Refusal::kNameHasSeparator},
      {std::string("A\0B", 3), "/x", Refusal::kNameHasControl},
      {"A", "", Refusal::kEmptyTarget},
      {"A", "/x;3", Refusal::kTargetHasSeparator},
      {"A", "/x\ty", Refusal::kTargetHasControl},
      {"A", "/x\x7fy", Refusal::kTargetHasControl},
      {"A\x7f", "/x", Refusal::kNameHasControl},
      {"A", std::string("/x\0y", 4), Refusal::kTargetHasControl},
      {"A", target_105, Refusal::kNone},
      {"A", target_105 + "T", Refusal::kTargetTooLong},
      {"A", "3", Refusal::kTargetStartsWithDigit},
      {"A", "0files.lst", Refusal::kTargetStartsWithDigit},
      {std::string(87, 'M'), target_105, Refusal::kNone},       // 199 bytes
      {std::string(88, 'M'), target_105, Refusal::kLineTooLong},
      {"", "/x", Refusal::kNone},
  };
  for (const MagicCase& c : magics)
    EXPECT_EQ(c.expected, check_magic_entry(c.name, c.target)) << c.name << " " << c.target;

  // A path of 125 bytes passes and 126 does not; directory numbers pass up to 32767, and 32768 is
  // refused.
  EXPECT_EQ(Refusal::kNone, check_directory_entry(1, std::string(124, 'D') + "/"));
  EXPECT_EQ(Refusal::kPathTooLong, check_directory_entry(1, std::string(125, 'D') + "/"));
  EXPECT_EQ(Refusal::kPathHasNul, check_directory_entry(1, std::string("/a\0b/", 5)));
  EXPECT_EQ(Refusal::kNone, check_directory_entry(32767, "/a/"));
  EXPECT_EQ(Refusal::kTooManyDirectories, check_directory_entry(32768, "/a/"));
}

// Every entry at the edge of what the writer accepts comes back from the
// reader whole, with the fields it was written with.
TEST(IndexWriterTest, ReaderTakesBackEveryAcceptedEntryWhole) {
  // Each value sits on an accepted edge: 191-byte name, 105-byte target, 87-byte magic name, path
  // of 1 + 123 + 1 = 125 bytes.
  ScratchDir dir;
  const std::string long_name(191, 'N');
  const std::string long_target = "/" + std::string(104, 'T');
  const std::string long_magic(87, 'M');
  const std::string long_path = "/" + std::string(123, 'D') + "/";
  {
    IndexWriter writer;
    ASSERT_TRUE(writer.create(dir.file("NAMES.KLT"), dir.file("DIRS.KLT")));
    ASSERT_EQ(Refusal::kNone, writer.write_magic_line(long_magic, long_target));
    ASSERT_EQ(Refusal::kNone, writer.write_file_line(long_name, 1, 9, true));
    ASSERT_EQ(Refusal::kNone, writer.write_file_line("99", 32767, 4294967295ULL, false));
    // Refused entries leave nothing behind.
    EXPECT_NE(Refusal::kNone, writer.write_file_line("X;3;1 ;", 1, 5, false));
    EXPECT_NE(Refusal::kNone, writer.write_magic_line("M", "7"));
    // One byte over the path limit; dirs.size() of 1 below shows nothing of it reached DIRS.KLT.
    EXPECT_NE(Refusal::kNone, writer.write_directory_line(2, long_path + "D"));
    ASSERT_EQ(Refusal::kNone, writer.write_directory_line(1, long_path));
    ASSERT_TRUE(commit(writer));
  }
  std::vector<NameFields> got = read_back(dir.file("NAMES.KLT"));
  // Three lines only: the refused calls left none.
  ASSERT_EQ(3u, got.size());
  EXPECT_EQ(long_magic, got[0].name);
  EXPECT_EQ(long_target, got[0].directory);
  EXPECT_EQ("0", got[0].size);
  EXPECT_EQ(long_name, got[1].name);
  EXPECT_EQ("1", got[1].directory);
  EXPECT_EQ("9S", got[1].size);
  EXPECT_EQ("32767", got[2].directory);
  // An unset flag keeps its blank at the end of the size field.
  EXPECT_EQ("4294967295 ", got[2].size);

  DirectoryIndex dirs;
  ASSERT_TRUE(dirs.load(dir.file("DIRS.KLT")));
  std::string path;
  ASSERT_TRUE(dirs.find(1, &path));
  EXPECT_EQ(long_path, path);
  EXPECT_EQ(1u, dirs.size());
}

#ifndef _WIN32  // file-size limits and SIGXFSZ are POSIX's
// Nothing shows before the commit; a write that fails (a file-size limit
// stands in for a full disk) keeps the old files and leaves nothing behind.
TEST(IndexWriterTest, ReplacesTheOldFilesOnlyWhenAllWasWritten) {
  ScratchDir dir;
  write_file(dir.file("NAMES.KLT"), "old names");
  write_file(dir.file("DIRS.KLT"), "old dirs");
  {
    IndexWriter writer;
    ASSERT_TRUE(writer.create(dir.file("NAMES.KLT"), dir.file("DIRS.KLT")));
    writer.write_file_line("A", 1, 1, false);
    writer.write_directory_line(1, "/a/");
    // Synced but not committed: the old bytes still show, beside the two files being written.
    ASSERT_TRUE(writer.sync());
    EXPECT_EQ("old names", read_file(dir.file("NAMES.KLT")));
    EXPECT_EQ(4u, names_in(dir.path()).size());
  }
  // The writer ended without a commit, so what it wrote is gone.
  EXPECT_EQ((std::vector<std::string>{"DIRS.KLT", "NAMES.KLT"}), names_in(dir.path()));

  struct rlimit before;
  ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &before));
  // With SIGXFSZ ignored, passing the limit fails the write with EFBIG instead of ending the
  // process; 1000 lines of at least 16 bytes exceed 4096.
  void (*old_handler)(int) = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = before;
  small.rlim_cur = 4096;
  ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &small));
  bool synced;
  std::string failed_path, failure;
  {
    IndexWriter writer;
    const bool created = writer.create(dir.file("NAMES.KLT"), dir.file("DIRS.KLT"));
    for (int i = 0; i < 1000; ++i) writer.write_file_line("FILE.ZIP", 1, i, false);
    synced = created && writer.sync();
    failed_path = writer.failed_path();
    failure = writer.failure();
  }
  // Put back before any check, so nothing else the test writes runs under the limit.
  setrlimit(RLIMIT_FSIZE, &before);
  std::signal(SIGXFSZ, old_handler);
  EXPECT_FALSE(synced);
  EXPECT_EQ(dir.file("NAMES.KLT"), failed_path);
  EXPECT_EQ("File too large", failure);
  EXPECT_EQ("old names", read_file(dir.file("NAMES.KLT")));
  EXPECT_EQ("old dirs", read_file(dir.file("DIRS.KLT")));
  EXPECT_EQ((std::vector<std::string>{"DIRS.KLT", "NAMES.KLT"}), names_in(dir.path()));
}
#endif  // _WIN32

TEST(IndexWriterTest, ACreateThatFailsTouchesNothing) {
  ScratchDir dir;
  write_file(dir.file("NAMES.KLT"), "old");
  IndexWriter writer;
  // The directory of DIRS.KLT is missing, so create fails and NAMES.KLT keeps its old bytes with
  // nothing written beside it.
  EXPECT_FALSE(writer.create(dir.file("NAMES.KLT"), dir.file("missing/DIRS.KLT")));
  EXPECT_EQ(dir.file("missing/DIRS.KLT"), writer.failed_path());
  EXPECT_EQ("No such file or directory", writer.failure());
  EXPECT_EQ("old", read_file(dir.file("NAMES.KLT")));
  EXPECT_EQ((std::vector<std::string>{"NAMES.KLT"}), names_in(dir.path()));

  // A directory in the place of an index file could never be renamed over.
  ASSERT_TRUE(make_directory(dir.file("DIRS.KLT")));
  IndexWriter blocked;
  EXPECT_FALSE(blocked.create(dir.file("NAMES.KLT"), dir.file("DIRS.KLT")));
  EXPECT_EQ(dir.file("DIRS.KLT"), blocked.failed_path());
  EXPECT_EQ("Is a directory", blocked.failure());
  EXPECT_EQ((std::vector<std::string>{"NAMES.KLT"}), names_in(dir.path()));
}

}  // namespace
