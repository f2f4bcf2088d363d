// What the request processor sends when it answers, run as the mailer runs
// it: files that changed after indexing, links out of the areas, long
// names, update requests, passwords, newest-file magics, and an index that
// is rebuilt while requests are answered.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <sstream>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>
#endif

#include "config.h"
#include "directory.h"
#include "file_status.h"
#include "file_util.h"
#include "index_writer.h"
#include "mailer_standin.h"
#include "platform.h"
#include "process.h"
#include "sample_config.h"
#include "scratch_dir.h"
#include "stamp_writer.h"
#include "text.h"

namespace {

const std::string kBin = FENWA_BIN_DIR;
const std::string kSep(1, platform::kPathSeparator);



// A file of |bytes|, last modified at |modified| (seconds since 1970).
void put(const std::string& path, long modified = 1700000000, const std::string& bytes = "x") {
  write_file(path, bytes);
#ifdef _WIN32
  HANDLE h = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  // 100-nanosecond steps since 1601.
  const ULONGLONG steps = static_cast<ULONGLONG>(modified) * 10000000ULL + 116444736000000000ULL;
  FILETIME time{static_cast<DWORD>(steps), static_cast<DWORD>(steps >> 32)};
  EXPECT_TRUE(h != INVALID_HANDLE_VALUE && SetFileTime(h, nullptr, &time, &time)) << path;
  CloseHandle(h);
#else
  const timeval times[2] = {{modified, 0}, {modified, 0}};
  EXPECT_EQ(0, utimes(path.c_str(), times)) << path;
#endif
}

class AnsweringTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = dir_.file("base");
    work_ = dir_.file("work");
    pub_ = dir_.file("pub") + kSep;
    pub2_ = dir_.file("pub2") + kSep;
    sysop_ = dir_.file("sysop") + kSep;
    outside_ = dir_.file("outside") + kSep;
    for (const std::string& d : {base_, work_, pub_, pub2_, sysop_, outside_}) make_directory(d);
    config_ = sample_config();
    write_config();
  }

  void write_config() { write_sample_config(base_, config_); }
  void write_settings(const std::string& text) { write_file(base_ + kSep + "FENWA.SET", text); }

  // NAMES.KLT as given; DIRS.KLT with pub and pub2 open, sysop secured-only;
  // with a stamp of a complete index unless |stamp| is off.
  void write_index(const std::string& names, bool stamp = true) {
    write_file(base_ + kSep + "NAMES.KLT", names);
    write_file(base_ + kSep + "DIRS.KLT", pub_ + "\r\n" + pub2_ + "\r\n" + sysop_ + "\r\n");
    if (stamp)
      write_file(base_ + kSep + "STAMP.KLT", "2 2\r\n");
    else
      std::remove((base_ + kSep + "STAMP.KLT").c_str());
  }

  ProcessorRun run(const std::string& request_list, bool secured = false) {
    request_.kind = secured ? "SECURE" : "NORMAL";
    request_.request_list = request_list;
    std::remove((work_ + kSep + "FENWA.LOG").c_str());
    return run_request(kBin, base_, work_, request_);
  }

  // The lines of the reply text between the greeting and the footer.
  static std::vector<std::string> result_lines(const ProcessorRun& r) {
    const std::vector<std::string>& lines = r.packet.lines;
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < lines.size() && lines[i].rfind("the following is a result", 0) != 0) ++i;
    for (i += 2; i < lines.size() && lines[i] != "Regards"; ++i) out.push_back(lines[i]);
    if (!out.empty() && out.back().empty()) out.pop_back();
    return out;
  }

  // Builds the index from the three lists in the working directory.
  void run_index_builder() {
    ProcessLaunch launch;
    launch.program = kBin + kSep + "kltidx2";
    launch.args = {work_ + kSep + "dirs.lst", work_ + kSep + "alias.lst", work_ + kSep + "secure.lst"};
    launch.set_env("WQ", base_);
    launch.working_directory = work_;
    const ProcessResult ran = run_process(launch);
    ASSERT_EQ(0, ran.status()) << ran.out << ran.err;
  }

  // The files of the response list, behind the packet's line.
  static std::string listed(const ProcessorRun& r) {
    const std::size_t first = r.response_list.find("\r\n");
    return first == std::string::npos ? r.response_list : r.response_list.substr(first + 2);
  }

  // The log lines of the answer, without the start and the end of the run.
  static std::string answer_log(const ProcessorRun& r) {
    std::string out;
    std::size_t start = 0, end;
    while ((end = r.log.find('\n', start)) != std::string::npos) {
      const std::string line = r.log.substr(start, end + 1 - start);
      if (line.rfind("+ ", 0) == 0 || line.rfind("? ", 0) == 0) out += line;
      start = end + 1;
    }
    return out;
  }

  ScratchDir dir_;
  std::string base_, work_, pub_, pub2_, sysop_, outside_;
  ConfigRecord config_;
  Request request_;
};

TEST_F(AnsweringTest, LongNames) {
  const std::string longest = std::string(186, 'n') + ".txt";  // its index line is 199 bytes
  const std::string medium = "a-long-name-from-a-unix-area.tar.gz";
  write_index(longest + ";1;10 ;\r\n" + medium + ";1;10 ;\r\nPLAIN.TXT;1;10 ;\r\n");
  ASSERT_EQ(199u, read_file(base_ + kSep + "NAMES.KLT").find("\r\n" + medium) + 2);
  put(pub_ + longest);
  put(pub_ + medium);
  put(pub_ + "PLAIN.TXT");
  const std::string too_long(196, 'x');
  const std::string request = longest + "\r\nA-LONG-NAME-*.TAR.GZ\r\n" + too_long + "\r\n" +
                              std::string(300, 'y') + "\r\nPLAIN.TXT\r\n";
  ProcessorRun r = run(request);
  ASSERT_EQ(0, r.exit_code);
  request_.program = "fenwa";  // both builds read requests alike
  const ProcessorRun second_build = run(request);
  request_.program = "fenwaos2";
  EXPECT_EQ(result_lines(r), result_lines(second_build));
  EXPECT_EQ(listed(r), listed(second_build));
  EXPECT_EQ((std::vector<std::string>{
                to_capitals(longest) + " found. ",
                to_capitals(medium) + " found. ",
                "PLAIN.TXT      found. ",
                std::string(195, 'X') + " not found.",
                std::string(195, 'Y') + " not found.",
            }),
            result_lines(r));
  EXPECT_EQ("+" + pub_ + longest + "\r\n+" + pub_ + medium + "\r\n+" + pub_ + "PLAIN.TXT\r\n",
            listed(r));
  const std::string requested_too_long =
      "? The name is longer than 195 characters, the longest the index can hold.\n";
  EXPECT_NE(std::string::npos,
            r.log.find("- Requested: " + to_capitals(longest) + "\n- Requested: A-LONG-NAME-*.TAR.GZ\n"
                       "- Requested: " + std::string(195, 'X') + "\n" + requested_too_long +
                       "- Requested: " + std::string(195, 'Y') + "\n" + requested_too_long +
                       "- Requested: PLAIN.TXT\n"))
      << r.log;
  EXPECT_NE(std::string::npos, r.log.find("+ " + std::string(195, 'X') + " not found.\n"));
}

TEST_F(AnsweringTest, UpdateRequests) {
  config_.Maxfiles = 2;
  write_config();
  write_index("NODES;" + outside_ + "nodes.lst;0; \r\nOLD1.TXT;1;10 ;\r\nNEW1.TXT;1;10 ;\r\n"
              "NEW2.TXT;1;10 ;\r\nOLD2.TXT;1;10 ;\r\nNEW3.TXT;1;10 ;\r\n");
  put(outside_ + "nodes.lst", 1700000000);
  for (const char* name : {"OLD1.TXT", "OLD2.TXT"}) put(pub_ + name, 1600000000);
  for (const char* name : {"NEW1.TXT", "NEW2.TXT", "NEW3.TXT"}) put(pub_ + name, 1700000000);
  ProcessorRun r = run(
      "OLD1.TXT +1650000000\r\n"
      "NEW1.TXT +1650000000\r\n"
      "NEW2.TXT -1650000000\r\n"
      "OLD2.TXT -1600000000\r\n"  // at the time asked for: sent
      "NEW3.TXT +17000000x0\r\n"  // a time that cannot be read: a plain request
      "NODES +1700000000\r\n");
  ASSERT_EQ(0, r.exit_code);
  // Held-back files count against no limit: the plain request meets the
  // limit of two after the two files that were sent.
  EXPECT_EQ((std::vector<std::string>{
                "NODES          found. Not newer than yours.",
                "OLD1.TXT       found. Not newer than yours.",
                "NEW1.TXT       found. ",
                "NEW2.TXT       found. Newer than asked for.",
                "OLD2.TXT       found. ",
                "NEW3.TXT       found. Denied because number-limit reached.",
            }),
            result_lines(r));
  EXPECT_EQ("+" + pub_ + "NEW1.TXT\r\n+" + pub_ + "OLD2.TXT\r\n", listed(r));
  const std::string in_pub = "It should be in " + pub_ + " and is 0kB/0 min.";
  EXPECT_EQ("+ NODES found. It is Magic " + to_capitals(outside_) +
                "NODES.LST Held back: modified at 1700000000, not after 1700000000.\n"
                "+ OLD1.TXT found. " + in_pub +
                " Held back: modified at 1600000000, not after 1650000000.\n"
                "+ NEW1.TXT found. " + in_pub + "\n"
                "+ NEW2.TXT found. " + in_pub +
                " Held back: modified at 1700000000, after 1650000000.\n"
                "+ OLD2.TXT found. " + in_pub + "\n"
                "+ NEW3.TXT found. " + in_pub + "exceeded maximum Files.\n",
            answer_log(r));
  // The time is the file's when the request is answered, not the index's.
  put(outside_ + "nodes.lst", 1700000001);
  EXPECT_EQ("+" + outside_ + "nodes.lst\r\n", listed(run("NODES +1700000000\r\n")));
}

// The look at a file when it is answered comes before the limits, and one
// file is listed once, however many magic names lead to it.
TEST_F(AnsweringTest, AGoneFileBehindAFullLimitAndOneFileUnderTwoMagicNames) {
  config_.Maxfiles = 1;
  write_config();
  std::string names = "FILES;" + base_ + kSep + "ALLFILES.TXT;0; \r\nALLFILES;" + base_ + kSep +
                      "ALLFILES.TXT;0; \r\n";
  for (int i = 1; i <= 10; ++i) {
    const std::string name = format("F%04d", i);
    names += name + ";1;10 ;\r\n";
    if (i != 9) put(pub_ + name);  // F0009 was deleted after indexing
  }
  write_index(names);
  put(base_ + kSep + "ALLFILES.TXT");
  const std::string denied = "found. Denied because number-limit reached.";
  ProcessorRun r = run("F0*\r\n");
  ASSERT_EQ(0, r.exit_code) << r.console;
  EXPECT_EQ((std::vector<std::string>{
                "F0001          found. ", "F0002          " + denied,
                "F0003          " + denied, "F0004          " + denied,
                "F0005          " + denied, "F0006          " + denied,
                "F0009          found. Not available.",
                "F0*            and 3 more files denied because a limit was reached."}),
            result_lines(r));
  EXPECT_NE(std::string::npos, r.log.find(" Not available: " + pub_ + "F0009 is gone.\n"));
  for (const char* request : {"*.*\r\n", "FILES\r\nALLFILES\r\n", "ALLFILES\r\nFILES\r\n"}) {
    r = run(request);
    const std::string first = request[0] == '*' ? "+" + pub_ + "F0001\r\n" : "";
    EXPECT_EQ("+" + base_ + kSep + "ALLFILES.TXT\r\n" + first, listed(r)) << request;
    const std::vector<std::string> lines = result_lines(r);
    EXPECT_EQ(1, std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
                return line.find("FILES ") != std::string::npos;
              })) << request;
  }
}

// FENWA.SET may list further own addresses.  The reply comes from the one
// in the caller's zone (and then net), in the packet header, the message
// header, the control lines and the greeting alike; a point address gets an
// FMPT line, as the caller's point gets TOPT.
TEST_F(AnsweringTest, TheReplyComesFromTheOwnAddressOfTheCallersZone) {
  write_index("README.TXT;1;1 ;\r\n");
  put(pub_ + "README.TXT");
  write_settings("Address 1:234/5\nAddress 21:1/100.7  # othernet\n");
  struct Case {
    FidoAddress caller, own;
    std::vector<std::string> control_lines;
  } cases[] = {
      {{2, 240, 1, 0}, {2, 241, 5, 0}, {"\x01INTL 2:240/1 2:241/5", "\x01PID: FENWA 0.995OS2"}},
      {{1, 234, 77, 3}, {1, 234, 5, 0},
       {"\x01INTL 1:234/77 1:234/5", "\x01PID: FENWA 0.995OS2", "\x01TOPT 3"}},
      {{21, 1, 200, 0}, {21, 1, 100, 7},
       {"\x01INTL 21:1/200 21:1/100", "\x01PID: FENWA 0.995OS2", "\x01" "FMPT 7"}},
      {{21, 3, 4, 5}, {21, 1, 100, 7},
       {"\x01INTL 21:3/4 21:1/100", "\x01PID: FENWA 0.995OS2", "\x01" "FMPT 7", "\x01TOPT 5"}},
      {{3, 634, 1, 0}, {2, 241, 5, 0}, {"\x01INTL 3:634/1 2:241/5", "\x01PID: FENWA 0.995OS2"}},
  };
  for (const Case& c : cases) {
    const std::string own = format("%u:%u/%u.%u", c.own.zone, c.own.net, c.own.node, c.own.point);
    SCOPED_TRACE(own);
    request_.zone = c.caller.zone;
    request_.net = c.caller.net;
    request_.node = c.caller.node;
    request_.point = c.caller.point;
    ProcessorRun r = run("README.TXT\r\n");
    ASSERT_EQ(0, r.exit_code) << r.console;
    const ReplyPacket& p = r.packet;
    ASSERT_TRUE(p.valid);
    EXPECT_EQ(own, format("%u:%u/%u.%u", p.orig_zone, p.orig_net, p.orig_node, p.orig_point));
    EXPECT_EQ(c.own.zone, p.orig_zone2);
    EXPECT_EQ(c.own.net, p.msg_orig_net);
    EXPECT_EQ(c.own.node, p.msg_orig_node);
    EXPECT_EQ(c.caller.zone, p.dest_zone);
    const auto greeting = std::find(p.lines.begin(), p.lines.end(), "");
    EXPECT_EQ(c.control_lines, std::vector<std::string>(p.lines.begin(), greeting));
    // Each control line is SOH, its keyword and CR LF in the packet's bytes.
    std::string control_bytes;
    for (const std::string& line : c.control_lines) control_bytes += line + "\r\n";
    EXPECT_EQ(0u, p.text.find(control_bytes + "\r\nHello "));
    EXPECT_NE(p.lines.end(), std::find(p.lines.begin(), p.lines.end(),
                                       "the following is a result of your filerequest at " +
                                           own + ":"));
  }
}

class PasswordTest : public AnsweringTest {
 protected:
  void SetUp() override {
    AnsweringTest::SetUp();
    write_settings("# who may have what\n"
                   "Password Nodes  File  members.zip\n"
                   "Password Inner  Area  " + pub2_ + "\n"
                   "Password Magic1 Magic NODELIST\n"
                   "Password Vault  Area  " + sysop_ + "\n");
    write_index("NODELIST;" + outside_ + "NODELIST.Z42;0; \r\nMEMBERS.ZIP;1;10 ;\r\n"
                "OPEN.TXT;1;10 ;\r\nINNER.TXT;2;10 ;\r\nVAULT.ZIP;3;10S;\r\n");
    put(outside_ + "NODELIST.Z42");
    put(pub_ + "MEMBERS.ZIP");
    put(pub_ + "OPEN.TXT");
    put(pub2_ + "INNER.TXT");
    put(sysop_ + "VAULT.ZIP");
  }
};

TEST_F(PasswordTest, RightWrongAndMissingPasswords) {
  struct Case {
    const char* request;
    bool secured;
    std::vector<std::string> lines;
    std::string listed;  // names behind their directory
  } cases[] = {
      {"MEMBERS.ZIP !nodes\r\n", false, {"MEMBERS.ZIP    found. "}, "pub/MEMBERS.ZIP"},
      {"members.zip +1 !NODES\r\n", false, {"MEMBERS.ZIP    found. "}, "pub/MEMBERS.ZIP"},
      {"MEMBERS.ZIP !wrong\r\n", false, {"MEMBERS.ZIP    not found."}, ""},
      {"MEMBERS.ZIP !nodes1\r\n", false, {"MEMBERS.ZIP    not found."}, ""},
      {"MEMBERS.ZIP\r\n", false, {"MEMBERS.ZIP    not found."}, ""},
      {"MEMBERS.ZIP\r\n", true, {"MEMBERS.ZIP    not found."}, ""},
      // A name that may not have the file leaves it to the next that may.
      {"MEMBERS.ZIP !wrong\r\nMEMBERS.* !nodes\r\n", false,
       {"MEMBERS.ZIP    found. ", "MEMBERS.ZIP    not found."}, "pub/MEMBERS.ZIP"},
      {"INNER.TXT !inner\r\n", false, {"INNER.TXT      found. "}, "pub2/INNER.TXT"},
      {"INNER.TXT !nodes\r\n", false, {"INNER.TXT      not found."}, ""},
      {"*.* !inner\r\n", false,
       {"OPEN.TXT       found. ", "INNER.TXT      found. "}, "pub/OPEN.TXT pub2/INNER.TXT"},
      {"*.*\r\n", true, {"OPEN.TXT       found. "}, "pub/OPEN.TXT"},
      {"NODELIST !Magic1\r\n", false, {"NODELIST       found. "}, "outside/NODELIST.Z42"},
      {"NODELIST\r\n", false, {"NODELIST       not found."}, ""},
      // A secured-only area needs the password and a secured session.
      {"VAULT.ZIP !vault\r\n", false, {"VAULT.ZIP      SECURED Sessions only."}, ""},
      {"VAULT.ZIP !wrong\r\n", false, {"VAULT.ZIP      not found."}, ""},
      {"VAULT.ZIP !vault\r\n", true, {"VAULT.ZIP      found. "}, "sysop/VAULT.ZIP"},
      {"VAULT.ZIP\r\n", true, {"VAULT.ZIP      not found."}, ""},
  };
  for (const Case& c : cases) {
    ProcessorRun r = run(c.request, c.secured);
    ASSERT_EQ(0, r.exit_code) << c.request << r.console;
    EXPECT_EQ(c.lines, result_lines(r)) << c.request;
    std::string names;
    std::istringstream files(listed(r));
    for (std::string line; std::getline(files, line);) {
      std::string name = line.substr(dir_.path().size() + 2, line.size() - dir_.path().size() - 3);
      std::replace(name.begin(), name.end(), '\\', '/');
      names += (names.empty() ? "" : " ") + name;
    }
    EXPECT_EQ(c.listed, names) << c.request;
  }
  // The caller cannot tell a protected name from a missing one; the log can.
  ProcessorRun r = run("MEMBERS.ZIP !wrong\r\nVAULT.ZIP\r\nNOPE.ZIP\r\n", true);
  EXPECT_EQ("+ MEMBERS.ZIP is protected and was requested with a wrong password: not found.\n"
            "+ VAULT.ZIP is protected and was requested without a password: not found.\n"
            "+ MEMBERS.ZIP not found.\n+ VAULT.ZIP not found.\n+ NOPE.ZIP not found.\n",
            answer_log(r));
  EXPECT_EQ(std::string::npos, r.log.find("wrong\n"));  // the password itself is not logged
  EXPECT_EQ(std::string::npos, r.log.find('!'));
}

// A name asked for again is taken once, by the name alone: the password
// and the time of its first line apply.  A TAB separates words like a
// blank, so a password behind one is a password, and no password is logged.
TEST_F(PasswordTest, ANameAskedTwiceAndAPasswordBehindATab) {
  put(pub_ + "OPEN.TXT", 1700000000);
  struct Case {
    const char* request;
    std::vector<std::string> lines;
    std::string listed;
  } cases[] = {
      {"INNER.TXT\r\nINNER.TXT !inner\r\n", {"INNER.TXT      not found."}, ""},
      {"INNER.TXT !inner\r\ninner.txt\r\n", {"INNER.TXT      found. "}, pub2_ + "INNER.TXT"},
      {"OPEN.TXT -5\r\nOPEN.TXT\r\n", {"OPEN.TXT       found. Newer than asked for."}, ""},
      {"NODELIST\r\nNODELIST !Magic1\r\n", {"NODELIST       not found."}, ""},
      {"MEMBERS.ZIP\t!nodes\r\n", {"MEMBERS.ZIP    found. "}, pub_ + "MEMBERS.ZIP"},
      {"INNER.TXT\t+1\t!inner\n", {"INNER.TXT      found. "}, pub2_ + "INNER.TXT"},
      {"MEMBERS.ZIP\t!guess9\r\n", {"MEMBERS.ZIP    not found."}, ""},
  };
  for (const Case& c : cases) {
    ProcessorRun r = run(c.request);
    ASSERT_EQ(0, r.exit_code) << c.request;
    EXPECT_EQ(c.lines, result_lines(r)) << c.request;
    EXPECT_EQ(c.listed.empty() ? "" : "+" + c.listed + "\r\n", listed(r)) << c.request;
    const std::string log = to_capitals(r.log);
    for (const char* password : {"!", "NODES", "INNER\n", "MAGIC1", "GUESS9"})
      EXPECT_EQ(std::string::npos, log.find(password)) << c.request << ": " << r.log;
    EXPECT_EQ(std::string::npos, r.console.find('!')) << c.request << ": " << r.console;
  }
}

TEST_F(PasswordTest, RefusalsOfOneNameAreLoggedAFewOnly) {
  std::string names = read_file(base_ + kSep + "NAMES.KLT");
  for (int i = 1; i <= 8; ++i) {
    const std::string name = "INNER" + std::to_string(i) + ".TXT";
    names += name + ";2;10 ;\r\n";
    put(pub2_ + name);
  }
  write_index(names);
  ProcessorRun r = run("INNER*.TXT\r\n");
  EXPECT_EQ(std::vector<std::string>{"INNER*.TXT     not found."}, result_lines(r));
  EXPECT_EQ("+ INNER.TXT is protected and was requested without a password: not found.\n"
            "+ INNER1.TXT is protected and was requested without a password: not found.\n"
            "+ INNER2.TXT is protected and was requested without a password: not found.\n"
            "+ INNER3.TXT is protected and was requested without a password: not found.\n"
            "+ INNER4.TXT is protected and was requested without a password: not found.\n"
            "+ INNER*.TXT: 4 more protected files not given.\n"
            "+ INNER*.TXT not found.\n",
            answer_log(r));
}

TEST_F(PasswordTest, ThreeWrongPasswordsCloseTheRestOfTheRequest) {
  const std::string guesses = "G1 !a\r\nG2 !b\r\nMEMBERS.ZIP !nodes\r\n";
  ProcessorRun r = run(guesses + "G3 !c\r\nMEMBERS.* !nodes\r\nOPEN.TXT\r\n");
  EXPECT_EQ((std::vector<std::string>{"MEMBERS.ZIP    found. ", "OPEN.TXT       found. ",
                                      "G1             not found.", "G2             not found.",
                                      "G3             not found.", "MEMBERS.*      not found."}),
            result_lines(r));
  EXPECT_NE(std::string::npos,
            r.log.find("- Requested: G3\n? 3 wrong passwords: the rest of this request opens no "
                       "protected file.\n- Requested: MEMBERS.*\n"));
  EXPECT_NE(std::string::npos,
            r.log.find("+ MEMBERS.ZIP is protected and was requested after too many wrong "
                       "passwords: not found.\n"));
  // Two wrong ones leave the rest open; a password of another entry is no guess.
  r = run("G1 !a\r\nG2 !b\r\nINNER.TXT !vault\r\nMEMBERS.* !nodes\r\n");
  EXPECT_EQ((std::vector<std::string>{"MEMBERS.ZIP    found. ", "G1             not found.",
                                      "G2             not found.", "INNER.TXT      not found."}),
            result_lines(r));
}

TEST_F(PasswordTest, ASettingsFileWithABadLineEndsTheRun) {
  write_settings("Password Nodes File MEMBERS.ZIP\nPassword Inner Folder " + pub2_ + "\n");
  ProcessorRun r = run("*.*\r\nOPEN.TXT\r\n");
  EXPECT_EQ(50, r.exit_code);
  const std::string message = "*** FATAL ***: " + base_ + kSep +
                              "FENWA.SET line 2: a password protects a File, an Area or a Magic "
                              "name, not \"FOLDER\"";
  EXPECT_NE(std::string::npos, r.console.find(message + "\n\n")) << r.console;
  EXPECT_NE(std::string::npos, r.log.find(message)) << r.log;
  EXPECT_TRUE(r.response_list_exists);
  EXPECT_EQ("", r.response_list);  // the mailer sends nothing
}

TEST_F(AnsweringTest, NewestFileMagicsBuiltByTheIndexBuilder) {
  const std::string nodelist = dir_.file("nodelist") + kSep;
  make_directory(nodelist);
  put(nodelist + "NODELIST.Z35", 1700000000);
  put(nodelist + "nodelist.z42", 1700600000);
  put(nodelist + "NODELIST.Z4", 1800000000);  // two "?" want two characters
  write_file(work_ + kSep + "dirs.lst", "");
  write_file(work_ + kSep + "alias.lst", "NODELIST " + nodelist + "NodeList.Z??\r\n"
                                   "NODEDIFF " + nodelist + "NODEDIFF.A??\r\n"
                                   "FIXED " + nodelist + "NODELIST.Z35\r\n");
  write_file(work_ + kSep + "secure.lst", "");
  run_index_builder();
  struct Case {
    const char* request;
    std::string line, listed, log;
  } cases[] = {
      {"nodelist\r\n", "NODELIST       found. ", "+" + nodelist + "nodelist.z42\r\n",
       "+ NODELIST found. It is Magic " + to_capitals(nodelist) + "NODELIST.Z??, the newest is " +
           nodelist + "nodelist.z42\n"},
      {"NODELIST +1700600000\r\n", "NODELIST       found. Not newer than yours.", "",
       "+ NODELIST found. It is Magic " + to_capitals(nodelist) + "NODELIST.Z??, the newest is " +
           nodelist + "nodelist.z42 Held back: modified at 1700600000, not after 1700600000.\n"},
      {"NODEDIFF\r\n", "NODEDIFF       found. Not available.", "",
       "+ NODEDIFF found. It is Magic " + to_capitals(nodelist) +
           "NODEDIFF.A?? Not available: no file matches.\n"},
      {"FIXED\r\n", "FIXED          found. ", "+" + nodelist + "NODELIST.Z35\r\n",
       "+ FIXED found. It is Magic " + to_capitals(nodelist) + "NODELIST.Z35\n"},
  };
  for (const Case& c : cases) {
    ProcessorRun r = run(c.request);
    EXPECT_EQ(std::vector<std::string>{c.line}, result_lines(r)) << c.request;
    EXPECT_EQ(c.listed, listed(r)) << c.request;
    EXPECT_EQ(c.log, answer_log(r)) << c.request;
  }
#ifndef _WIN32  // FIFOs: POSIX
  // A magic target that is no longer a regular file is not sent either.
  unlink((nodelist + "NODELIST.Z35").c_str());
  mkfifo((nodelist + "NODELIST.Z35").c_str(), 0644);
  ProcessorRun r = run("FIXED\r\n");
  EXPECT_EQ(std::vector<std::string>{"FIXED          found. Not available."}, result_lines(r));
  EXPECT_EQ("", listed(r));
#endif
}

#ifndef _WIN32  // links, FIFOs, and renames over files that others hold open: POSIX

std::string resolved(const std::string& path) {
  std::string out;
  return platform::resolve_path(path, &out) ? out : "<unresolved " + path + ">";
}
// Runs |body| while a watchdog stands ready to unblock anyone who opens the
// FIFO |fifo| for reading; true when it had to.
bool had_to_unblock(const std::string& fifo, const std::function<void()>& body) {
  std::mutex mutex;
  std::condition_variable done_signal;
  bool done = false;
  std::atomic<bool> unblocked{false};
  std::thread watchdog([&] {
    std::unique_lock<std::mutex> lock(mutex);
    if (done_signal.wait_for(lock, std::chrono::seconds(30), [&] { return done; })) return;
    // A writer that comes and goes lets a blocked open and read return.
    const int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) {
      unblocked = true;
      close(fd);
    }
  });
  body();
  {
    std::lock_guard<std::mutex> lock(mutex);
    done = true;
  }
  done_signal.notify_one();
  watchdog.join();
  return unblocked;
}

TEST_F(AnsweringTest, FilesThatChangedAfterIndexing) {
  write_index("README.TXT;1;10 ;\r\nCONFIG.TXT;1;10 ;\r\nPIPE.TXT;1;10 ;\r\nGONE.TXT;1;10 ;\r\n"
              "SUBDIR.TXT;1;10 ;\r\nSHARED.TXT;1;10 ;\r\nPLAIN.TXT;1;10 ;\r\n"
              "SECRET.ZIP;3;10S;\r\n");
  // A local user swapped indexed files for these after the index was built.
  put(sysop_ + "SECRET.ZIP");
  put(pub2_ + "SHARED.TXT");
  put(pub_ + "PLAIN.TXT");
  symlink((sysop_ + "SECRET.ZIP").c_str(), (pub_ + "README.TXT").c_str());
  symlink((base_ + kSep + "FENWA.CNF").c_str(), (pub_ + "CONFIG.TXT").c_str());
  mkfifo((pub_ + "PIPE.TXT").c_str(), 0644);
  mkdir((pub_ + "SUBDIR.TXT").c_str(), 0755);
  symlink("../pub2/SHARED.TXT", (pub_ + "SHARED.TXT").c_str());

  const std::string found = "found. ", not_available = "found. Not available.";
  struct Case {
    const char* what;
    const char* settings;
    bool secured, stamp;
    std::vector<std::string> verdicts;  // README CONFIG PIPE GONE SUBDIR SHARED PLAIN SECRET
    std::string listed;
  } cases[] = {
      {"ordinary session", "", false, true,
       {not_available, not_available, not_available, not_available, not_available, found, found,
        "SECURED Sessions only."},
       "+" + pub_ + "SHARED.TXT\r\n+" + pub_ + "PLAIN.TXT\r\n"},
      {"links out of the areas allowed", "LinksOutOfAreas yes\n", false, true,
       {not_available, found, not_available, not_available, not_available, found, found,
        "SECURED Sessions only."},
       "+" + pub_ + "CONFIG.TXT\r\n+" + pub_ + "SHARED.TXT\r\n+" + pub_ + "PLAIN.TXT\r\n"},
      {"secured session", "", true, true,
       {found, not_available, not_available, not_available, not_available, found, found, found},
       "+" + pub_ + "README.TXT\r\n+" + pub_ + "SHARED.TXT\r\n+" + pub_ + "PLAIN.TXT\r\n+" +
           sysop_ + "SECRET.ZIP\r\n"},
      {"an index without a stamp: every link out of its directory leads outside", "", false,
       false,
       {not_available, not_available, not_available, not_available, not_available,
        not_available, found, "SECURED Sessions only."},
       "+" + pub_ + "PLAIN.TXT\r\n"},
  };
  const char* const names[] = {"README.TXT", "CONFIG.TXT", "PIPE.TXT", "GONE.TXT",
                               "SUBDIR.TXT", "SHARED.TXT", "PLAIN.TXT", "SECRET.ZIP"};
  for (const Case& c : cases) {
    write_settings(c.settings);
    write_index(read_file(base_ + kSep + "NAMES.KLT"), c.stamp);
    ProcessorRun r;
    EXPECT_FALSE(had_to_unblock(pub_ + "PIPE.TXT", [&] { r = run("*.*\r\n", c.secured); }))
        << c.what << ": the FIFO was opened";
    ASSERT_EQ(0, r.exit_code) << c.what << r.console;
    std::vector<std::string> expected;
    for (std::size_t i = 0; i < c.verdicts.size(); ++i) {
      std::string name = names[i];
      expected.push_back(name + std::string(15 - name.size(), ' ') + c.verdicts[i]);
    }
    EXPECT_EQ(expected, result_lines(r)) << c.what;
    EXPECT_EQ(c.listed, listed(r)) << c.what;
  }

  // The log names each path and why it was not sent.
  write_settings("");
  write_index(read_file(base_ + kSep + "NAMES.KLT"));
  ProcessorRun r = run("*.*\r\n");
  const std::string in_pub = "It should be in " + pub_ + " and is 0kB/0 min.";
  EXPECT_EQ("+ README.TXT found. " + in_pub + " Not available: " + pub_ + "README.TXT leads to " +
                resolved(sysop_ + "SECRET.ZIP") + " in a secured-only area.\n"
                "+ CONFIG.TXT found. " + in_pub + " Not available: " + pub_ + "CONFIG.TXT leads to " +
                resolved(base_ + kSep + "FENWA.CNF") + " outside the areas.\n"
                "+ PIPE.TXT found. " + in_pub + " Not available: " + pub_ +
                "PIPE.TXT is not a regular file.\n"
                "+ GONE.TXT found. " + in_pub + " Not available: " + pub_ + "GONE.TXT is gone.\n"
                "+ SUBDIR.TXT found. " + in_pub + " Not available: " + pub_ +
                "SUBDIR.TXT is not a regular file.\n"
                "+ SHARED.TXT found. " + in_pub + "\n"
                "+ PLAIN.TXT found. " + in_pub + "\n"
                "+ SECRET.ZIP found, but SECURED only. \n",
            answer_log(r));
}

// Where the mailer cuts every path at its first blank (the bridge for
// binkd says so), a file whose path holds a blank is answered "Not
// available." and not listed, before any limit counts it.  A mailer that
// takes whole lines gets it.
TEST_F(AnsweringTest, PathsWithABlankWhereTheMailerCutsThem) {
  const std::string spaced = dir_.file("my files") + kSep;
  const std::string magic = dir_.file("my magic.lst");
  make_directory(spaced);
  put(spaced + "SPACED.TXT");
  put(pub_ + "PLAIN.TXT");
  put(magic);
  write_file(base_ + kSep + "NAMES.KLT",
             "LIST;" + magic + ";0; \r\nSPACED.TXT;2;1 ;\r\nPLAIN.TXT;1;1 ;\r\n");
  write_file(base_ + kSep + "DIRS.KLT", pub_ + "\r\n" + spaced + "\r\n" + sysop_ + "\r\n");
  write_file(base_ + kSep + "STAMP.KLT", "2 2\r\n");
  config_.Maxfiles = 1;  // a file not sent takes no place
  write_config();

  for (const bool cut : {true, false}) {
    SCOPED_TRACE(cut ? "binkd" : "a mailer that takes whole lines");
    request_.env.clear();
    if (cut) request_.env.emplace_back("FENWA_NO_BLANK_PATHS", "1");
    ProcessorRun r = run("LIST\r\nSPACED.TXT\r\nPLAIN.TXT\r\n");
    ASSERT_EQ(0, r.exit_code) << r.console;
    if (cut) {
      EXPECT_EQ((std::vector<std::string>{"LIST           found. Not available.",
                                          "SPACED.TXT     found. Not available.",
                                          "PLAIN.TXT      found. "}),
                result_lines(r));
      EXPECT_EQ("+" + pub_ + "PLAIN.TXT\r\n", listed(r));
      const std::string why = ", at which the mailer would cut it.\n";
      EXPECT_NE(std::string::npos,
                answer_log(r).find(" Not available: " + spaced + "SPACED.TXT holds a blank" + why))
          << answer_log(r);
      EXPECT_NE(std::string::npos,
                answer_log(r).find(" Not available: " + magic + " holds a blank" + why))
          << answer_log(r);
    } else {
      EXPECT_EQ((std::vector<std::string>{"LIST           found. ", "SPACED.TXT     found. ",
                                          "PLAIN.TXT      found. Denied because number-limit reached."}),
                result_lines(r));
    }
  }
}

TEST_F(AnsweringTest, AnOpenAreaSwappedForALinkIntoTheSecuredOne) {
  write_index("SECRET.ZIP;2;10 ;\r\n");
  put(sysop_ + "SECRET.ZIP");
  rmdir(pub2_.c_str());
  symlink(sysop_.c_str(), dir_.file("pub2").c_str());
  ProcessorRun r = run("SECRET.ZIP\r\n");
  EXPECT_EQ(std::vector<std::string>{"SECRET.ZIP     found. Not available."}, result_lines(r));
  EXPECT_EQ("", listed(r));
  EXPECT_NE(std::string::npos, r.log.find(" Not available: " + pub2_ +
                                          "SECRET.ZIP lies in a secured-only area.\n"));
  r = run("SECRET.ZIP\r\n", true);
  EXPECT_EQ("+" + pub2_ + "SECRET.ZIP\r\n", listed(r));
}

// An open area inside a secured-only one is secured-only, too: kltidx2
// marks its files so, and a link made after indexing in another open area
// does not carry them to an ordinary session either.
TEST_F(AnsweringTest, ALinkIntoAnOpenAreaInsideTheSecuredOne) {
  const std::string srv = dir_.file("srv") + kSep, nested = srv + "pub" + kSep,
                    other = dir_.file("other") + kSep;
  for (const std::string& d : {srv, nested, other}) make_directory(d);
  put(nested + "NESTED.TXT");
  put(other + "OTHER.TXT");
  write_file(work_ + kSep + "dirs.lst", nested + "\r\n" + other + "\r\n");
  write_file(work_ + kSep + "alias.lst", "");
  write_file(work_ + kSep + "secure.lst", srv + "\r\n");
  run_index_builder();
  const std::string names = read_file(base_ + kSep + "NAMES.KLT");
  EXPECT_NE(std::string::npos, names.find("NESTED.TXT;1;1S;\r\n")) << names;
  EXPECT_NE(std::string::npos, names.find("OTHER.TXT;2;1 ;\r\n")) << names;

  std::remove((other + "OTHER.TXT").c_str());
  ASSERT_EQ(0, symlink((nested + "NESTED.TXT").c_str(), (other + "OTHER.TXT").c_str()));
  ProcessorRun r = run("OTHER.TXT\r\nNESTED.TXT\r\n");
  ASSERT_EQ(0, r.exit_code) << r.console << r.log;
  EXPECT_EQ((std::vector<std::string>{"NESTED.TXT     SECURED Sessions only.",
                                      "OTHER.TXT      found. Not available."}),
            result_lines(r));
  EXPECT_EQ("", listed(r));
  EXPECT_NE(std::string::npos,
            answer_log(r).find(" Not available: " + other + "OTHER.TXT leads to " +
                               resolved(nested + "NESTED.TXT") + " in a secured-only area.\n"))
      << answer_log(r);
  r = run("OTHER.TXT\r\n", true);
  EXPECT_EQ("+" + other + "OTHER.TXT\r\n", listed(r));
}

TEST_F(AnsweringTest, LinksPlantedBeforeIndexing) {
  put(pub_ + "PLAIN.TXT");
  put(sysop_ + "SECRET.ZIP");
  symlink((sysop_ + "SECRET.ZIP").c_str(), (pub_ + "SECRET.LNK").c_str());
  symlink((base_ + kSep + "FENWA.CNF").c_str(), (pub_ + "FENWA.CNF").c_str());
  write_file(work_ + kSep + "dirs.lst", pub_ + "\r\n" + pub2_ + "\r\n");
  write_file(work_ + kSep + "alias.lst", "");
  write_file(work_ + kSep + "secure.lst", sysop_ + "\r\n");
  // The index builder judges the links when it indexes, the processor once
  // more when it answers: the secured file goes to secured sessions only,
  // the mailer's configuration only where links out of the areas are allowed.
  for (bool links_out : {false, true}) {
    write_settings(links_out ? "LinksOutOfAreas yes\n" : "");
    run_index_builder();
    ASSERT_TRUE(file_exists(base_ + kSep + "STAMP.KLT"));
    const std::string configuration =
        links_out ? "FENWA.CNF      found. " : "FENWA.CNF      not found.";
    ProcessorRun r = run("SECRET.LNK\r\nFENWA.CNF\r\nPLAIN.TXT\r\n");
    ASSERT_EQ(0, r.exit_code) << r.console;
    std::vector<std::string> lines = result_lines(r);
    std::sort(lines.begin(), lines.end());  // in the order of the directory
    EXPECT_EQ((std::vector<std::string>{configuration, "PLAIN.TXT      found. ",
                                        "SECRET.LNK     SECURED Sessions only."}),
              lines);
    EXPECT_EQ(std::string::npos, r.response_list.find("SECRET")) << r.response_list;
    EXPECT_EQ(links_out, r.response_list.find("+" + pub_ + "FENWA.CNF\r\n") != std::string::npos)
        << r.response_list;
    EXPECT_NE(std::string::npos, r.response_list.find("+" + pub_ + "PLAIN.TXT\r\n"));
    r = run("SECRET.LNK\r\n", true);
    EXPECT_EQ("+" + pub_ + "SECRET.LNK\r\n", listed(r));
  }
}

TEST_F(PasswordTest, ALinkIntoAProtectedAreaNeedsItsPassword) {
  symlink((pub2_ + "INNER.TXT").c_str(), (pub_ + "INNER.LNK").c_str());
  write_index(read_file(base_ + kSep + "NAMES.KLT") + "INNER.LNK;1;10 ;\r\n");
  EXPECT_EQ(std::vector<std::string>{"INNER.LNK      found. Not available."},
            result_lines(run("INNER.LNK\r\n")));
  EXPECT_EQ("+" + pub_ + "INNER.LNK\r\n", listed(run("INNER.LNK !inner\r\n")));
}

// kltidx2 renumbers the areas while requests are answered: the writer here
// keeps replacing the index pair with kltidx2's own writers, stamp first
// (odd), then the directory index and the name index, then the stamp
// again (even).  Each pair alone is right; a name index read with the
// other pair's directory index sends an open file's number into the
// secured area, where a file of the same name lies.  A rebuild starts as
// each request starts, so that the two overlap, and waits for the request
// to end before the next, so that a complete index stands in between.
TEST_F(AnsweringTest, AnIndexRebuiltWhileRequestsAreAnswered) {
  const std::string extra = dir_.file("extra") + kSep;
  make_directory(extra);
  put(pub_ + "PUBFILE.TXT");
  put(sysop_ + "PUBFILE.TXT");  // the secured copy of a name that is open elsewhere
  put(sysop_ + "SECRET.ZIP");
  put(extra + "EXTRA.TXT");
  struct Pair {
    std::string names, dirs;
    long last_open;
  } pairs[] = {
      {"PUBFILE.TXT;1;10 ;\r\nSECRET.ZIP;2;10S;\r\n", pub_ + "\r\n" + sysop_ + "\r\n", 1},
      {"EXTRA.TXT;1;10 ;\r\nPUBFILE.TXT;2;10 ;\r\nSECRET.ZIP;3;10S;\r\n",
       extra + "\r\n" + pub_ + "\r\n" + sysop_ + "\r\n", 2},
  };
  StampWriter stamp(base_ + kSep + "STAMP.KLT");
  auto rebuild = [&](const Pair& pair) {
    WriteFailure failure;
    ReplacingOutput dirs(&failure), names(&failure);
    if (!stamp.begin_replacement(pair.last_open)) return stamp.error();
    dirs.create(base_ + kSep + "DIRS.KLT");
    names.create(base_ + kSep + "NAMES.KLT");
    dirs.write(pair.dirs);
    names.write(pair.names);
    if (!dirs.commit() || !names.commit()) return failure.Path + ": " + failure.Reason;
    return stamp.complete_replacement() ? std::string() : stamp.error();
  };
  ASSERT_EQ("", rebuild(pairs[0]));
  std::mutex mutex;
  std::condition_variable changed;
  int requests_started = 0;
  bool stop = false;
  std::string builder_error;
  std::atomic<int> rebuilds{0};
  std::thread builder([&] {
    for (int seen = 0, built = 0;; ++seen) {
      std::unique_lock<std::mutex> lock(mutex);
      changed.wait(lock, [&] { return stop || requests_started > seen; });
      if (stop) return;
      seen = requests_started - 1;
      lock.unlock();
      const std::string error = rebuild(pairs[++built % 2]);
      if (!error.empty()) {
        builder_error = error;
        return;
      }
      ++rebuilds;
    }
  });
  struct StopAndJoin {  // also when an assertion ends the test
    std::mutex& mutex;
    std::condition_variable& changed;
    bool& stop;
    std::thread& thread;
    ~StopAndJoin() {
      {
        std::lock_guard<std::mutex> lock(mutex);
        stop = true;
      }
      changed.notify_all();
      thread.join();
    }
  } stop_and_join{mutex, changed, stop, builder};
  auto start_request = [&] {
    {
      std::lock_guard<std::mutex> lock(mutex);
      ++requests_started;
    }
    changed.notify_all();
  };
  int runs = 0;
  for (; runs < 60 || rebuilds < 50; ++runs) {
    ASSERT_LT(runs, 1000) << "the builder stopped: " << builder_error;
    start_request();
    ProcessorRun r = run("*.*\r\n");
    ASSERT_EQ(0, r.exit_code) << r.console;
    ASSERT_EQ(std::string::npos, r.response_list.find(sysop_)) << "run " << runs;
    ASSERT_NE(std::string::npos, r.response_list.find("+" + pub_ + "PUBFILE.TXT\r\n"))
        << "run " << runs << ": " << r.response_list;
    for (const std::string& line : result_lines(r))
      ASSERT_EQ(std::string::npos, line.find("Not available")) << "run " << runs;
  }
}
// Passwords judge a file by where it really lies and what it really is,
// as the secured-only rule does: an open area that is a link to a
// protected one, and a link under another name to a protected file, ask
// the password, and the file lists leave them out.
TEST_F(AnsweringTest, PasswordsJudgeResolvedPaths) {
  const std::string club = dir_.file("club") + kSep, alias = dir_.file("alias") + kSep;
  make_directory(club);
  ASSERT_EQ(0, symlink(club.c_str(), dir_.file("alias").c_str()));
  put(club + "CLUB.ZIP");
  put(pub_ + "OPEN.TXT");
  put(pub_ + "SECRET.TXT");
  ASSERT_EQ(0, symlink("SECRET.TXT", (pub_ + "FREE.TXT").c_str()));
  write_file(work_ + kSep + "dirs.lst", pub_ + "\r\n" + club + "\r\n" + alias + "\r\n");
  write_file(work_ + kSep + "alias.lst", "");
  write_file(work_ + kSep + "secure.lst", "");
  write_settings("Password Sesam Area " + club + "\nPassword Word File secret.txt\n");
  run_index_builder();
  const std::string all = read_file(base_ + kSep + "ALLFILES.TXT");
  EXPECT_NE(std::string::npos, all.find("OPEN.TXT")) << all;
  for (const char* hidden : {"CLUB.ZIP", "SECRET.TXT", "FREE.TXT"})
    EXPECT_EQ(std::string::npos, all.find(hidden)) << hidden << all;

  struct Case {
    const char* request;
    std::vector<std::string> lines;
    std::string listed;
  } cases[] = {
      {"CLUB.ZIP\r\nOPEN.TXT\r\n", {"OPEN.TXT       found. ", "CLUB.ZIP       not found."},
       "+" + pub_ + "OPEN.TXT\r\n"},
      {"CLUB.ZIP !sesam\r\n", {"CLUB.ZIP       found. ", "CLUB.ZIP       found. "},
       "+" + club + "CLUB.ZIP\r\n+" + alias + "CLUB.ZIP\r\n"},
      {"FREE.TXT\r\n", {"FREE.TXT       found. Not available."}, ""},
      {"FREE.TXT !word\r\n", {"FREE.TXT       found. "}, "+" + pub_ + "FREE.TXT\r\n"},
  };
  for (const Case& c : cases) {
    ProcessorRun r = run(c.request);
    ASSERT_EQ(0, r.exit_code) << c.request << r.console;
    EXPECT_EQ(c.lines, result_lines(r)) << c.request;
    EXPECT_EQ(c.listed, listed(r)) << c.request;
  }
  ProcessorRun r = run("*.*\r\n");
  for (const char* hidden : {"CLUB.ZIP", "SECRET.TXT", "FREE.TXT"})
    EXPECT_EQ(std::string::npos, listed(r).find(hidden)) << hidden << listed(r);
  EXPECT_NE(std::string::npos,
            answer_log(r).find(" Not available: " + pub_ + "FREE.TXT leads to " +
                               resolved(pub_ + "SECRET.TXT") +
                               " under a protected name, without its password.\n"))
      << answer_log(r);
}

// A local user who may write in a newest-file magic's directory plants
// links to the secured-only area and to the settings: an ordinary caller
// still gets the newest nodelist, a secured one the secured file, and the
// settings go to nobody.
TEST_F(AnsweringTest, LinksPlantedForANewestFileMagic) {
  const std::string nodelist = dir_.file("nodelist") + kSep;
  make_directory(nodelist);
  put(nodelist + "NODELIST.Z35", 1700000000);
  put(nodelist + "NODELIST.Z42", 1700600000);
  put(sysop_ + "SECRET.ZIP", 1900000000);
  put(base_ + kSep + "FENWA.SET", 2000000000, "# the newest file of all\n");
  write_file(work_ + kSep + "dirs.lst", pub_ + "\r\n");
  write_file(work_ + kSep + "alias.lst", "NODELIST " + nodelist + "NODELIST.Z??\r\n");
  write_file(work_ + kSep + "secure.lst", sysop_ + "\r\n");
  run_index_builder();
  ASSERT_EQ(0, symlink((sysop_ + "SECRET.ZIP").c_str(), (nodelist + "NODELIST.Z98").c_str()));
  ASSERT_EQ(0, symlink((base_ + kSep + "FENWA.SET").c_str(), (nodelist + "NODELIST.Z99").c_str()));
  EXPECT_EQ("+" + nodelist + "NODELIST.Z42\r\n", listed(run("NODELIST\r\n")));
  EXPECT_EQ("+" + nodelist + "NODELIST.Z98\r\n", listed(run("NODELIST\r\n", true)));
}

// An Area line that names none of the areas, however it slipped, stops the
// run as a bad line does: what it was meant to protect is never sent.
TEST_F(PasswordTest, AnAreaThatNamesNoAreaEndsTheRun) {
  std::string capitals = pub2_;
  capitals.replace(capitals.size() - 5, 4, "PUB2");
  for (const std::string& area : {capitals, pub2_ + " members only"}) {
    write_settings("LinksOutOfAreas no\nPassword Inner Area " + area + "\n");
    ProcessorRun r = run("OPEN.TXT\r\nINNER.TXT\r\n");
    EXPECT_EQ(50, r.exit_code) << area;
    std::string shown = area;
    if (shown.back() != kSep[0]) shown += kSep;
    const std::string fatal = "*** FATAL ***: " + base_ + kSep + "FENWA.SET line 2: Area " + shown +
                              " is no directory of the lists";
    EXPECT_NE(std::string::npos, r.console.find(fatal)) << r.console;
    EXPECT_NE(std::string::npos, r.log.find(fatal)) << r.log;
    EXPECT_EQ("", listed(r)) << area;
    // Nor a reply cut short: the list is empty, the packet gone.
    EXPECT_EQ("", r.response_list) << area;
    for (const std::string& name : directory_entries(base_))
      EXPECT_EQ(std::string::npos, name.find(".PKT")) << area << ": " << name;
  }
  // Written another way, it names its area.
  write_settings("Password Inner Area " + dir_.path() + kSep + kSep + "pub" + kSep + ".." + kSep +
                 "pub2" + kSep + "." + "\n");
  EXPECT_EQ(std::vector<std::string>{"INNER.TXT      not found."}, result_lines(run("INNER.TXT\r\n")));
  EXPECT_EQ("+" + pub2_ + "INNER.TXT\r\n", listed(run("INNER.TXT !inner\r\n")));
}

#endif  // _WIN32

}  // namespace
