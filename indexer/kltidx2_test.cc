// kltidx2 as the operator runs it: real list files, real directories,
// exact bytes of both index files, the console and the exit code; and the
// index it writes read back by the real request processor.
#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "file_util.h"
#include "index_files.h"
#include "mailer_standin.h"
#include "process.h"
#include "scratch_dir.h"
#include "version.h"

namespace {

const std::string kBin = FENWA_BIN_DIR;

std::string banner() {
  return std::string("KLTIDX V0.995OS2\n") + kCreditLine + "\nThis file is a part of FENWA.\n\n";
}

std::string lf_lines(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\n";
  return out;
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
  struct stat status;
  if (lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return "<not a file>";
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
    for (const std::string& d : {base_, work_}) mkdir(d.c_str(), 0755);
  }

  // A directory under the scratch directory with |files| (name and bytes).
  std::string area(const std::string& name,
                   const std::vector<std::pair<std::string, std::string>>& files = {}) {
    const std::string path = dir_.file(name);
    mkdir(path.c_str(), 0755);
    for (const auto& file : files) write_file(path + "/" + file.first, file.second);
    return path;
  }

  void write_lists(const std::string& directories, const std::string& aliases,
                   const std::string& secured) {
    write_file(dirs_list(), directories);
    write_file(alias_list(), aliases);
    write_file(secure_list(), secured);
  }
  std::string dirs_list() const { return work_ + "/dirs.lst"; }
  std::string alias_list() const { return work_ + "/alias.lst"; }
  std::string secure_list() const { return work_ + "/secure.lst"; }
  std::string names_path() const { return base_ + "/NAMES.KLT"; }
  std::string dirs_path() const { return base_ + "/DIRS.KLT"; }

  // Runs kltidx2 with |args| (empty: the three lists) and WQ=|wq| (empty:
  // the base directory).
  BuildResult build(const std::vector<std::string>& args = {}, const std::string& wq = "") {
    ProcessSpec spec = kltidx2(args);
    spec.set_env("WQ", wq.empty() ? base_ : wq);
    return build(spec);
  }
  BuildResult build_without_wq() {
    ProcessSpec spec = kltidx2({});
    spec.unset_env("WQ");
    return build(spec);
  }
  ProcessSpec kltidx2(const std::vector<std::string>& args) const {
    ProcessSpec spec;
    spec.program = kBin + "/kltidx2";
    spec.args = args.empty() ? std::vector<std::string>{dirs_list(), alias_list(), secure_list()}
                             : args;
    spec.working_directory = work_;
    return spec;
  }
  BuildResult build(const ProcessSpec& spec) {
    ProcessResult ran = run_process(spec);
    EXPECT_EQ("", ran.err) << "kltidx2 writes to standard output alone";
    BuildResult r;
    r.exit_code = ran.status();
    r.console = ran.out;
    r.names = read_index(names_path());
    r.dirs = read_index(dirs_path());
    return r;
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
};

TEST_F(IndexBuilderTest, WritesBothIndexesByteForByte) {
  const std::string a = area("a", {{"READ.ME", std::string(1234, 'r')}});
  const std::string b = area("b", {{"FILES.BBS", "x"}, {"DIR.BBS", "x"}, {"files.bbs", "xy"}});
  const std::string empty = area("empty");
  const std::string gone = dir_.file("gone");
  const std::string s1 = area("s1", {{"READ.ME", std::string(1234, 'r')}});
  const std::string s2 = area("s2 x", {{"Zero.Txt", ""}});
  write_lists(a + "\r\n" + b + "/\r\n" + gone + "\r\n" + empty + "\r\n",
              "FILES  /m/all files.lst\r\n"
              " LEADING  /m/lead\r\n"
              "TRAIL /m/trail  \r\n",
              s1 + "\n" + s2 + "/\n");
  BuildResult r = build();
  ASSERT_EQ(0, r.exit_code) << r.console;
  EXPECT_EQ(banner() + lf_lines({
                           "Magic FILES in /m/all files.lst.",
                           "Magic  in LEADING  /m/lead.",
                           "Magic TRAIL in /m/trail  .",
                           "Processing #  1: " + a + "/*.*",
                           "Processing #  2: " + b + "/*.*",
                           "Processing #  3: " + gone + "/*.*",
                           "Processing #  4: " + empty + "/*.*",
                           "",
                           "Done unsecure.",
                           "Processing #  5: " + s1 + "/*.* (Secured only)",
                           "Processing #  6: " + s2 + "/*.* (Secured only)",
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
      "files.bbs;2;2 ;\r\n"
      "READ.ME;5;1234S;\r\n"
      "Zero.Txt;6;0S;\r\n",
      r.names);
  EXPECT_EQ(a + "/\r\n" + b + "/\r\n" + gone + "/\r\n" + empty + "/\r\n" + s1 + "/\r\n" + s2 +
                "/\r\n",
            r.dirs);
}

TEST_F(IndexBuilderTest, OffersTheRegularFilesOfADirectory) {
  const std::string a = area("a", {{"one.zip", "12345"}, {"no_dot", "1"}, {".hidden", "1"}});
  area("a/subdir", {{"deep.txt", "1"}});
  area("elsewhere", {{"target.bin", "1234567"}});
  symlink((dir_.file("elsewhere") + "/target.bin").c_str(), (a + "/link.bin").c_str());
  symlink(dir_.file("elsewhere").c_str(), (a + "/dirlink").c_str());
  symlink((a + "/missing").c_str(), (a + "/dangling").c_str());
  write_file(a + "/huge.iso", "");
  ASSERT_EQ(0, truncate((a + "/huge.iso").c_str(), 5000000000LL));
  write_lists(a + "\n", "", "");
  BuildResult r = build();
  ASSERT_EQ(0, r.exit_code) << r.console;
  std::vector<std::string> lines = split_crlf_lines(r.names);
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ((std::vector<std::string>{"huge.iso;1;5000000000 ;", "link.bin;1;7 ;",
                                      "no_dot;1;1 ;", "one.zip;1;5 ;"}),
            lines);
}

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
       {"Processing #  1: " + a + "/*.*", "Processing #  2: " + c + "/*.* (Secured only)", "",
        "", "Done.", ""},
       "A;1;1 ;\r\nC;2;1S;\r\n", a + "/\r\n" + c + "/\r\n"},
      {"empty line in the Secure-Directory-File", "", "", c + "\r\n\r\n" + d + "\r\n",
       {"", "Done unsecure.", "Processing #  1: " + c + "/*.* (Secured only)"},
       "C;1;1S;\r\n", c + "/\r\n"},
      {"last lines without LF", a + "\n" + b, "M1 /m\nM2 /n", c + "\n" + d,
       {"Magic M1 in /m.", "Processing #  1: " + a + "/*.*", "", "Done unsecure.",
        "Processing #  2: " + c + "/*.* (Secured only)", "", "", "Done.", ""},
       "M1;/m;0; \r\nA;1;1 ;\r\nC;2;1S;\r\n", a + "/\r\n" + c + "/\r\n"},
      {"Ctrl-Z ends a list", a + "\n" + b + "\x1a\n", "", "",
       {"Processing #  1: " + a + "/*.*", "", "Done unsecure.", "", "", "Done.", ""},
       "A;1;1 ;\r\n", a + "/\r\n"},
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

TEST_F(IndexBuilderTest, FailuresLeaveTheFilesAsFarAsTheRunGot) {
  const std::string a = area("a", {{"A", "a"}});
  const std::string usage = "Bad args.\n\nUsage: " + kBin +
                            "/kltidx2 [Directory-file] [Alias-file] [Secure-Directory-File]\n\n";
  const std::string missing = dir_.file("missing.lst");
  struct Case {
    const char* what;
    std::vector<std::string> args;  // empty: the three lists
    int exit_code;
    std::string console;  // behind the banner
    std::string names, dirs;
  } cases[] = {
      {"two arguments", {dirs_list(), alias_list()}, 50, usage, "old", "old"},
      {"four arguments", {dirs_list(), alias_list(), secure_list(), "x"}, 50, usage, "old", "old"},
      {"no Alias-File", {dirs_list(), missing, secure_list()}, 20,
       "*** FATAL ***: Could not open Alias-File\n\n", "", ""},
      {"no Directory-File", {missing, alias_list(), secure_list()}, 20,
       "Magic M in /m.\n*** FATAL ***: Could not open Directory-File\n\n", "M;/m;0; \r\n", ""},
      {"no Secure-Directory-File", {dirs_list(), alias_list(), missing}, 20,
       "Magic M in /m.\nProcessing #  1: " + a + "/*.*\n\nDone unsecure.\n"
       "*** FATAL ***: Could not open Secure-Directory-File\n\n",
       "M;/m;0; \r\nA;1;1 ;\r\n", a + "/\r\n"},
      {"a list that cannot be read", {dirs_list(), work_, secure_list()}, 20,
       "*** FATAL ***: Could not read Alias-File\n\n", "", ""},
  };
  for (const Case& c : cases) {
    write_lists(a + "\n", "M /m\n", "");
    write_file(names_path(), "old");
    write_file(dirs_path(), "old");
    BuildResult r = build(c.args);
    EXPECT_EQ(c.exit_code, r.exit_code) << c.what;
    EXPECT_EQ(banner() + c.console, r.console) << c.what;
    EXPECT_EQ(c.names, r.names) << c.what;
    EXPECT_EQ(c.dirs, r.dirs) << c.what;
  }
}

TEST_F(IndexBuilderTest, StopsWhenAnIndexFileCannotBeMadeOrWritten) {
  write_lists(area("a", {{"A", "a"}}) + "\n", "M /m\n", "");
  // NAMES.KLT is a directory: it cannot be created, DIRS.KLT is emptied all the same.
  mkdir(names_path().c_str(), 0755);
  write_file(dirs_path(), "old");
  BuildResult r = build();
  EXPECT_EQ(100, r.exit_code);
  EXPECT_EQ(banner() + "*** FATAL ***: Could not open an index-file\n\n", r.console);
  EXPECT_EQ("", r.dirs);
  rmdir(names_path().c_str());

  for (const std::string& full : {names_path(), dirs_path()}) {
    unlink(names_path().c_str());
    unlink(dirs_path().c_str());
    ASSERT_EQ(0, symlink("/dev/full", full.c_str()));
    r = build();
    EXPECT_EQ(100, r.exit_code) << full;
    EXPECT_NE(std::string::npos,
              r.console.find("*** FATAL ***: Could not write an index-file: " + full +
                             ": No space left on device\n\n"))
        << r.console;
    EXPECT_EQ(std::string::npos, r.console.find("Done.")) << r.console;
  }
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
  ProcessSpec empty_wq = kltidx2({});
  empty_wq.set_env("WQ", "");
  r = build(empty_wq);
  EXPECT_EQ(100, r.exit_code);
  EXPECT_EQ(banner() + "*** FATAL ***: WQ is not set; it must name the base directory\n\n",
            r.console);

  // The longest base directory whose index paths fit 79 characters is 69 long.
  if (dir_.path().size() + 3 > 69) GTEST_SKIP() << "scratch path too long";
  const std::size_t room = 69 - dir_.path().size() - 1;
  const std::string longest = dir_.path() + "/" + std::string(room, 'b');
  const std::string too_long = dir_.path() + "/" + std::string(room + 1, 'b');
  for (const std::string& d : {longest, too_long}) {
    mkdir(d.c_str(), 0755);
    write_file(d + "/NAMES.KLT", "old");
  }
  EXPECT_EQ(0, build({}, longest).exit_code);
  EXPECT_EQ("A;1;1 ;\r\n", read_file(longest + "/NAMES.KLT"));
  r = build({}, too_long);
  EXPECT_EQ(100, r.exit_code);
  EXPECT_EQ(banner() +
                "*** FATAL ***: WQ is too long: the paths of the index files must fit 79 "
                "characters\n\n",
            r.console);
  EXPECT_EQ("old", read_file(too_long + "/NAMES.KLT"));
  EXPECT_FALSE(file_exists(too_long + "/DIRS.KLT"));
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
                           "Refused magic name SEMI;X: the name holds a \";\".",
                           "Refused magic name NOTARGET: the line has no target.",
                           "Refused magic name BLANKS: the target is empty.",
                           "Refused magic name FORGE: the target holds a \";\".",
                           "Refused magic name TAB: the target holds a control character.",
                           "Refused magic name LONG: the target is longer than 105 characters.",
                           "Magic EDGE in " + target_105 + ".",
                           "Refused magic name DIGIT: the target begins with a digit and would "
                           "read as a directory number.",
                           "Refused magic name HUGE: the line is longer than 252 characters.",
                           "Magic LAST in /m/last.",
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
    deep += "/" + std::string(50, 'd');
    mkdir(deep.c_str(), 0755);
  }
  deep += "/" + std::string(124 - deep.size() - 1, 'e');
  mkdir(deep.c_str(), 0755);
  write_file(deep + "/DEEP", "deep");
  ASSERT_EQ(124u, deep.size());
  const std::string long_line = deep + "x/" + std::string(200, 'z');
  write_lists(a + "\n" + long_line + "\n" + deep + "\n" + deep + "x\n" + b + "\n", "",
              std::string("/s\0x\n", 5));
  BuildResult r = build();
  ASSERT_EQ(0, r.exit_code) << r.console;
  EXPECT_EQ(banner() + lf_lines({
                           "Processing #  1: " + a + "/*.*",
                           "Refused directory #  2: " + long_line.substr(0, 125) +
                               "...: the path is longer than 125 characters.",
                           "Processing #  3: " + deep + "/*.*",
                           "Refused directory #  4: " + deep +
                               "x/: the path is longer than 125 characters.",
                           "Processing #  5: " + b + "/*.*",
                           "",
                           "Done unsecure.",
                           "Refused directory #  6: /s\\x00x/: the path holds a NUL byte.",
                           "",
                           "",
                           "Done.",
                           "",
                       }),
            r.console);
  EXPECT_EQ("A;1;1 ;\r\nDEEP;3;4 ;\r\nB;5;1 ;\r\n", r.names);
  EXPECT_EQ(a + "/\r\n/dev/null/\r\n" + deep + "/\r\n/dev/null/\r\n" + b + "/\r\n/dev/null/\r\n",
            r.dirs);

  ProcessorRun got = request("DEEP\r\nB\r\n");
  ASSERT_EQ(0, got.exit_code) << got.console;
  EXPECT_EQ("-" + got.packet_path + "\r\n+" + deep + "/DEEP\r\n+" + b + "/B\r\n",
            got.response_list);
}

TEST_F(IndexBuilderTest, NumbersStopAt32767) {
  const std::string a = area("a", {{"A", "a"}});
  std::string list;
  for (int i = 1; i < 32767; ++i) list += "/nonexistent/" + std::to_string(i) + "\n";
  list += a + "\n" + a + "\n";
  write_lists(list, "", "");
  BuildResult r = build();
  ASSERT_EQ(0, r.exit_code);
  EXPECT_NE(std::string::npos, r.console.find("Processing #32767: " + a + "/*.*\n"));
  EXPECT_NE(std::string::npos,
            r.console.find("Refused directory #32768: " + a + "/: more than 32767 directories.\n"));
  EXPECT_EQ("A;32767;1 ;\r\n", r.names);
  std::vector<std::string> dirs = split_crlf_lines(r.dirs);
  ASSERT_EQ(32768u, dirs.size());
  EXPECT_EQ(a + "/", dirs[32766]);
  EXPECT_EQ("/dev/null/", dirs[32767]);
}

// Names made to forge index lines lie in an open upload area next to a
// secured area.  None may become an entry the request processor would take
// for a file of the secured area, or for anything but itself.
TEST_F(IndexBuilderTest, HostileFileNamesNeverReachTheSecuredArea) {
  const std::string secured = area("secured", {{"SECRET.ZIP", "top secret"}});
  const std::string upload = area("upload", {{"HARMLESS.TXT", "ok"}});
  const std::vector<std::string> hostile = {
      "X;2;1 ;",
      "SECRET.ZIP;2;10 ;",
      "X;3;1 ;",
      "a\nSECRET.ZIP;2;10 ;",
      "b\r\nSECRET.ZIP;2;10 ;",
      "c\rSECRET.ZIP",
      "tab\tname",
      "esc\x1b[2J",
      std::string(180, 'L') + "SECRET.ZIP;2;10 ;",
      std::string(255, 'M'),
  };
  for (const std::string& name : hostile) write_file(upload + "/" + name, "evil");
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
            r.console.find("Refused file X;3;1 ; in " + upload + "/: the name holds a \";\".\n"));
  EXPECT_NE(std::string::npos,
            r.console.find("Refused file tab\\x09name in " + upload +
                           "/: the name holds a control character.\n"));
  EXPECT_NE(std::string::npos,
            r.console.find("Refused file " + std::string(255, 'M') + " in " + upload +
                           "/: its index line would be longer than 199 bytes.\n"));

  // As the request processor reads it: the secured area holds its own file only.
  std::vector<std::string> lines = split_crlf_lines(r.names);
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ((std::vector<std::string>{"HARMLESS.TXT;1;2 ;", "SECRET.ZIP;2;10S;"}), lines);

  std::string requests = "*.*\r\nSECRET.ZIP\r\nX;2;1\r\nX;3;1\r\na\r\nb\r\nc\r\ntab\r\n";
  ProcessorRun got = request(requests);
  ASSERT_EQ(0, got.exit_code) << got.console;
  EXPECT_EQ("-" + got.packet_path + "\r\n+" + upload + "/HARMLESS.TXT\r\n", got.response_list);
  EXPECT_EQ(std::string::npos, got.response_list.find(secured));

  got = request("SECRET.ZIP\r\n", "SECURE");
  EXPECT_EQ("-" + got.packet_path + "\r\n+" + secured + "/SECRET.ZIP\r\n", got.response_list);
}

TEST_F(IndexBuilderTest, RequestProcessorSendsWhatTheIndexLists) {
  const std::string pub = area("pub", {{"README.TXT", "hello"}, {"NODELIST.Z42", "n"}});
  const std::string sysop = area("sysop", {{"POINTS.ZIP", "p"}});
  const std::string magic = area("magic", {{"allfiles.lst", "list"}}) + "/allfiles.lst";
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
                                      "+" + pub + "/NODELIST.Z42", "+" + pub + "/README.TXT"}),
            sent);
  EXPECT_NE(std::string::npos, open.packet.text.find("POINTS.ZIP     SECURED Sessions only."))
      << open.packet.text;

  ProcessorRun secure = request("POINTS.ZIP\r\n", "SECURE");
  ASSERT_EQ(0, secure.exit_code) << secure.console;
  EXPECT_EQ("-" + secure.packet_path + "\r\n+" + sysop + "/POINTS.ZIP\r\n", secure.response_list);
}

}  // namespace
