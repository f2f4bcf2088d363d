// kltidx2 as the operator runs it: real list files, real directories,
// exact bytes of both index files, the console and the exit code; and the
// index it writes read back by the real request processor.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <atomic>
#include <ctime>
#include <functional>
#include <map>
#include <regex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifndef _WIN32
#include <sys/time.h>
#else
#include <windows.h>
#endif

#include "directory.h"
#ifndef _WIN32
#include "fifo_guard.h"
#endif
#include "file_status.h"
#include "file_util.h"
#include "index_files.h"
#include "mailer_standin.h"
#include "platform.h"
#include "process.h"
#include "sample_config.h"
#include "scratch_dir.h"
#include "text.h"
#include "version.h"

namespace {

const std::string kBin = FENWA_BIN_DIR;
const std::string kSep(1, platform::kPathSeparator);
const std::string kNoDirectory = platform::kNoDirectory;

std::string banner() {
  return std::string("KLTIDX V0.995OS2\n") + kCreditLine + "\nThis file is a part of FENWA.\n\n";
}

std::string lf_lines(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\n";
  return out;
}

// A name lookup of fewer than 512 lines as bytes: the header, the offsets
// and the check number of their one block, each in eight bytes with the
// least significant first.
std::string lookup_bytes(std::uint64_t generation, std::uint64_t names_size,
                         const std::vector<std::uint64_t>& offsets) {
  std::uint64_t check = 0xCBF29CE484222325ULL;
  for (std::uint64_t offset : offsets) check = (check ^ offset) * 0x100000001B3ULL;
  std::string bytes = "KLTSORT1";
  const auto put = [&bytes](std::uint64_t value) {
    for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<char>(value >> (8 * i) & 0xFF));
  };
  put(generation);
  put(names_size);
  put(offsets.size());
  for (std::uint64_t offset : offsets) put(offset);
  if (!offsets.empty()) put(check);
  return bytes;
}

std::vector<std::string> split_crlf_lines(const std::string& bytes) {
  std::vector<std::string> out;
  std::size_t start = 0, end;
  while ((end = bytes.find("\r\n", start)) != std::string::npos) {
    out.push_back(bytes.substr(start, end - start));
    start = end + 2;
  }
  EXPECT_EQ(bytes.size(), start) << "bytes behind the last CR LF";
  return out;
}

// The bytes of an index file; a link (to /dev/full, say) is not followed.
std::string read_index(const std::string& path) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(path, error)))
    return "<not a file>";
  return read_file(path);
}

struct BuildResult {
  int exit_code = -1;
  std::string console;
  std::string names;  // bytes of NAMES.KLT
  std::string dirs;   // bytes of DIRS.KLT
};

class IndexBuilderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = dir_.file("base");
    work_ = dir_.file("work");
    for (const std::string& d : {base_, work_}) make_directory(d);
    write_file(settings_path(), "FileLists no\n");
    magic_ = dir_.file("magic.txt");
    write_file(magic_, "a file for magic names");
  }

  // A directory under the scratch directory with |files| (name and bytes).
  std::string area(const std::string& name,
                   const std::vector<std::pair<std::string, std::string>>& files = {}) {
    std::string path = dir_.file(name);
    make_directory(path);
    for (const auto& file : files) write_file(path + kSep + file.first, file.second);
    return path;
  }

  void write_lists(const std::string& directories, const std::string& aliases,
                   const std::string& secured) {
    write_file(dirs_list(), directories);
    write_file(alias_list(), aliases);
    write_file(secure_list(), secured);
  }
  std::string dirs_list() const { return work_ + kSep + "dirs.lst"; }
  std::string alias_list() const { return work_ + kSep + "alias.lst"; }
  std::string secure_list() const { return work_ + kSep + "secure.lst"; }
  std::string names_path() const { return base_ + kSep + "NAMES.KLT"; }
  std::string dirs_path() const { return base_ + kSep + "DIRS.KLT"; }
  std::string stamp_path() const { return base_ + kSep + "STAMP.KLT"; }
  std::string lookup_path() const { return base_ + kSep + "LOOKUP.KLT"; }
  std::string settings_path() const { return base_ + kSep + "FENWA.SET"; }

  void write_previous_index() {
    write_file(names_path(), "old");
    write_file(dirs_path(), "old");
    write_file(stamp_path(), "2 1\r\n");
  }
  // The index of write_previous_index(), and nothing else in the base
  // directory: no temporary file of the run that failed.
  void expect_previous_index(const BuildResult& r, const std::string& what) {
    EXPECT_EQ("old", r.names) << what;
    EXPECT_EQ("old", r.dirs) << what;
    EXPECT_EQ("2 1\r\n", read_file(stamp_path())) << what;
    EXPECT_EQ((std::vector<std::string>{"DIRS.KLT", "FENWA.SET", "NAMES.KLT", "STAMP.KLT"}),
              directory_entries(base_))
        << what;
  }

  // Runs kltidx2 with |args| (empty: the three lists) and WQ=|wq| (empty:
  // the base directory).
  BuildResult build(const std::vector<std::string>& args = {}, const std::string& wq = "") {
    ProcessLaunch launch = kltidx2(args);
    launch.set_env("WQ", wq.empty() ? base_ : wq);
    return build(launch);
  }
  BuildResult build_without_wq() {
    ProcessLaunch launch = kltidx2({});
    launch.unset_env("WQ");
    return build(launch);
  }
  ProcessLaunch kltidx2(const std::vector<std::string>& args) const {
    ProcessLaunch launch;
    launch.program = kBin + kSep + "kltidx2";
    launch.args = args.empty() ? std::vector<std::string>{dirs_list(), alias_list(), secure_list()}
                             : args;
    launch.working_directory = work_;
    // The dates in the file lists are local dates.
    launch.set_env("TZ", "UTC");
    return launch;
  }
  BuildResult build(const ProcessLaunch& launch) {
    ProcessResult ran = run_process(launch);
    EXPECT_EQ("", ran.err) << "kltidx2 writes to standard output alone";
    BuildResult r;
    r.exit_code = ran.status();
    r.console = from_text_mode(ran.out);
    r.names = read_index(names_path());
    r.dirs = read_index(dirs_path());
    return r;
  }

  // The run with files limited to |bytes| (in 512-byte blocks, as the
  // shell counts them): writing past the limit fails instead of killing.
  BuildResult build_with_file_size_limit(int bytes) {
    ProcessLaunch launch = kltidx2({});
    launch.set_env("WQ", base_);
    launch.args.insert(launch.args.begin(),
                     {"-c",
                      "trap '' XFSZ; ulimit -f " + std::to_string(bytes / 512) +
                          " && exec \"$0\" \"$@\"",
                      launch.program});
    launch.program = "/bin/sh";
    return build(launch);
  }

  ProcessorRun request(const std::string& names, const std::string& kind = "NORMAL") {
    Request req;
    req.kind = kind;
    req.request_list = names;
    ProcessorRun r = run_request(kBin, base_, work_, req);
    EXPECT_EQ("", r.errors);
    return r;
  }

  ScratchDir dir_;
  std::string base_, work_;
  std::string magic_;  // a file that magic names may name
};

TEST_F(IndexBuilderTest, WritesBothIndexesByteForByte) {
  const std::string a = area("a", {{"READ.ME", std::string(1234, 'r')}});
  // The description files are left out in any letter case.
  const std::string b = area("b", {{"FILES.BBS", "x"}, {"DIR.BBS", "x"}, {"Files.Bbs", "xy"},
                                   {"dir.bbs", "xyz"}});
  const std::string empty = area("empty");
  const std::string gone = dir_.file("gone");
  const std::string s1 = area("s1", {{"READ.ME", std::string(1234, 'r')}});
  const std::string s2 = area("s2 x", {{"Zero.Txt", ""}});
  write_lists(a + "\r\n" + b + kSep + "\r\n" + gone + "\r\n" + empty + "\r\n",
              "FILES  /m/all files.lst\r\n"
              " LEADING  /m/lead\r\n"
              "TRAIL /m/trail  \r\n",
              s1 + "\n" + s2 + kSep + "\n");
  BuildResult r = build();
  ASSERT_EQ(0, r.exit_code) << r.console;
  EXPECT_EQ(banner() + lf_lines({
                           "Magic FILES in /m/all files.lst.",
                           "Warning: " + alias_list() + ":1: /m/all files.lst does not exist",
                           "Magic  in LEADING  /m/lead.",
                           "Warning: " + alias_list() + ":2: LEADING  /m/lead is a relative "
                           "path: the request processor looks for it relative to its own "
                           "working directory",
                           "Magic TRAIL in /m/trail  .",
                           "Warning: " + alias_list() + ":3: /m/trail   does not exist",
                           "Processing #  1: " + a + kSep + "*.*",
                           "Processing #  2: " + b + kSep + "*.*",
                           "Processing #  3: " + gone + kSep + "*.*",
                           "Warning: " + dirs_list() + ":3: " + gone + kSep + " does not exist",
                           "Processing #  4: " + empty + kSep + "*.*",
                           "",
                           "Done unsecure.",
                           "Processing #  5: " + s1 + kSep + "*.* (Secured only)",
                           "Processing #  6: " + s2 + kSep + "*.* (Secured only)",
                           "",
                           "",
                           "Done.",
                           "",
                       }),
            r.console);
  EXPECT_EQ(
      "FILES;/m/all files.lst;0; \r\n"
      ";LEADING  /m/lead;0; \r\n"
      "TRAIL;/m/trail  ;0; \r\n"
      "READ.ME;1;1234 ;\r\n"
      "READ.ME;5;1234S;\r\n"
      "Zero.Txt;6;0S;\r\n",
      r.names);
  EXPECT_EQ(a + kSep + "\r\n" + b + kSep + "\r\n" + gone + kSep + "\r\n" + empty + kSep + "\r\n" +
                s1 + kSep + "\r\n" + s2 + kSep + "\r\n",
            r.dirs);
  // Directories 1 to 4 are open; the generation is even: complete.
  EXPECT_EQ("2 4\r\n", read_file(stamp_path()));
  EXPECT_EQ((std::vector<std::string>{"DIRS.KLT", "FENWA.SET", "LOOKUP.KLT", "NAMES.KLT",
                                      "SOURCES.KLT", "STAMP.KLT"}),
            directory_entries(base_));
  // The lookup: the generation that completes the index, the size of the
  // name index, and its lines in the order of their names in capitals,
  // lines of one name in index order.
  EXPECT_EQ(lookup_bytes(2, 125, {28, 0, 73, 91, 51, 109}), read_file(lookup_path()));
  ASSERT_EQ(0, build().exit_code);
  EXPECT_EQ("4 4\r\n", read_file(stamp_path()));
  EXPECT_EQ(lookup_bytes(4, 125, {28, 0, 73, 91, 51, 109}), read_file(lookup_path()));
}

#ifndef _WIN32  // links, FIFOs and names with a dot in front: POSIX
TEST_F(IndexBuilderTest, OffersTheRegularFilesOfADirectory) {
  const std::string a = area("a", {{"one.zip", "12345"}, {"no_dot", "1"}, {".hidden", "1"}});
  area("a/subdir", {{"deep.txt", "1"}});
  const std::string elsewhere = area("elsewhere", {{"target.bin", "1234567"}});
  symlink((elsewhere + kSep + "target.bin").c_str(), (a + kSep + "link.bin").c_str());
  symlink(elsewhere.c_str(), (a + kSep + "dirlink").c_str());
  symlink((a + kSep + "missing").c_str(), (a + kSep + "dangling").c_str());
  ASSERT_EQ(0, mkfifo((a + kSep + "fifo").c_str(), 0644));
  symlink((a + kSep + "fifo").c_str(), (a + kSep + "fifolink").c_str());
  symlink("/dev/zero", (a + kSep + "devlink").c_str());
  write_file(a + kSep + "huge.iso", "");
  ASSERT_EQ(0, truncate((a + kSep + "huge.iso").c_str(), 5000000000LL));
  write_lists(a + "\n" + elsewhere + "\n", "", "");
  BuildResult r = build();
  ASSERT_EQ(0, r.exit_code) << r.console;
  std::vector<std::string> lines = split_crlf_lines(r.names);
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ((std::vector<std::string>{"huge.iso;1;5000000000 ;", "link.bin;1;7 ;",
                                      "no_dot;1;1 ;", "one.zip;1;5 ;", "target.bin;2;7 ;"}),
            lines);
}
#else   // Windows: the attributes tell what is hidden or the system's
TEST_F(IndexBuilderTest, OffersTheNormalFilesOfADirectory) {
  const std::string a = area("a", {{"one.zip", "12345"}, {"no_dot", "1"}, {"HIDDEN.TXT", "1"},
                                   {"SYSTEM.DAT", "1"}, {"READONLY.TXT", "12"}});
  area("a" + kSep + "subdir", {{"deep.txt", "1"}});
  ASSERT_TRUE(SetFileAttributesA((a + "\\HIDDEN.TXT").c_str(), FILE_ATTRIBUTE_HIDDEN));
  ASSERT_TRUE(SetFileAttributesA((a + "\\SYSTEM.DAT").c_str(), FILE_ATTRIBUTE_SYSTEM));
  ASSERT_TRUE(SetFileAttributesA((a + "\\READONLY.TXT").c_str(), FILE_ATTRIBUTE_READONLY));
  HANDLE huge = CreateFileA((a + "\\huge.iso").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, huge);
  LARGE_INTEGER size;
  size.QuadPart = 5000000000LL;
  EXPECT_TRUE(SetFilePointerEx(huge, size, nullptr, FILE_BEGIN) && SetEndOfFile(huge));
  CloseHandle(huge);
  write_lists(a + "\n", "", "");
  BuildResult r = build();
  ASSERT_EQ(0, r.exit_code) << r.console;
  std::vector<std::string> lines = split_crlf_lines(r.names);
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ((std::vector<std::string>{"READONLY.TXT;1;2 ;", "huge.iso;1;5000000000 ;",
                                      "no_dot;1;1 ;", "one.zip;1;5 ;"}),
            lines);
}
#endif  // _WIN32

TEST_F(IndexBuilderTest, ListsEndAtAnEmptyLineOrAtTheirLastLineFeed) {
  const std::string a = area("a", {{"A", "a"}}), b = area("b", {{"B", "b"}});
  const std::string c = area("c", {{"C", "c"}}), d = area("d", {{"D", "d"}});
  struct Case {
    const char* what;
    std::string directories, aliases, secured;
    std::vector<std::string> console;  // behind the banner
    std::string names, dirs;
  } cases[] = {
      {"empty lists", "", "", "", {"", "Done unsecure.", "", "", "Done.", ""}, "", ""},
      {"empty line in the Directory-File",
       a + "\n\n" + b + "\n", "", c + "\n",
       {"Processing #  1: " + a + kSep + "*.*", "Processing #  2: " + c + kSep + "*.* (Secured only)", "",
        "", "Done.", ""},
       "A;1;1 ;\r\nC;2;1S;\r\n", a + kSep + "\r\n" + c + kSep + "\r\n"},
      {"empty line in the Secure-Directory-File", "", "", c + "\r\n\r\n" + d + "\r\n",
       {"", "Done unsecure.", "Processing #  1: " + c + kSep + "*.* (Secured only)"},
       "C;1;1S;\r\n", c + kSep + "\r\n"},
      {"last lines without LF", a + "\n" + b, "M1 " + magic_ + "\nM2 /n", c + "\n" + d,
       {"Magic M1 in " + magic_ + ".",
        "Skipped line 2 of Alias-File " + alias_list() + ": the list ends before its line end.",
        "Skipped line 2 of Directory-File " + dirs_list() +
            ": the list ends before its line end.",
        "Skipped line 2 of Secure-Directory-File " + secure_list() +
            ": the list ends before its line end.",
        "Processing #  1: " + a + kSep + "*.*", "", "Done unsecure.",
        "Processing #  2: " + c + kSep + "*.* (Secured only)", "", "", "Done.", ""},
       "M1;" + magic_ + ";0; \r\nA;1;1 ;\r\nC;2;1S;\r\n", a + kSep + "\r\n" + c + kSep + "\r\n"},
      {"Ctrl-Z ends a list", a + "\n" + b + "\x1a\n", "", "",
       {"Skipped line 2 of Directory-File " + dirs_list() +
            ": the list ends before its line end.",
        "Processing #  1: " + a + kSep + "*.*", "", "Done unsecure.", "", "", "Done.", ""},
       "A;1;1 ;\r\n", a + kSep + "\r\n"},
      {"nothing lost at the end", a + "\n\x1a" + b + "\n", "M1 " + magic_ + "\n\r", "",
       {"Magic M1 in " + magic_ + ".", "Processing #  1: " + a + kSep + "*.*", "", "Done unsecure.", "", "",
        "Done.", ""},
       "M1;" + magic_ + ";0; \r\nA;1;1 ;\r\n", a + kSep + "\r\n"},
  };
  for (const Case& c : cases) {
    write_lists(c.directories, c.aliases, c.secured);
    BuildResult r = build();
    EXPECT_EQ(0, r.exit_code) << c.what;
    EXPECT_EQ(banner() + lf_lines(c.console), r.console) << c.what;
    EXPECT_EQ(c.names, r.names) << c.what;
    EXPECT_EQ(c.dirs, r.dirs) << c.what;
  }
}

// A run that fails keeps the previous index and its stamp, so requests go
// on being answered from it, and leaves no file of its own behind.
TEST_F(IndexBuilderTest, FailuresKeepThePreviousIndex) {
  const std::string a = area("a", {{"A", "a"}});
  const std::string usage = "Bad args.\n\nUsage: " + kBin + kSep + "kltidx2" +
                            kProgramSuffix +
                            " [--check | --if-changed] [--quiet] [Directory-file] [Alias-file] "
                            "[Secure-Directory-File]\n\n";
  const std::string missing = dir_.file("missing.lst");
  const std::string no_file = ": No such file or directory\n\n";
  struct Case {
    const char* what;
    std::vector<std::string> args;  // empty: the three lists
    std::string settings;           // FENWA.SET
    int exit_code;
    std::string console;  // behind the banner
  } cases[] = {
      {"two arguments", {dirs_list(), alias_list()}, "", 50, usage},
      {"four arguments", {dirs_list(), alias_list(), secure_list(), "x"}, "", 50, usage},
      {"--check with --if-changed",
       {"--check", "--if-changed", dirs_list(), alias_list(), secure_list()}, "", 50, usage},
      {"no Alias-File", {dirs_list(), missing, secure_list()}, "", 20,
       "*** FATAL ***: Could not open Alias-File: " + missing + no_file},
      {"no Directory-File", {missing, alias_list(), secure_list()}, "", 20,
       "Magic M in " + magic_ + ".\n*** FATAL ***: Could not open Directory-File: " + missing + no_file},
      {"no Secure-Directory-File", {dirs_list(), alias_list(), missing}, "", 20,
       "Magic M in " + magic_ + ".\n*** FATAL ***: Could not open Secure-Directory-File: " + missing +
           no_file},
      // Each bad list is named, by its own path.
      {"neither directory list", {missing + "1", alias_list(), missing + "3"}, "", 20,
       "Magic M in " + magic_ + ".\n*** FATAL ***: Could not open Directory-File: " + missing + "1" +
           no_file + "*** FATAL ***: Could not open Secure-Directory-File: " + missing + "3" +
           no_file},
      {"no list at all", {missing + "1", missing + "2", missing + "3"}, "", 20,
       "*** FATAL ***: Could not open Alias-File: " + missing + "2" + no_file +
           "*** FATAL ***: Could not open Directory-File: " + missing + "1" + no_file +
           "*** FATAL ***: Could not open Secure-Directory-File: " + missing + "3" + no_file},
#ifndef _WIN32  // a directory does not open as a file on Windows
      {"an Alias-File that cannot be read", {dirs_list(), work_, secure_list()}, "", 20,
       "*** FATAL ***: Could not read Alias-File: " + work_ + ": Is a directory\n\n"},
      {"a Directory-File that cannot be read", {work_, alias_list(), secure_list()}, "", 20,
       "Magic M in " + magic_ + ".\n*** FATAL ***: Could not read Directory-File: " + work_ +
           ": Is a directory\n\n"},
#endif
      {"bad settings", {}, "FileLists no\nBogus 1\n", 20,
       "*** FATAL ***: Could not use the settings: " + base_ +
           kSep + "FENWA.SET line 2: unknown keyword \"BOGUS\"\n\n"},
  };
  for (const Case& c : cases) {
    write_lists(a + "\n", "M " + magic_ + "\n", "");
    write_previous_index();
    write_file(settings_path(), c.settings.empty() ? "FileLists no\n" : c.settings);
    BuildResult r = build(c.args);
    EXPECT_EQ(c.exit_code, r.exit_code) << c.what;
    EXPECT_EQ(banner() + c.console, r.console) << c.what;
    expect_previous_index(r, c.what);
  }
}

TEST_F(IndexBuilderTest, StopsWhenAnIndexFileCannotBeMadeOrWritten) {
  write_lists(area("a", {{"A", "a"}}) + "\n", "M " + magic_ + "\n", "");
#ifndef _WIN32  // the message of a directory in the way is POSIX's
  // Directories in the place of the files: none can be renamed over.
  for (const std::string& blocked : {names_path(), dirs_path(), stamp_path()}) {
    write_previous_index();
    std::remove(blocked.c_str());
    ASSERT_TRUE(make_directory(blocked));
    BuildResult r = build();
    EXPECT_EQ(100, r.exit_code) << blocked;
    const std::string verb = blocked == stamp_path() ? "write" : "open";
    EXPECT_EQ(banner() + (blocked == stamp_path() ? "Magic M in " + magic_ + ".\nProcessing #  1: " +
                                                        dir_.file("a") + kSep + "*.*\n\nDone unsecure.\n"
                                                  : "") +
                  "*** FATAL ***: Could not " + verb + " an index-file: " + blocked +
                  ": Is a directory\n\n",
              r.console);
    rmdir(blocked.c_str());
    write_file(blocked, blocked == stamp_path() ? "2 1\r\n" : "old");
    r.names = read_index(names_path());
    r.dirs = read_index(dirs_path());
    expect_previous_index(r, blocked);
  }
#endif

  BuildResult r = build({}, dir_.file("nowhere"));
  EXPECT_EQ(100, r.exit_code);
  EXPECT_EQ(banner() + "*** FATAL ***: Could not open an index-file: " + dir_.file("nowhere") +
                kSep + "NAMES.KLT: No such file or directory\n\n",
            r.console);
}

#ifndef _WIN32  // a file-size limit through the shell: POSIX
// A file-size limit stands in for a full disk: whichever index file
// reaches it first, the run ends with 100 and the previous index stays.
TEST_F(IndexBuilderTest, AFullDiskKeepsThePreviousIndex) {
  const std::string many_files = area("many");
  for (int i = 0; i < 500; ++i)
    write_file(many_files + kSep + std::string(100, 'F') + std::to_string(i), "");
  std::string many_directories;
  for (int i = 0; i < 500; ++i) many_directories += "/nonexistent/" + std::string(100, 'D') + "\n";
  // Small index, long list: the all-files list fills the disk first.
  const std::string described = area("described");
  std::string files_bbs;
  for (int i = 0; i < 40; ++i) {
    write_file(described + kSep + "F" + std::to_string(i), "");
    files_bbs += "F" + std::to_string(i) + " first line\r\n";
    for (int line = 0; line < 19; ++line) files_bbs += "  " + std::string(40, 'd') + "\r\n";
  }
  write_file(described + kSep + "FILES.BBS", files_bbs);
  struct Case {
    std::string directories;
    std::string settings;
    std::string full;
  } cases[] = {
      {many_files + "\n", "FileLists no\n", names_path()},
      {many_directories, "FileLists no\n", dirs_path()},
      {described + "\n", "FileLists yes\n", base_ + kSep + "ALLFILES.TXT"},
  };
  for (const Case& c : cases) {
    write_lists(c.directories, "M /m\n", "");
    write_previous_index();
    write_file(settings_path(), c.settings);
    BuildResult r = build_with_file_size_limit(16384);
    EXPECT_EQ(100, r.exit_code) << c.full;
    EXPECT_NE(std::string::npos,
              r.console.find("*** FATAL ***: Could not write an index-file: " + c.full +
                             ": File too large\n\n"))
        << r.console;
    EXPECT_EQ(std::string::npos, r.console.find("Done.")) << r.console;
    expect_previous_index(r, c.full);
  }
}
#endif  // _WIN32

// The mailer sends a list by the path of its magic line, from a directory
// of its own: the path is absolute even when WQ is not.
TEST_F(IndexBuilderTest, ListsAreOfferedByAbsolutePaths) {
  write_lists(area("a", {{"A", "a"}}) + "\n", "", "");
  write_file(settings_path(), "AllFilesNames FILES\nNewFilesNames NEWFILES\n");
  BuildResult r = build({}, "../base");
  ASSERT_EQ(0, r.exit_code) << r.console;
  const std::string base = work_ + kSep + "../base" + kSep;
  EXPECT_EQ("FILES;" + base + "ALLFILES.TXT;0; \r\nNEWFILES;" + base +
                "NEWFILES.TXT;0; \r\nA;1;1 ;\r\n",
            r.names);
}

TEST_F(IndexBuilderTest, NeedsAUsableBaseDirectory) {
  write_lists(area("a", {{"A", "a"}}) + "\n", "", "");
  BuildResult r = build_without_wq();
  EXPECT_EQ(100, r.exit_code);
  EXPECT_EQ(banner() + "*** FATAL ***: WQ is not set; it must name the base directory\n\n",
            r.console);
  EXPECT_FALSE(file_exists(names_path()));
  EXPECT_FALSE(file_exists(dirs_path()));
  // An empty WQ is no WQ, not the root directory.
  ProcessLaunch empty_wq = kltidx2({});
  empty_wq.set_env("WQ", "");
  r = build(empty_wq);
  EXPECT_EQ(100, r.exit_code);
  EXPECT_EQ(banner() + "*** FATAL ***: WQ is not set; it must name the base directory\n\n",
            r.console);

  // The longest base directory whose index paths fit 79 characters is 69 long.
  if (dir_.path().size() + 3 > 69) GTEST_SKIP() << "scratch path too long";
  const std::size_t room = 69 - dir_.path().size() - 1;
  const std::string longest = dir_.path() + kSep + std::string(room, 'b');
  const std::string too_long = dir_.path() + kSep + std::string(room + 1, 'b');
  for (const std::string& d : {longest, too_long}) {
    make_directory(d);
    write_file(d + kSep + "NAMES.KLT", "old");
    write_file(d + kSep + "FENWA.SET", "FileLists no\n");
  }
  EXPECT_EQ(0, build({}, longest).exit_code);
  EXPECT_EQ("A;1;1 ;\r\n", read_file(longest + kSep + "NAMES.KLT"));
  r = build({}, too_long);
  EXPECT_EQ(100, r.exit_code);
  EXPECT_EQ(banner() +
                "*** FATAL ***: WQ is too long: the paths of the index files must fit 79 "
                "characters\n\n",
            r.console);
  EXPECT_EQ("old", read_file(too_long + kSep + "NAMES.KLT"));
  EXPECT_FALSE(file_exists(too_long + kSep + "DIRS.KLT"));
}

TEST_F(IndexBuilderTest, RefusesAliasLinesTheIndexCannotCarry) {
  const std::string target_105 = "/" + std::string(104, 't');
  write_lists("",
              "GOOD /m/good\n"
              "SEMI;X /m/x\n"
              "NOTARGET\n"
              "BLANKS   \n"
              "FORGE /m/x;2;1S\n"
              "TAB /m/\tx\n"
              "DEL\x7f /m/x\n"
              "DELTARGET /m/\x7fx\n"
              "LONG " + target_105 + "t\n"
              "EDGE " + target_105 + "\n"
              "DIGIT 2\n"
              "HUGE " + std::string(300, 'h') + "\n"
              "LAST /m/last\n",
              "");
  BuildResult r = build();
  ASSERT_EQ(0, r.exit_code) << r.console;
  EXPECT_EQ(banner() + lf_lines({
                           "Magic GOOD in /m/good.",
                           "Warning: " + alias_list() + ":1: /m/good does not exist",
                           "Refused magic name SEMI;X: the name holds a \";\".",
                           "Refused magic name NOTARGET: the line has no target.",
                           "Refused magic name BLANKS: the target is empty.",
                           "Refused magic name FORGE: the target holds a \";\".",
                           "Refused magic name TAB: the target holds a control character.",
                           "Refused magic name DEL\\x7F: the name holds a control character.",
                           "Refused magic name DELTARGET: the target holds a control character.",
                           "Refused magic name LONG: the target is longer than 105 characters.",
                           "Magic EDGE in " + target_105 + ".",
                           "Warning: " + alias_list() + ":10: " + target_105 + " does not exist",
                           // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): one line, split to fit
                           "Refused magic name DIGIT: the target begins with a digit and would "
                           "read as a directory number.",
                           "Refused magic name HUGE: the line is longer than 252 characters.",
                           "Magic LAST in /m/last.",
                           "Warning: " + alias_list() + ":13: /m/last does not exist",
                           "",
                           "Done unsecure.",
                           "",
                           "",
                           "Done.",
                           "",
                       }),
            r.console);
  EXPECT_EQ("GOOD;/m/good;0; \r\nEDGE;" + target_105 + ";0; \r\nLAST;/m/last;0; \r\n", r.names);
}

// A path longer than the directory index carries is refused whole: it
// keeps its number, and the directories behind keep theirs.
TEST_F(IndexBuilderTest, RefusesDirectoryLinesTheIndexCannotCarry) {
  const std::string a = area("a", {{"A", "a"}}), b = area("b", {{"B", "b"}});
  // The longest path that fits, its separator included: 125 characters.
  std::string deep = dir_.path();
  while (124 - deep.size() > 60) {
    deep += kSep + std::string(50, 'd');
    make_directory(deep);
  }
  deep += kSep + std::string(124 - deep.size() - 1, 'e');
  make_directory(deep);
  write_file(deep + kSep + "DEEP", "deep");
  ASSERT_EQ(124u, deep.size());
  const std::string long_line = deep + "x" + kSep + std::string(200, 'z');
  write_lists(a + "\n" + long_line + "\n" + deep + "\n" + deep + "x\n" + b + "\n", "",
              std::string("/s\0x\n", 5));
  BuildResult r = build();
  ASSERT_EQ(0, r.exit_code) << r.console;
  EXPECT_EQ(banner() + lf_lines({
                           "Processing #  1: " + a + kSep + "*.*",
                           "Refused directory #  2: " + long_line.substr(0, 125) +
                               "...: the path is longer than 125 characters.",
                           "Processing #  3: " + deep + kSep + "*.*",
                           "Refused directory #  4: " + deep + "x" + kSep +
                               ": the path is longer than 125 characters.",
                           "Processing #  5: " + b + kSep + "*.*",
                           "",
                           "Done unsecure.",
                           "Refused directory #  6: /s\\x00x" + kSep + ": the path holds a NUL byte.",
                           "",
                           "",
                           "Done.",
                           "",
                       }),
            r.console);
  EXPECT_EQ("A;1;1 ;\r\nDEEP;3;4 ;\r\nB;5;1 ;\r\n", r.names);
  EXPECT_EQ(a + kSep + "\r\n" + kNoDirectory + "\r\n" + deep + kSep + "\r\n" + kNoDirectory +
                "\r\n" + b + kSep + "\r\n" + kNoDirectory + "\r\n",
            r.dirs);

  ProcessorRun got = request("DEEP\r\nB\r\n");
  ASSERT_EQ(0, got.exit_code) << got.console;
  EXPECT_EQ("-" + got.packet_path + "\r\n+" + deep + kSep + "DEEP\r\n+" + b + kSep + "B\r\n",
            got.response_list);
}

// The lookup answers what the scan answers, byte for byte; one that is
// missing, of another build or damaged is never trusted, and each of the
// latter two is logged once a request could have used it.
TEST_F(IndexBuilderTest, RequestsAreAnsweredAlikeWithAndWithoutTheLookup) {
  const std::string a = area("a", {{"NODELIST.Z01", "1"}, {"nodelist.z02", "22"},
                                   {"NODELIST.A99", "3"}, {"FOO.ZIP", "4"}, {"ReadMe.TXT", "5"},
                                   {"README", "6"}, {"linux-6.1.tar.gz", "7"}});
  const std::string b = area("b", {{"FOO.ZIP", "44"}, {"NODELIST.Z03", "333"}, {"FOOD.ZIP", "8"},
                                   {"NODELIST", "9"}});
  write_lists(a + "\n" + b + "\n", "", "");
  ASSERT_EQ(0, build().exit_code);
  const std::string lookup = read_file(lookup_path());
  const std::vector<std::string> requests = {
      "NODELIST.Z??\r\n", "readme.txt\r\nREADME\r\n", "FOO.ZIP\r\n", "linux-6*\r\n",
      "NODELIST.*\r\nFOO*\r\n", "NOPE.ZIP\r\n", "*.ZIP\r\n", "?OO.ZIP\r\nFOO.ZIP\r\n"};
  // The answer without the packet's own name, which changes with each run.
  const auto answer = [this](const std::string& names, const std::string& expected_log) {
    ProcessorRun got = request(names);
    EXPECT_EQ(0, got.exit_code) << got.console;
    const bool logged = got.log.find("? LOOKUP.KLT") != std::string::npos;
    EXPECT_EQ(!expected_log.empty(), logged) << names << got.log;
    if (!expected_log.empty()) {
      EXPECT_NE(std::string::npos, got.log.find(expected_log)) << names << got.log;
    }
    const std::size_t first_line = got.response_list.find("\r\n");
    return got.response_list.substr(first_line == std::string::npos ? 0 : first_line) + "|" +
           got.packet.text;
  };
  std::vector<std::string> with_lookup;
  with_lookup.reserve(requests.size());
  for (const std::string& names : requests) with_lookup.push_back(answer(names, ""));
  EXPECT_NE(std::string::npos, with_lookup[0].find("NODELIST.Z01")) << with_lookup[0];
  EXPECT_NE(std::string::npos, with_lookup[0].find("NODELIST.Z03")) << with_lookup[0];

  std::remove(lookup_path().c_str());
  for (std::size_t i = 0; i < requests.size(); ++i)
    EXPECT_EQ(with_lookup[i], answer(requests[i], "")) << requests[i];

  // The lookup of the build before, one cut short, and one whose middle
  // entry, where every search begins, points off its line: each answered
  // by the scan, the same bytes.
  ASSERT_EQ(0, build().exit_code);
  const std::string current = read_file(lookup_path());
  ASSERT_NE(lookup, current);  // another generation
  std::string moved = current;
  const std::size_t middle = 32 + 8 * (((current.size() - 40) / 8) / 2);
  moved[middle] = static_cast<char>(moved[middle] + 1);
  const std::vector<std::pair<std::string, std::string>> spoiled = {
      {lookup, "? LOOKUP.KLT belongs to another build of the index: the name index is read whole"},
      {current.substr(0, current.size() - 1),
       "? LOOKUP.KLT is damaged: the name index is read whole"},
      {moved, "? LOOKUP.KLT does not agree with the name index: the name index is read whole"}};
  for (const auto& [bytes, message] : spoiled) {
    write_file(lookup_path(), bytes);
    for (std::size_t i = 0; i < requests.size(); ++i) {
      const bool scan_only = requests[i].find_first_of("*?") == 0;
      EXPECT_EQ(with_lookup[i], answer(requests[i], scan_only ? "" : message)) << requests[i];
    }
  }
}

TEST_F(IndexBuilderTest, NumbersStopAt32767) {
  const std::string a = area("a", {{"A", "a"}});
  std::string list;
  for (int i = 1; i < 32767; ++i) list += "/nonexistent/" + std::to_string(i) + "\n";
  list += a + "\n" + a + "\n";
  write_lists(list, "", "");
  BuildResult r = build();
  ASSERT_EQ(0, r.exit_code);
  EXPECT_NE(std::string::npos, r.console.find("Processing #32767: " + a + kSep + "*.*\n"));
  EXPECT_NE(std::string::npos,
            r.console.find("Refused directory #32768: " + a + kSep + ": more than 32767 directories.\n"));
  EXPECT_EQ("A;32767;1 ;\r\n", r.names);
  std::vector<std::string> dirs = split_crlf_lines(r.dirs);
  ASSERT_EQ(32768u, dirs.size());
  EXPECT_EQ(a + kSep, dirs[32766]);
  EXPECT_EQ(kNoDirectory, dirs[32767]);
}

// Names made to forge index lines lie in an open upload area next to a
// secured area.  None may become an entry the request processor would take
// for a file of the secured area, or for anything but itself.
TEST_F(IndexBuilderTest, HostileFileNamesNeverReachTheSecuredArea) {
  const std::string secured = area("secured", {{"SECRET.ZIP", "top secret"}});
  const std::string upload = area("upload", {{"HARMLESS.TXT", "ok"}});
  std::vector<std::string> hostile = {
      "X;2;1 ;",
      "SECRET.ZIP;2;10 ;",
      "X;3;1 ;",
      "a\nSECRET.ZIP;2;10 ;",
      "b\r\nSECRET.ZIP;2;10 ;",
      "c\rSECRET.ZIP",
      "tab\tname",
      "esc\x1b[2J",
      "del\x7f\x7f\x7fSECRET.ZIP",
      std::string(180, 'L') + "SECRET.ZIP;2;10 ;",
      std::string(255, 'M'),
  };
#ifdef _WIN32  // names with control characters cannot be made on Windows
  hostile.erase(std::remove_if(hostile.begin(), hostile.end(),
                               [](const std::string& name) {
                                 return std::any_of(name.begin(), name.end(),
                                                    [](char c) { return c > 0 && c < 0x20; });
                               }),
                hostile.end());
#endif
  for (const std::string& name : hostile) write_file(upload + kSep + name, "evil");
  write_lists(upload + "\n", "", secured + "\n");
  BuildResult r = build();
  ASSERT_EQ(0, r.exit_code) << r.console;

  for (const std::string& name : hostile)
    EXPECT_EQ(std::string::npos, r.names.find(name)) << name;
  std::size_t refused = 0;
  for (std::size_t at = 0; (at = r.console.find("\nRefused file ", at)) != std::string::npos; ++at)
    ++refused;
  EXPECT_EQ(hostile.size(), refused) << r.console;
  EXPECT_NE(std::string::npos,
            r.console.find("Refused file X;3;1 ; in " + upload + kSep +
                           ": the name holds a \";\".\n"));
  EXPECT_NE(std::string::npos,
            r.console.find("Refused file del\\x7F\\x7F\\x7FSECRET.ZIP in " + upload + kSep +
                           ": the name holds a control character.\n"));
#ifndef _WIN32
  EXPECT_NE(std::string::npos,
            r.console.find("Refused file tab\\x09name in " + upload + kSep +
                           ": the name holds a control character.\n"));
#endif
  EXPECT_NE(std::string::npos,
            r.console.find("Refused file " + std::string(255, 'M') + " in " + upload + kSep +
                           ": its index line would be longer than 199 bytes.\n"));

  // As the request processor reads it: the secured area holds its own file only.
  std::vector<std::string> lines = split_crlf_lines(r.names);
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ((std::vector<std::string>{"HARMLESS.TXT;1;2 ;", "SECRET.ZIP;2;10S;"}), lines);

  std::string requests = "*.*\r\nSECRET.ZIP\r\nX;2;1\r\nX;3;1\r\na\r\nb\r\nc\r\ntab\r\n";
  ProcessorRun got = request(requests);
  ASSERT_EQ(0, got.exit_code) << got.console;
  EXPECT_EQ("-" + got.packet_path + "\r\n+" + upload + kSep + "HARMLESS.TXT\r\n", got.response_list);
  EXPECT_EQ(std::string::npos, got.response_list.find(secured));

  got = request("SECRET.ZIP\r\n", "SECURE");
  EXPECT_EQ("-" + got.packet_path + "\r\n+" + secured + kSep + "SECRET.ZIP\r\n", got.response_list);
}

#ifndef _WIN32  // links, and file times set through utimes(): POSIX
// Links planted in the areas before indexing: one into a secured-only
// directory stays secured-only wherever it lies, one out of every listed
// directory (to the node's own FENWA.CNF, say) is refused unless the
// operator allows it, and a link to another open directory stays open.
TEST_F(IndexBuilderTest, LinksNeverOpenWhatTheListsDoNot) {
  const std::string config = base_ + kSep + "FENWA.CNF";
  write_file(config, "session passwords");
  const std::string pub = area("pub", {{"README.TXT", "hello"}});
  area("pub/sub", {{"INNER.TXT", "inner"}});
  const std::string nodelist = area("nodelist", {{"NODELIST.123", "nodes"}});
  const std::string sysop = area("sysop", {{"SECRET.ZIP", "top secret"}});
  area("sysop/sub", {{"DEEP.ZIP", "deeper"}});
  const std::string back_door = dir_.file("backdoor");
  ASSERT_EQ(0, symlink(sysop.c_str(), back_door.c_str()));
  const struct {
    std::string link, target;
  } links[] = {
      {pub + kSep + "SECRET.LNK", sysop + kSep + "SECRET.ZIP"},
      {pub + kSep + "DEEP.LNK", sysop + kSep + "sub/DEEP.ZIP"},
      {pub + kSep + "CONFIG.LNK", config},
      {pub + kSep + "INNER.LNK", pub + kSep + "sub/INNER.TXT"},
      {pub + kSep + "NODELIST.LNK", nodelist + kSep + "NODELIST.123"},
      {pub + kSep + "SELF.LNK", "README.TXT"},
      {nodelist + kSep + "TOSEC.LNK", "../sysop/SECRET.ZIP"},
      {pub + kSep + "CHAIN.LNK", nodelist + kSep + "TOSEC.LNK"},
      {sysop + kSep + "OUT.LNK", config},
  };
  for (const auto& l : links) ASSERT_EQ(0, symlink(l.target.c_str(), l.link.c_str())) << l.link;
  write_lists(pub + "\n" + nodelist + "\n" + back_door + "\n", "", sysop + "\n");

  BuildResult r = build();
  ASSERT_EQ(0, r.exit_code) << r.console;
  std::vector<std::string> lines = split_crlf_lines(r.names);
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ((std::vector<std::string>{"CHAIN.LNK;1;10S;", "DEEP.LNK;1;6S;",
                                      "NODELIST.123;2;5 ;", "NODELIST.LNK;1;5 ;",
                                      "README.TXT;1;5 ;", "SECRET.LNK;1;10S;", "SECRET.ZIP;3;10S;",
                                      "SECRET.ZIP;4;10S;", "SELF.LNK;1;5 ;", "TOSEC.LNK;2;10S;"}),
            lines);
  for (const std::string& line : {
           "Secured only: SECRET.LNK in " + pub + kSep + " leads into a secured-only directory.\n",
           "Secured only: TOSEC.LNK in " + nodelist + kSep + " leads into a secured-only directory.\n",
           "Processing #  3: " + back_door +
               "/*.*\nSecured only: directory #  3 lies in a secured-only directory.\n",
           "Refused file CONFIG.LNK in " + pub +
               "/: the link leads out of the listed directories.\n",
           "Refused file INNER.LNK in " + pub +
               "/: the link leads out of the listed directories.\n",
           "Refused file OUT.LNK in " + sysop +
               "/: the link leads out of the listed directories.\n",
       })
    EXPECT_NE(std::string::npos, r.console.find(line)) << line << r.console;

  // An ordinary session gets nothing that really lies in the secured
  // directory or outside the lists.
  ProcessorRun got = request("*.*\r\n");
  ASSERT_EQ(0, got.exit_code) << got.console;
  std::vector<std::string> sent = split_crlf_lines(got.response_list);
  ASSERT_EQ(5u, sent.size()) << got.response_list;
  for (std::size_t i = 1; i < sent.size(); ++i) {
    char* real = realpath(sent[i].substr(1).c_str(), nullptr);
    ASSERT_NE(nullptr, real) << sent[i];
    EXPECT_TRUE(std::string(real).rfind(pub + kSep, 0) == 0 ||
                std::string(real).rfind(nodelist + kSep, 0) == 0)
        << sent[i] << " is " << real;
    free(real);
  }

  // Allowed by the operator, links out of the lists are offered as the
  // directory they stand in offers its files.
  write_file(settings_path(), "FileLists no\nLinksOutOfAreas yes\n");
  r = build();
  ASSERT_EQ(0, r.exit_code) << r.console;
  lines = split_crlf_lines(r.names);
  for (const char* line :
       {"CONFIG.LNK;1;17 ;", "INNER.LNK;1;5 ;", "OUT.LNK;3;17S;", "OUT.LNK;4;17S;"})
    EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(), line)) << line;
  EXPECT_EQ(std::string::npos, r.console.find("Refused")) << r.console;
}

// Requests answered in a loop while kltidx2 renumbers the areas again and
// again (an open area added ahead of the others, and taken out again):
// each request is answered from one complete index, old or new.  Paired
// across two runs, a file line of one would name a directory of the other,
// the secured one among them.  The request processor checks the index
// stamp for that.
TEST_F(IndexBuilderTest, RequestsDuringRebuildsGetOneWholeIndex) {
  std::vector<std::pair<std::string, std::string>> many;
  many.reserve(300 + 1);
  for (int i = 0; i < 300; ++i) many.push_back({"FILE" + std::to_string(i) + ".ZIP", "z"});
  many.push_back({"PUB.TXT", "public"});
  const std::string pub = area("pub", many);
  const std::string added = area("added", {{"NEW.TXT", "new"}});
  const std::string sysop = area("sysop", {{"SECRET.TXT", "secret"}, {"PUB.TXT", "wrong"}});
  const std::string layouts[] = {pub + "\n", added + "\n" + pub + "\n"};
  write_lists(layouts[0], "", sysop + "\n");
  ASSERT_EQ(0, build().exit_code);

  std::atomic<bool> done(false);
  std::atomic<int> failed_builds(0);
  std::thread rebuilds([&] {
    for (int i = 1; i <= 100; ++i) {
      write_file(dirs_list(), layouts[i % 2]);
      if (build().exit_code != 0) ++failed_builds;
    }
    done = true;
  });
  const std::string requests = dir_.file("requests");
  make_directory(requests);
  int answered = 0;
  while (!done || answered < 20) {
    Request req;
    req.request_list = "*.TXT\r\nPUB.TXT\r\n";
    ProcessorRun got = run_request(kBin, base_, requests, req);
    ++answered;
    ASSERT_EQ(0, got.exit_code) << got.console;
    EXPECT_EQ(std::string::npos, got.response_list.find(sysop)) << got.response_list;
    EXPECT_NE(std::string::npos, got.response_list.find("+" + pub + kSep + "PUB.TXT\r\n"))
        << got.response_list;
    EXPECT_EQ(std::string::npos, got.packet.text.find("Not available")) << got.packet.text;
    if (HasFailure()) break;
  }
  rebuilds.join();
  EXPECT_EQ(0, failed_builds);
}

// 2001-02-03 04:05:06 UTC: long before any list's new days.
constexpr std::time_t kOldTime = 981173106;

void set_modified_time(const std::string& path, std::time_t time) {
  const struct timeval times[2] = {{time, 0}, {time, 0}};
  ASSERT_EQ(0, utimes(path.c_str(), times)) << path;
}

std::string utc_date(std::time_t time) {
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", std::gmtime(&time));
  return text;
}

// The lines of a list with the time of the run (its second line) taken
// out, after checking its form.
std::string without_run_time(const std::string& list) {
  static const std::regex run_time(
      "\r\n(Listed|(Files of the last [0-9]+ days?, newest first, listed)) "
      "[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}\r\n");
  std::smatch found;
  if (!std::regex_search(list, found, run_time)) return "no run time in:\n" + list;
  return found.prefix().str() + "\r\n" + found[1].str() + " <time>\r\n" + found.suffix().str();
}

// The lists of the open areas, from FILES.BBS files in the forms sysops
// write them, DIR.BBS headings, descriptions out to break a caller's
// terminal; a secured area, refused names and links into the secured area
// never show.  Then requested by their magic names through the processor.
TEST_F(IndexBuilderTest, WritesTheFileListsOfTheOpenAreas) {
  ConfigRecord config = sample_config("Ada Lovelace");
  config.OwnAddress = {2, 240, 1, 0};
  write_sample_config(base_, config);
  write_file(settings_path(), "# the lists with their defaults\n");
  const std::time_t now = std::time(nullptr);
  const std::time_t day = std::time_t{24} * 60 * 60;

  const std::string games = area("games", {{"GAME.ZIP", std::string(2048, 'g')},
                                           {"OLD.ARJ", "old"},
                                           {"readme.txt", "read me"},
                                           {"NODESC.ZIP", "n"}});
  write_file(games + kSep + "DIR.BBS", "Games and fun\r\nmore about them\r\n");
  write_file(games + kSep + "FILES.BBS",
             "-- Games area --------------------------------\r\n"
             "GAME.ZIP    A game with a description that is long enough to be wrapped\r\n"
             "            | Second line\r\n"
             "+Third line\r\n"
             "OLD.ARJ     [03] Old but good \x1b[2J\x1b]0;owned\x07 \x9f\xe0\xa8 \x7f!\r\n"
             "README.TXT  Read me first\r\n"
             "GONE.ZIP    A file that is not there\r\n"
             "\x1a");
  set_modified_time(games + kSep + "GAME.ZIP", now - 1 * day);
  set_modified_time(games + kSep + "OLD.ARJ", kOldTime);
  set_modified_time(games + kSep + "readme.txt", now - 3 * day);
  set_modified_time(games + kSep + "NODESC.ZIP", now - 20 * day);

  const std::string sysop = area("sysop", {{"SECRET.ZIP", "s"}});
  write_file(sysop + kSep + "FILES.BBS", "SECRET.ZIP  The sysop's own\r\n");
  const std::string utils = area("utils", {{"util.lzh", "u"}, {"bad;name", "b"}});
  // Read in any letter case, and never listed itself.
  write_file(utils + kSep + "files.bbs", "UTIL.LZH\tTabbed, LF ends\n  and more\n");
  ASSERT_EQ(0, symlink((sysop + kSep + "SECRET.ZIP").c_str(), (utils + kSep + "SECRET.LNK").c_str()));
  for (const char* name : {"util.lzh", "files.bbs", "SECRET.LNK"})
    set_modified_time(utils + kSep + name, now - 2 * day);
  const std::string empty = area("empty");
  const std::string own_list = area("magic", {{"own.lst", "the sysop's own list"}}) + kSep + "own.lst";
  write_lists(games + "\n" + empty + "\n" + utils + "\n", "ALLFILES " + own_list + "\n",
              sysop + "\n");

  BuildResult r = build();
  ASSERT_EQ(0, r.exit_code) << r.console;
  const std::string all_path = base_ + kSep + "ALLFILES.TXT", new_path = base_ + kSep + "NEWFILES.TXT";
  EXPECT_EQ(banner() +
                lf_lines({
                    "Magic ALLFILES in " + own_list + ".",
                    "Magic FILES in " + all_path + ".",
                    "Magic NEWFILES in " + new_path + ".",
                    "Processing #  1: " + games + kSep + "*.*",
                    "Processing #  2: " + empty + kSep + "*.*",
                    "Processing #  3: " + utils + kSep + "*.*",
                }),
            r.console.substr(0, r.console.find(utils + kSep + "*.*\n") + utils.size() + 5));
  // In the order of the directory search:
  EXPECT_NE(std::string::npos, r.console.find("\nSecured only: SECRET.LNK in " + utils +
                                              "/ leads into a secured-only directory.\n"));
  EXPECT_NE(std::string::npos, r.console.find("\nRefused file bad;name in " + utils +
                                              "/: the name holds a \";\".\n"));
  EXPECT_NE(std::string::npos,
            r.console.find("\nDone unsecure.\nListed 5 files in " + all_path + ", 3 of them in " +
                           new_path + ".\nProcessing #  4: " + sysop +
                           "/*.* (Secured only)\n\n\nDone.\n\n"))
      << r.console;
  EXPECT_EQ(0u, r.names.find("ALLFILES;" + own_list + ";0; \r\nFILES;" + all_path +
                             ";0; \r\nNEWFILES;" + new_path + ";0; \r\n"))
      << r.names;

  const std::string new_dates[] = {utc_date(now - 1 * day), utc_date(now - 2 * day),
                                    utc_date(now - 3 * day), utc_date(now - 20 * day)};
  const std::string game =
      "GAME.ZIP           2048 " + new_dates[0] +
      " A game with a description that is long\r\n"
      "                                   enough to be wrapped\r\n"
      "                                   Second line\r\n"
      "                                   Third line\r\n";
  const std::string readme = "readme.txt            7 " + new_dates[2] + " Read me first\r\n";
  const std::string util = "util.lzh              1 " + new_dates[1] +
                           " Tabbed, LF ends\r\n"
                           "                                   and more\r\n";
  EXPECT_EQ("All files of 2:240/1, Ada Lovelace\r\n"
            "Listed <time>\r\n"
            "\r\n"
            "Games and fun\r\n"
            "-------------\r\n" +
                game +
                "NODESC.ZIP            1 " + new_dates[3] + "\r\n"
                "OLD.ARJ               3 2001-02-03 [03] Old but good [2J]0;owned \x9f\xe0\xa8 !\r\n" +
                readme +
                "\r\n" + utils + kSep + "\r\n" + std::string(utils.size() + 1, '-') + "\r\n" +
                util +
                "\r\n"
                "5 files.\r\n",
            without_run_time(read_file(all_path)));
  EXPECT_EQ("New files of 2:240/1, Ada Lovelace\r\n"
            "Files of the last 14 days, newest first, listed <time>\r\n"
            "\r\n" +
                game + util + readme +
                "\r\n"
                "3 files.\r\n",
            without_run_time(read_file(new_path)));
  EXPECT_EQ((std::vector<std::string>{"ALLFILES.TXT", "DIRS.KLT", "FENWA.CNF", "FENWA.SET",
                                      "LOOKUP.KLT", "NAMES.KLT", "NEWFILES.TXT", "SOURCES.KLT",
                                      "STAMP.KLT"}),
            directory_entries(base_));

  ProcessorRun got = request("FILES\r\nNEWFILES\r\nALLFILES\r\n");
  ASSERT_EQ(0, got.exit_code) << got.console;
  std::vector<std::string> sent = split_crlf_lines(got.response_list);
  ASSERT_EQ(4u, sent.size()) << got.response_list;
  EXPECT_EQ((std::vector<std::string>{"+" + own_list, "+" + all_path, "+" + new_path}),
            std::vector<std::string>(sent.begin() + 1, sent.end()));

  // A run that fails keeps the lists with the index they belong to.
  const std::string all_before = read_file(all_path), new_before = read_file(new_path);
  const std::vector<std::string> entries_before = directory_entries(base_);
  r = build({dirs_list(), alias_list(), dir_.file("missing.lst")});
  EXPECT_EQ(20, r.exit_code);
  EXPECT_EQ(all_before, read_file(all_path));
  EXPECT_EQ(new_before, read_file(new_path));
  EXPECT_EQ(entries_before, directory_entries(base_));
}

// The operator renames the lists, changes the new days, or turns the lists
// off: then the index holds no magic line of its own.
TEST_F(IndexBuilderTest, SettingsNameTheListsAndTheirDays) {
  const std::time_t now = std::time(nullptr);
  const std::string pub = area("pub", {{"A.ZIP", "a"}, {"B.ZIP", "b"}});
  set_modified_time(pub + kSep + "A.ZIP", now - std::time_t{10} * 24 * 60 * 60);
  set_modified_time(pub + kSep + "B.ZIP", now - std::time_t{20} * 24 * 60 * 60);
  write_lists(pub + "\n", "", "");
  const std::string all = base_ + kSep + "ALLFILES.TXT", recent = base_ + kSep + "NEWFILES.TXT";
  struct Case {
    std::string settings;
    std::string magic_lines;
    std::string days_line;  // "" when there are no lists
    int new_files;
  } cases[] = {
      {"", "FILES;" + all + ";0; \r\nALLFILES;" + all + ";0; \r\nNEWFILES;" + recent + ";0; \r\n",
       "Files of the last 14 days", 1},
      {"AllFilesNames LIST\nNewFilesNames new recent\nNewFilesDays 30\n",
       "LIST;" + all + ";0; \r\nNEW;" + recent + ";0; \r\nRECENT;" + recent + ";0; \r\n",
       "Files of the last 30 days", 2},
      {"AllFilesNames FILES FILES\nNewFilesNames files\nNewFilesDays 1\n",
       "FILES;" + all + ";0; \r\n", "Files of the last 1 day,", 0},
      {"AllFilesNames\nNewFilesNames\n", "", "Files of the last 14 days", 1},
      {"FileLists no\n", "", "", 0},
  };
  for (const Case& c : cases) {
    for (const std::string& list : {all, recent}) std::remove(list.c_str());
    SCOPED_TRACE(c.settings);
    write_file(settings_path(), c.settings);
    BuildResult r = build();
    ASSERT_EQ(0, r.exit_code) << r.console;
    EXPECT_EQ(c.magic_lines + "A.ZIP;1;1 ;\r\nB.ZIP;1;1 ;\r\n" == r.names ||
                  c.magic_lines + "B.ZIP;1;1 ;\r\nA.ZIP;1;1 ;\r\n" == r.names,
              true)
        << c.settings << r.names;
    if (c.days_line.empty()) {
      EXPECT_FALSE(file_exists(all)) << c.settings;
      EXPECT_FALSE(file_exists(recent)) << c.settings;
      continue;
    }
    const std::string listed = read_file(recent);
    EXPECT_NE(std::string::npos, listed.find("\r\n" + c.days_line)) << listed;
    EXPECT_NE(std::string::npos, listed.find(format("\r\n%d file", c.new_files))) << listed;
  }
}

// Names that ask a password stay out of the public lists: a caller who
// reads them there could guess at them.
TEST_F(IndexBuilderTest, ProtectedFilesStayOutOfTheLists) {
  const std::string pub = area("pub", {{"OPEN.ZIP", "o"}, {"members.lst", "m"}});
  const std::string club = area("club", {{"CLUB.ZIP", "c"}});
  write_lists(pub + "\n" + club + "\n", "", "");
  write_file(settings_path(), "Password Sesam File MEMBERS.LST\nPassword Sesam Area " + club + "\n");
  BuildResult r = build();
  ASSERT_EQ(0, r.exit_code) << r.console;
  for (const char* list : {"ALLFILES.TXT", "NEWFILES.TXT"}) {
    const std::string listed = read_file(base_ + kSep + list);
    EXPECT_NE(std::string::npos, listed.find("\r\nOPEN.ZIP ")) << list << listed;
    EXPECT_EQ(std::string::npos, listed.find("members.lst")) << list << listed;
    EXPECT_EQ(std::string::npos, listed.find("CLUB.ZIP")) << list << listed;
    EXPECT_NE(std::string::npos, listed.find("\r\n1 file.\r\n")) << list << listed;
  }
  // They are in the index all the same, for callers who know the word.
  EXPECT_NE(std::string::npos, r.names.find("members.lst;1;1 ;\r\n"));
  EXPECT_NE(std::string::npos, r.names.find("CLUB.ZIP;2;1 ;\r\n"));
}

// The catalogue of the open areas: one line per listed file with both
// sums, and the same files on a page; text from file names and FILES.BBS
// reaches neither as a field, a line or markup of its own.  Secured-only,
// protected and refused files stay out, as they do from the lists.
TEST_F(IndexBuilderTest, WritesTheCatalogueOfTheListedFiles) {
  write_file(settings_path(), "Catalogue yes\nPassword Sesam File CLUB.ZIP\n");
  const std::string pub = area("pub", {{"A.ZIP", "abc"},
                                       {"<b>&x.txt", ""},
                                       {"CLUB.ZIP", "c"},
                                       {"bad;name", "b"}});
  write_file(pub + kSep + "FILES.BBS",
             "A.ZIP  <script>alert(1)</script> \\ back\x1b[2J\x07 \x9f\r\n"
             "       | second\tline\r\n");
  const std::string sec = area("sec", {{"S.ZIP", "s"}});
  for (const char* name : {"A.ZIP", "<b>&x.txt", "CLUB.ZIP"})
    set_modified_time(pub + kSep + name, kOldTime);
  write_lists(pub + "\n", "", sec + "\n");

  BuildResult r = build();
  ASSERT_EQ(0, r.exit_code) << r.console;
  const std::string tsv = base_ + kSep + "CATALOG.TSV", html = base_ + kSep + "CATALOG.HTM";
  EXPECT_NE(std::string::npos,
            r.console.find("\nCatalogued 2 files in " + tsv + ": 2 summed, 0 sums kept.\n"))
      << r.console;
  const std::string area_field = pub + kSep;
  const auto changed = [&](const std::string& name) {
    return std::to_string(platform::status_change_time(pub + kSep + name));
  };
  const std::string a_line =
      "A.ZIP\t" + area_field + "\t3\t981173106\t" + changed("A.ZIP") +
      "\t352441C2\tba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"
      "\t<script>alert(1)</script> \\\\ back\\x1B[2J\\x07 \x9f\\nsecond\\tline\n";
  const std::string x_line =
      "<b>&x.txt\t" + area_field + "\t0\t981173106\t" + changed("<b>&x.txt") +
      "\t00000000\te3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855\t\n";
  EXPECT_EQ("# FENWA catalogue 1: name area size time changed crc32 sha256 description\n" +
                x_line + a_line + "#end 2\n",
            read_file(tsv));

  const std::string page = read_file(html);
  EXPECT_EQ(0u, page.find("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                          "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src "
                          "'none'; style-src 'unsafe-inline'; base-uri 'none'; form-action "
                          "'none'\">\n"))
      << page;
  EXPECT_NE(std::string::npos,
            page.find("<h1>Files of this node</h1>\n<p>Listed "))
      << page;
  EXPECT_NE(
      std::string::npos,
      page.find(
          "<h2>" + area_field +
          "</h2>\n<table>\n<tr><th>Name</th><th>Size</th><th>Date</th><th>CRC-32</th>"
          "<th>SHA-256</th><th>Description</th></tr>\n"
          "<tr><td>&lt;b&gt;&amp;x.txt</td><td class=\"n\">0</td><td>2001-02-03</td>"
          "<td><code>00000000</code></td><td><code>e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b"
          "934ca495991b7852b855</code></td><td></td></tr>\n"
          "<tr><td>A.ZIP</td><td class=\"n\">3</td><td>2001-02-03</td><td><code>352441C2</code>"
          "</td><td><code>ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad</code>"
          "</td><td>&lt;script&gt;alert(1)&lt;/script&gt; \\ back[2J &#159;<br>second line"
          "</td></tr>\n</table>\n<p>2 files.</p>\n</body>\n</html>\n"))
      << page;
  const std::string lines = read_file(tsv);
  for (const std::string* text : {&page, &lines}) {
    EXPECT_EQ(std::string::npos, text->find("S.ZIP"));
    EXPECT_EQ(std::string::npos, text->find("CLUB.ZIP"));
    EXPECT_EQ(std::string::npos, text->find("bad;name"));
    EXPECT_EQ(std::string::npos, text->find('\x1b'));
  }

  // Without the lists there is nothing to catalogue, and the operator is told.
  write_file(settings_path(), "Catalogue yes\nFileLists no\n");
  std::remove(tsv.c_str());
  std::remove(html.c_str());
  r = build();
  ASSERT_EQ(0, r.exit_code) << r.console;
  EXPECT_NE(std::string::npos,
            r.console.find("Warning: " + settings_path() +
                           ": Catalogue yes writes no catalogue while FileLists is no: the "
                           "catalogue lists the files of the lists\n"))
      << r.console;
  EXPECT_FALSE(file_exists(tsv));
  EXPECT_FALSE(file_exists(html));
}

// A file that is still the one summed (same path, size, modification and
// status change time) is not read again: the sums of the previous
// catalogue are copied.  Shown by sums planted there, which no reading of
// the file could give.  A file that changed, and every file after a
// damaged catalogue, is summed again.
TEST_F(IndexBuilderTest, KeepsTheSumsOfFilesThatDidNotChange) {
  write_file(settings_path(), "Catalogue yes\n");
  const std::string pub = area("pub", {{"A.ZIP", "abc"}, {"B.ZIP", "b"}});
  write_lists(pub + "\n", "", "");
  const std::string tsv = base_ + kSep + "CATALOG.TSV";
  BuildResult r = build();
  ASSERT_EQ(0, r.exit_code) << r.console;
  const std::string first = read_file(tsv);
  const std::string real_crc = "\t352441C2\t", planted_crc = "\t01234567\t";
  ASSERT_NE(std::string::npos, first.find(real_crc)) << first;
  std::string planted = first;
  planted.replace(planted.find(real_crc), real_crc.size(), planted_crc);
  write_file(tsv, planted);

  r = build();
  ASSERT_EQ(0, r.exit_code) << r.console;
  EXPECT_NE(std::string::npos, r.console.find(": 0 summed, 2 sums kept.\n")) << r.console;
  EXPECT_EQ(planted, read_file(tsv));

  // Written again with the same bytes, size and time: its status change
  // time tells.
  write_file(pub + kSep + "A.ZIP", "abc");
  r = build();
  ASSERT_EQ(0, r.exit_code) << r.console;
  EXPECT_NE(std::string::npos, r.console.find(": 1 summed, 1 sums kept.\n")) << r.console;
  EXPECT_EQ(std::string::npos, read_file(tsv).find(planted_crc));
  EXPECT_NE(std::string::npos, read_file(tsv).find(real_crc));

  // A damaged catalogue is not trusted at all.
  const std::string sound = read_file(tsv);
  planted = sound;
  planted.replace(planted.find(real_crc), real_crc.size(), planted_crc);
  write_file(tsv, planted.substr(0, planted.size() - 1));
  r = build();
  ASSERT_EQ(0, r.exit_code) << r.console;
  EXPECT_NE(std::string::npos,
            r.console.find("Warning: " + tsv +
                           ": its sums are not used: it was not written whole; every file is "
                           "summed again\n"))
      << r.console;
  EXPECT_NE(std::string::npos, r.console.find(": 2 summed, 0 sums kept.\n")) << r.console;
  EXPECT_EQ(sound, read_file(tsv));

  // A run that fails keeps the catalogue with the index it belongs to.
  const std::string page = read_file(base_ + kSep + "CATALOG.HTM");
  const std::vector<std::string> entries = directory_entries(base_);
  r = build({dirs_list(), alias_list(), dir_.file("missing.lst")});
  EXPECT_EQ(20, r.exit_code);
  EXPECT_EQ(sound, read_file(tsv));
  EXPECT_EQ(page, read_file(base_ + kSep + "CATALOG.HTM"));
  EXPECT_EQ(entries, directory_entries(base_));
}

// A file that cannot be read is named and listed without sums; the build
// goes on.
TEST_F(IndexBuilderTest, AFileThatCannotBeReadIsListedWithoutSums) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
  write_file(settings_path(), "Catalogue yes\n");
  const std::string pub = area("pub", {{"A.ZIP", "abc"}});
  write_lists(pub + "\n", "", "");
  ASSERT_EQ(0, chmod((pub + kSep + "A.ZIP").c_str(), 0));
  BuildResult r = build();
  ASSERT_EQ(0, r.exit_code) << r.console;
  EXPECT_NE(std::string::npos, r.console.find("Warning: " + pub + kSep +
                                              "A.ZIP: is listed without sums: Permission denied\n"))
      << r.console;
  EXPECT_NE(std::string::npos, read_file(base_ + kSep + "CATALOG.TSV").find("\t0\t-\t-\t\n"));
}

// What a local user may plant in an open area is never read as a
// description file: a link (to the settings with their passwords, which
// the lists would publish), a FIFO (which would stall the run for good) or
// a link to an endless device.  A FIFO in the place of the stamp does not
// stall the run either.
TEST_F(IndexBuilderTest, PlantedDescriptionFilesAreNotRead) {
  write_file(settings_path(), "Password Sesam File CLUB.ZIP\nFileLists yes\n");
  const std::string linked = area("linked", {{"ONE.ZIP", "1"}});
  const std::string fifos = area("fifos", {{"TWO.ZIP", "2"}});
  const std::string endless = area("endless", {{"THREE.ZIP", "3"}});
  const std::string own = area("own", {{"FOUR.ZIP", "4"}});
  write_file(own + kSep + "FILES.BBS", "FOUR.ZIP  Described in a file of the area itself\r\n");
  write_file(own + kSep + "DIR.BBS", "The area's own heading\r\n");
  for (const char* name : {"FILES.BBS", "DIR.BBS"}) {
    ASSERT_EQ(0, symlink(settings_path().c_str(), (linked + kSep + name).c_str()));
    ASSERT_EQ(0, mkfifo((fifos + kSep + name).c_str(), 0644));
    ASSERT_EQ(0, symlink("/dev/zero", (endless + kSep + name).c_str()));
  }
  ASSERT_EQ(0, mkfifo(stamp_path().c_str(), 0644));
  write_lists(linked + "\n" + fifos + "\n" + endless + "\n" + own + "\n", "", "");

  FifoGuard files_guard(fifos + kSep + "FILES.BBS", 10000),
      dir_guard(fifos + kSep + "DIR.BBS", 10000), stamp_guard(stamp_path(), 10000);
  // A run stalled for good on /dev/zero ends here instead of never.
  ProcessLaunch launch = kltidx2({});
  launch.set_env("WQ", base_);
  launch.args.insert(launch.args.begin(), {"60", launch.program});
  launch.program = "/usr/bin/timeout";
  BuildResult r = build(launch);
  EXPECT_FALSE(files_guard.had_to_unblock() || dir_guard.had_to_unblock() ||
               stamp_guard.had_to_unblock())
      << "a FIFO was waited for";
  ASSERT_EQ(0, r.exit_code) << r.console;
  EXPECT_EQ("2 4\r\n", read_file(stamp_path()));
  const std::string all = read_file(base_ + kSep + "ALLFILES.TXT");
  EXPECT_EQ(std::string::npos, all.find("Sesam")) << all;
  for (const std::string& heading : {linked, fifos, endless})
    EXPECT_NE(std::string::npos, all.find("\r\n" + heading + kSep + "\r\n")) << heading << all;
  EXPECT_NE(std::string::npos, all.find("The area's own heading")) << all;
  EXPECT_NE(std::string::npos, all.find("Described in a file of the area itself")) << all;
  EXPECT_EQ((std::vector<std::string>{"ALLFILES.TXT", "DIRS.KLT", "FENWA.SET", "LOOKUP.KLT",
                                      "NAMES.KLT", "NEWFILES.TXT", "SOURCES.KLT", "STAMP.KLT"}),
            directory_entries(base_));
}
#endif  // _WIN32

#ifndef _WIN32  // relative paths, sparse files and file times: POSIX
std::vector<std::string> warning_lines(const std::string& console) {
  std::vector<std::string> lines;
  std::size_t start = 0, end;
  while ((end = console.find('\n', start)) != std::string::npos) {
    const std::string line = console.substr(start, end - start);
    if (line.rfind("Warning: ", 0) == 0) lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// The base directory as the programs see it: every file and its bytes.
std::map<std::string, std::string> base_files(const std::string& base) {
  std::map<std::string, std::string> files;
  for (const std::string& name : directory_entries(base))
    files[name] = read_file(base + kSep + name);
  return files;
}

// Every mistake of the operator is named by its file and line, and the
// build goes on as before; --check says the same without writing, and
// exits 1 until all is mended.
TEST_F(IndexBuilderTest, WarnsOfWhatTheOperatorWrote) {
  const std::string pub = area("pub", {{"OPEN.ZIP", "o"}, {"members.lst", "m"}});
  // A description file too big to read whole: a sparse 4 GB one.
  const std::string files_bbs = pub + kSep + "FILES.BBS";
  write_file(files_bbs, "OPEN.ZIP  An open file\r\n");
  ASSERT_EQ(0, truncate(files_bbs.c_str(), 4ll << 30));
  const std::string nodelists = area("nodelist", {{"README", "r"}});
  const std::string missing = dir_.file("fles");
  const std::string inner = area("inner", {{"INNER.ZIP", "i"}});
  write_lists(pub + "\n" + missing + "\n" + magic_ + "\nrelative/area\n" + inner + "\n",
              "NODES " + nodelists + kSep + "NODELIST.Z??\n"
              "GOOD " + magic_ + "\n"
              "GONE " + dir_.file("gone.txt") + "\n"
              "NEWEST " + pub + kSep + "*.ZIP\n"
              "AREA " + pub + "\n",
              "");
  write_file(settings_path(),
             "FileLists yes   # the lists, as by default\n"
             "Password a Area " + missing + "\n"
             "Password b File NOSUCH.ZIP\n"
             "Password c File MEMBERS.LST\n"
             "Password d Magic NOWHERE\n"
             "Password e Magic FILES\n"
             "Password f Area " + inner + "/./\n");
  const std::vector<std::string> warnings = {
      "Warning: " + alias_list() + ":1: " + nodelists + "/NODELIST.Z?? selects no file now",
      "Warning: " + alias_list() + ":3: " + dir_.file("gone.txt") + " does not exist",
      "Warning: " + alias_list() + ":5: " + pub + " is no file",
      "Warning: " + files_bbs + ": larger than 16 MB: only its first 16 MB are read",
      "Warning: " + dirs_list() + ":2: " + missing + "/ does not exist",
      "Warning: " + dirs_list() + ":3: " + magic_ + "/ is no directory",
      "Warning: " + dirs_list() + ":4: relative/area/ is a relative path: the request processor "
          "looks for it relative to its own working directory",
      "Warning: " + settings_path() + ":3: this Password protects nothing: File NOSUCH.ZIP "
          "names no file of the index",
      "Warning: " + settings_path() + ":5: this Password protects nothing: Magic NOWHERE "
          "names no magic name of the index",
  };

  const std::map<std::string, std::string> before = base_files(base_);
  BuildResult r = build({"--check", dirs_list(), alias_list(), secure_list()});
  EXPECT_EQ(1, r.exit_code);
  EXPECT_EQ(lf_lines(warnings) + "9 problems found.\n", r.console);
  EXPECT_EQ(before, base_files(base_)) << "--check writes nothing";

  r = build();
  EXPECT_EQ(0, r.exit_code) << r.console;
  EXPECT_EQ(warnings, warning_lines(r.console));
  EXPECT_NE(std::string::npos, r.names.find("OPEN.ZIP;1;1 ;\r\n")) << r.names;
  // The first 16 MB of the description file are read.
  EXPECT_NE(std::string::npos, read_file(base_ + kSep + "ALLFILES.TXT").find(" An open file\r\n"));

  // --quiet: the warnings alone.
  r = build({"--quiet", dirs_list(), alias_list(), secure_list()});
  EXPECT_EQ(0, r.exit_code);
  EXPECT_EQ(lf_lines(warnings), r.console);

  // Mended, all is quiet; a bad FENWA.SET is a problem of its own.
  ASSERT_EQ(0, truncate(files_bbs.c_str(), 100));
  write_file(nodelists + kSep + "NODELIST.Z42", "n");
  write_lists(pub + "\n", "NODES " + nodelists + kSep + "NODELIST.Z??\nGOOD " + magic_ + "\n", "");
  write_file(settings_path(), "Password c File members.lst\nPassword e Magic FILES\n");
  r = build({"--check", dirs_list(), alias_list(), secure_list()});
  EXPECT_EQ(0, r.exit_code);
  EXPECT_EQ("No problems found.\n", r.console);
  write_file(settings_path(), "FileLists yes\nPasword c File open.zip\n");
  r = build({"--check", dirs_list(), alias_list(), secure_list()});
  EXPECT_EQ(1, r.exit_code);
  EXPECT_EQ("*** FATAL ***: Could not use the settings: " + settings_path() +
                " line 2: unknown keyword \"PASWORD\"\n\n1 problem found.\n",
            r.console);

  // A Reply line's template is read as the processor reads it: a fault
  // names the settings line and the template's own file and line.
  write_file(base_ + kSep + "de.txt", "charset = CP437\nsubject = Ihr {request}\n");
  write_file(settings_path(), "Reply * missing.txt\nReply 2:*/* de.txt\n");
  r = build({"--check", dirs_list(), alias_list(), secure_list()});
  EXPECT_EQ(1, r.exit_code);
  EXPECT_EQ("Warning: " + settings_path() + ":1: Reply template " + base_ + kSep +
                "missing.txt: cannot be read\n"
                "Warning: " + settings_path() + ":2: Reply template " + base_ + kSep +
                "de.txt line 2: unknown placeholder {request}\n2 problems found.\n",
            r.console);
}

// --check is the build without the writing: every file the build would
// refuse is named, as the build names it, and counted.
TEST_F(IndexBuilderTest, CheckNamesEveryFileTheBuildRefuses) {
  write_file(dir_.file("outside.txt"), "not in any area");
  const std::string pub = area("pub", {{"OPEN.ZIP", "o"}, {"A;B.ZIP", "s"},
                                       {std::string(255, 'M'), "l"}});
  ASSERT_EQ(0, symlink(dir_.file("outside.txt").c_str(), (pub + kSep + "OUT.TXT").c_str()));
  write_lists(pub + "\n", "", "");
  const std::vector<std::string> refused = {
      "Refused file A;B.ZIP in " + pub + kSep + ": the name holds a \";\".",
      "Refused file " + std::string(255, 'M') + " in " + pub + kSep +
          ": its index line would be longer than 199 bytes.",
      "Refused file OUT.TXT in " + pub + kSep + ": the link leads out of the listed directories.",
  };
  BuildResult checked = build({"--check", dirs_list(), alias_list(), secure_list()});
  EXPECT_EQ(1, checked.exit_code);
  BuildResult built = build({"--quiet", dirs_list(), alias_list(), secure_list()});
  EXPECT_EQ(0, built.exit_code);
  EXPECT_EQ(built.console + "3 problems found.\n", checked.console);
  for (const std::string& line : refused)
    EXPECT_NE(std::string::npos, checked.console.find(line + "\n")) << checked.console;
  EXPECT_EQ("OPEN.ZIP;1;1 ;\r\n", built.names);
}

#ifndef _WIN32  // dot-directories and links: POSIX
// A line with depth= makes each subdirectory it reaches an area of its
// own, in byte order, the secured list's ones secured; masks leave out
// files and whole subtrees; a subdirectory with a line of its own stays
// that line's; links to directories are followed only when the operator
// lets links lead anywhere, and never round a loop.
TEST_F(IndexBuilderTest, ListLinesReachSubdirectoriesAndLeaveOutMasks) {
  const std::string pub = area("pub", {{"A.ZIP", "a"}, {"OLD.TMP", "t"}});
  area("pub/.git", {{"HIDDEN.ZIP", "h"}});
  area("pub/b", {{"B.ZIP", "bb"}, {"FILES.BBS", "B.ZIP  the b file\n"}});
  area("pub/b/deep", {{"DEEP.ZIP", "ddd"}, {"deep.tmp", "t"}});
  area("pub/b/deep/deeper", {{"TOO.ZIP", "x"}});
  area("pub/incoming", {{"UP.ZIP", "u"}});
  area("pub/a", {{"A2.ZIP", "aa"}});
  const std::string priv = area("pub/private", {{"SECRET.ZIP", "sss"}});
  const std::string sec = area("sec", {{"S.ZIP", "s"}});
  area("sec/inner", {{"I.ZIP", "i"}});
  const std::string elsewhere = area("elsewhere", {{"E.ZIP", "e"}});
  ASSERT_EQ(0, symlink(elsewhere.c_str(), (pub + "/link").c_str()));
  ASSERT_EQ(0, symlink(pub.c_str(), (pub + "/b/loop").c_str()));
  ASSERT_EQ(0, symlink(elsewhere.c_str(), (elsewhere + "/self").c_str()));
  // The loop leads back to a listed directory: never walked again.
  write_lists(pub + "\tdepth=2 exclude=*.tmp,incoming\n", "",
              sec + "\tdepth=1\n" + priv + "\n");

  BuildResult r = build();
  ASSERT_EQ(0, r.exit_code) << r.console;
  EXPECT_EQ(banner() + lf_lines({
                           "Skipped " + pub + "/link/: it is a link, followed only with "
                           "LinksOutOfAreas yes.",
                           "Processing #  1: " + pub + "/*.*",
                           "Processing #  2: " + pub + "/a/*.*",
                           "Processing #  3: " + pub + "/b/*.*",
                           "Processing #  4: " + pub + "/b/deep/*.*",
                           "",
                           "Done unsecure.",
                           "Processing #  5: " + sec + "/*.* (Secured only)",
                           "Processing #  6: " + sec + "/inner/*.* (Secured only)",
                           "Processing #  7: " + priv + "/*.* (Secured only)",
                           "",
                           "",
                           "Done.",
                           "",
                       }),
            r.console);
  EXPECT_EQ("A.ZIP;1;1 ;\r\nA2.ZIP;2;2 ;\r\nB.ZIP;3;2 ;\r\nDEEP.ZIP;4;3 ;\r\nS.ZIP;5;1S;\r\n"
            "I.ZIP;6;1S;\r\nSECRET.ZIP;7;3S;\r\n",
            r.names);
  EXPECT_EQ(lf_lines({pub + "/\r", pub + "/a/\r", pub + "/b/\r", pub + "/b/deep/\r", sec + "/\r",
                      sec + "/inner/\r", priv + "/\r"}),
            r.dirs);
  EXPECT_EQ("2 4\r\n", read_file(stamp_path()));

  // An ordinary caller gets the open subdirectories' files and nothing of
  // the secured ones, nor what the masks left out.
  ProcessorRun got = request("*.ZIP\r\n");
  ASSERT_EQ(0, got.exit_code) << got.console;
  EXPECT_EQ("-" + got.packet_path + "\r\n+" + pub + "/A.ZIP\r\n+" + pub + "/a/A2.ZIP\r\n+" + pub +
                "/b/B.ZIP\r\n+" + pub + "/b/deep/DEEP.ZIP\r\n",
            got.response_list);

  // Links may lead anywhere: the one out of the areas is followed, the one
  // back to a listed directory is not, so nothing is walked twice.
  write_file(settings_path(), "FileLists no\nLinksOutOfAreas yes\n");
  r = build({"--quiet", dirs_list(), alias_list(), secure_list()});
  ASSERT_EQ(0, r.exit_code) << r.console;
  EXPECT_EQ("", r.console);
  EXPECT_EQ(lf_lines({pub + "/\r", pub + "/a/\r", pub + "/b/\r", pub + "/b/deep/\r",
                      pub + "/link/\r", sec + "/\r", sec + "/inner/\r", priv + "/\r"}),
            r.dirs);
  EXPECT_NE(std::string::npos, r.names.find("E.ZIP;5;1 ;\r\n")) << r.names;
}

// What a tosser's hook runs when a file arrives: --if-changed sees a file
// tossed into a subdirectory a line reaches, and a new subdirectory, and
// the next request finds them.
TEST_F(IndexBuilderTest, IfChangedSeesWhatArrivesBelowAListedDirectory) {
  const std::string pub = area("pub", {{"A.ZIP", "a"}});
  const std::string echo = area("pub/nodediff", {{"NODEDIFF.A01", "1"}});
  write_lists(pub + "\tdepth=2\n", "", "");
  const std::vector<std::string> if_changed = {"--if-changed", "--quiet", dirs_list(),
                                               alias_list(), secure_list()};
  // Read long before the run, so that only a real change builds again.
  auto age = [](const std::vector<std::string>& paths) {
    for (const std::string& path : paths) set_modified_time(path, kOldTime);
  };
  age({pub, echo});
  ASSERT_EQ(0, build(if_changed).exit_code);
  const std::vector<std::string> telling = {"--if-changed", dirs_list(), alias_list(),
                                            secure_list()};
  BuildResult r = build(telling);
  EXPECT_EQ("The index is current: nothing it is built from has changed.\n", r.console);

  write_file(echo + kSep + "NODEDIFF.A08", "8");
  r = build(telling);
  EXPECT_EQ(0, r.exit_code);
  EXPECT_EQ(0u, r.console.find("Building the index: " + echo + "/ has changed.\n")) << r.console;
  std::vector<std::string> lines = split_crlf_lines(r.names);
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ((std::vector<std::string>{"A.ZIP;1;1 ;", "NODEDIFF.A01;2;1 ;", "NODEDIFF.A08;2;1 ;"}),
            lines);

  const std::string fresh = area("pub/nodediff/2027", {{"NEW.ZIP", "n"}});
  r = build(if_changed);
  EXPECT_EQ(0, r.exit_code);
  EXPECT_EQ(pub + "/\r\n" + echo + "/\r\n" + fresh + "/\r\n", r.dirs);
  ProcessorRun got = request("NEW.ZIP\r\n");
  ASSERT_EQ(0, got.exit_code) << got.console;
  EXPECT_EQ("-" + got.packet_path + "\r\n+" + fresh + "/NEW.ZIP\r\n", got.response_list);
}

// --check tells what a line's options leave out that looks unintended, and
// refuses a line whose options it cannot read; a directory whose own name
// holds a TAB is still the whole line.
TEST_F(IndexBuilderTest, CheckNamesWhatOptionsLeaveOut) {
  const std::string zips = area("zips", {{"A.ZIP", "a"}, {"B.ZIP", "b"}});
  const std::string shallow = area("shallow");
  area("shallow/x");
  area("shallow/x/y", {{"Y.ZIP", "y"}});
  const std::string tabbed = area("tab\tdepth=1", {{"T.ZIP", "t"}});
  area("tab", {{"NOT.ZIP", "n"}});
  area("tab/sub", {{"NOTEITHER.ZIP", "n"}});
  const std::string typo = zips + "\tdpeth=2";
  write_lists(zips + "\texclude=*.zip\n" + shallow + "\tdepth=1\n" + tabbed + "\n" + typo + "\n",
              "", "");
  const std::string list = dirs_list();
  const std::vector<std::string> findings = {
      "Warning: " + list + ":3: " + dir_.file("tab") + "\\x09depth=1 names a directory whose "
      "name holds a TAB: the whole line is its path, and nothing behind the TAB is read as options",
      "Warning: " + list + ":1: the exclude masks leave " + zips + "/ no file (they leave out 2)",
      "Warning: " + list + ":2: " + shallow + "/x/ holds no file, and depth=1 leaves out its "
      "subdirectories",
      "Refused directory #  5: " + zips + "\\x09dpeth=2: unknown option dpeth=2: a directory "
      "line takes depth= and exclude=.",
  };
  BuildResult checked = build({"--check", dirs_list(), alias_list(), secure_list()});
  EXPECT_EQ(1, checked.exit_code);
  BuildResult built = build({"--quiet", dirs_list(), alias_list(), secure_list()});
  EXPECT_EQ(0, built.exit_code);
  EXPECT_EQ(lf_lines(findings), built.console);
  EXPECT_EQ(built.console + "4 problems found.\n", checked.console);
  EXPECT_EQ("T.ZIP;4;1 ;\r\n", built.names);
  EXPECT_EQ(lf_lines({zips + "/\r", shallow + "/\r", shallow + "/x/\r", tabbed + "/\r",
                      kNoDirectory + "\r"}),
            built.dirs);
}
#endif  // _WIN32

// An Area line that names none of the directories of the lists, however
// it slipped, makes the settings unusable for both programs, as a bad line
// does: no build writes a list that would show what it was meant to
// protect, --check calls it a problem, and the request processor answers
// nothing, leaving the mailer nothing to send.
TEST_F(IndexBuilderTest, AnAreaThatNamesNoDirectoryIsAnErrorOfTheSettings) {
  const std::string pub = area("pub", {{"OPEN.ZIP", "o"}});
  const std::string club = area("club", {{"CLUB.ZIP", "c"}});
  write_lists(pub + "\n" + club + "\n", "", "");
  const std::vector<std::string> quiet_args = {"--quiet", dirs_list(), alias_list(),
                                               secure_list()};
  const std::vector<std::string> check_args = {"--check", dirs_list(), alias_list(),
                                               secure_list()};
  struct Case {
    const char* what;
    std::string area;
  } unlisted[] = {
      {"misspelt", dir_.file("clbu")},
      {"in other letters", dir_.file("CLUB")},
      {"with text behind the path", club + " members only"},
  };
  for (const Case& c : unlisted) {
    write_file(settings_path(), "FileLists yes\nPassword Sesam Area " + c.area + "\n");
    const std::string fatal = "*** FATAL ***: Could not use the settings: " + settings_path() +
                              " line 2: Area " + c.area + "/ is no directory of the lists\n\n";
    BuildResult r = build(quiet_args);
    EXPECT_EQ(20, r.exit_code) << c.what;
    EXPECT_EQ(fatal, r.console) << c.what;
    EXPECT_EQ((std::vector<std::string>{"FENWA.SET"}), directory_entries(base_))
        << c.what << ": no index and no list";
    r = build(check_args);
    EXPECT_EQ(1, r.exit_code) << c.what;
    EXPECT_EQ(fatal + "1 problem found.\n", r.console) << c.what;
  }

  // Written another way, it names its area.
  write_file(settings_path(), "FileLists yes\nPassword Sesam Area " + pub + kSep + ".." + kSep +
                                  "club" + kSep + ".\n");
  BuildResult r = build(quiet_args);
  ASSERT_EQ(0, r.exit_code) << r.console;
  EXPECT_EQ("", r.console);
  EXPECT_EQ(std::string::npos, read_file(base_ + kSep + "ALLFILES.TXT").find("CLUB.ZIP"));
  EXPECT_EQ("No problems found.\n", build(check_args).console);

  // The request processor judges the index it has by the same rule.
  write_file(settings_path(), "FileLists yes\nPassword Sesam Area " + dir_.file("clbu") + "\n");
  const ProcessorRun answer = request("CLUB.ZIP\r\nALLFILES\r\n");
  EXPECT_EQ(50, answer.exit_code);
  EXPECT_NE(std::string::npos,
            answer.console.find("*** FATAL ***: " + settings_path() + " line 2: Area " +
                                dir_.file("clbu") + "/ is no directory of the lists\n"))
      << answer.console;
  EXPECT_TRUE(answer.response_list_exists);
  EXPECT_EQ("", answer.response_list);
  for (const std::string& name : directory_entries(base_))
    EXPECT_EQ(std::string::npos, name.find(".PKT")) << name;
}

// --if-changed builds only when a list, the settings, a listed directory
// or a description file changed since the last complete index; otherwise
// it changes no file and says so in one line.
TEST_F(IndexBuilderTest, RebuildsOnlyWhenASourceChanged) {
  const std::string pub = area("pub", {{"A.ZIP", "a"}});
  write_file(pub + kSep + "files.bbs", "A.ZIP  the first\r\n");
  write_lists(pub + "\n", "M " + magic_ + "\n", "");
  write_file(settings_path(), "FileLists yes\n");
  const std::vector<std::string> if_changed = {"--if-changed", dirs_list(), alias_list(),
                                               secure_list()};
  // Written in place: the directory stays as it was.
  auto append = [](const std::string& path, const std::string& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "ab");
    ASSERT_TRUE(f != nullptr);
    std::fputs(bytes.c_str(), f);
    std::fclose(f);
  };
  const std::string current = "The index is current: nothing it is built from has changed.\n";
  // What was read long before the run: changes within the second of the
  // reading cannot be told apart, and are built again.
  std::time_t past = kOldTime;
  auto age_sources = [&] {
    past += 10;
    for (const std::string& path : {pub, pub + kSep + "files.bbs"}) {
      struct stat status;
      ASSERT_EQ(0, stat(path.c_str(), &status));
      if (status.st_mtime > past + 1000) set_modified_time(path, past);
    }
  };
  age_sources();
  BuildResult r = build(if_changed);
  EXPECT_EQ(0, r.exit_code);
  EXPECT_EQ(0u, r.console.find("Building the index: no record of the last complete index.\n" +
                               banner()))
      << r.console;
  EXPECT_EQ("2 1\r\n", read_file(stamp_path()));

  struct Case {
    const char* what;
    std::function<void()> change;
    std::string reason;
    std::vector<std::string> args;  // empty: if_changed
  } cases[] = {
      {"a file added", [&] { write_file(pub + kSep + "B.ZIP", "b"); }, pub + "/ has changed", {}},
      {"a file renamed",
       [&] { ASSERT_EQ(0, rename((pub + kSep + "B.ZIP").c_str(), (pub + kSep + "C.ZIP").c_str())); },
       pub + "/ has changed", {}},
      {"a description added", [&] { append(pub + kSep + "files.bbs", "C.ZIP  the third\r\n"); },
       pub + "/files.bbs has changed", {}},
      // As `tar x` and `cp -p` leave it: the modification time set back.
      {"a file added, the directory's time set back",
       [&] {
         struct stat status;
         ASSERT_EQ(0, stat(pub.c_str(), &status));
         write_file(pub + kSep + "E.ZIP", "e");
         set_modified_time(pub, status.st_mtime);
       },
       pub + "/ has changed", {}},
      {"the alias list", [&] { write_file(alias_list(), "M " + magic_ + "\nN " + magic_ + "\n"); },
       alias_list() + " has changed", {}},
      {"the settings", [&] { write_file(settings_path(), "FileLists yes  # still\n"); },
       settings_path() + " has changed", {}},
      {"an index left half replaced", [&] { write_file(stamp_path(), "15 1\r\n"); },
       "the index is not the one recorded", {}},
      {"the record lost", [&] { std::remove((base_ + kSep + "SOURCES.KLT").c_str()); },
       "no record of the last complete index", {}},
      {"the record cut short by a full disk",
       [&] {
         const std::string record = read_file(base_ + kSep + "SOURCES.KLT");
         write_file(base_ + kSep + "SOURCES.KLT", record.substr(0, record.rfind("end ")));
       },
       "the record is incomplete", {}},
      {"other lists", [&] { write_file(dir_.file("other.lst"), pub + "\n"); },
       "other lists than last time",
       {"--if-changed", dir_.file("other.lst"), alias_list(), secure_list()}},
  };
  std::vector<std::string> last_args = if_changed;
  for (const Case& c : cases) {
    const std::map<std::string, std::string> before = base_files(base_);
    r = build(last_args);
    EXPECT_EQ(0, r.exit_code) << c.what;
    EXPECT_EQ(current, r.console) << c.what;
    EXPECT_EQ(before, base_files(base_)) << c.what << ": a file was changed";
    r = build({"--quiet", last_args[0], last_args[1], last_args[2], last_args[3]});
    EXPECT_EQ("", r.console) << c.what;

    last_args = c.args.empty() ? if_changed : c.args;
    c.change();
    age_sources();
    const std::string stamp_before = read_file(stamp_path());
    r = build(last_args);
    EXPECT_EQ(0, r.exit_code) << c.what;
    EXPECT_EQ(0u, r.console.find("Building the index: " + c.reason + ".\n" + banner()))
        << c.what << "\n" << r.console;
    EXPECT_NE(stamp_before, read_file(stamp_path())) << c.what;
  }
  EXPECT_NE(std::string::npos, read_file(names_path()).find("C.ZIP;1;1 ;\r\n"));
  EXPECT_NE(std::string::npos, read_file(base_ + kSep + "ALLFILES.TXT").find("the third"));

  // A directory changed in the second it was read is read again next time.
  r = build(last_args);
  EXPECT_EQ(current, r.console);
  write_file(pub + kSep + "D.ZIP", "d");
  r = build(last_args);
  EXPECT_EQ(0u, r.console.find("Building the index: " + pub + "/ has changed.\n")) << r.console;
  r = build(last_args);
  EXPECT_EQ(0u, r.console.find("Building the index: " + pub + "/ changed while it was read.\n"))
      << r.console;
}
#endif  // _WIN32

TEST_F(IndexBuilderTest, RequestProcessorSendsWhatTheIndexLists) {
  const std::string pub = area("pub", {{"README.TXT", "hello"}, {"NODELIST.Z42", "n"}});
  const std::string sysop = area("sysop", {{"POINTS.ZIP", "p"}});
  const std::string magic = area("magic", {{"allfiles.lst", "list"}}) + kSep + "allfiles.lst";
  write_lists(pub + "\r\n", "FILES " + magic + "\r\n", sysop + "\r\n");
  ASSERT_EQ(0, build().exit_code);

  ProcessorRun open = request("README.TXT\r\nNODELIST.Z??\r\nFILES\r\nPOINTS.ZIP\r\n");
  ASSERT_EQ(0, open.exit_code) << open.console;
  // The magic line stands first in the index; the files of a directory
  // come in the order of the directory.
  std::vector<std::string> sent = split_crlf_lines(open.response_list);
  ASSERT_EQ(4u, sent.size());
  std::sort(sent.begin() + 2, sent.end());
  EXPECT_EQ((std::vector<std::string>{"-" + open.packet_path, "+" + magic,
                                      "+" + pub + kSep + "NODELIST.Z42", "+" + pub + kSep + "README.TXT"}),
            sent);
  EXPECT_NE(std::string::npos, open.packet.text.find("POINTS.ZIP     SECURED Sessions only."))
      << open.packet.text;

  ProcessorRun secure = request("POINTS.ZIP\r\n", "SECURE");
  ASSERT_EQ(0, secure.exit_code) << secure.console;
  EXPECT_EQ("-" + secure.packet_path + "\r\n+" + sysop + kSep + "POINTS.ZIP\r\n", secure.response_list);
}

}  // namespace
