// fenwasrif as binkd runs it: the real bridge and the real processor on
// real files.  Exact response lists, exit codes, messages and log lines.
#include "bridge.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <regex>
#include <set>

#include "config.h"
#include "test_util.h"

namespace {

const std::string kBin = FENWA_BIN_DIR;

struct Outcome {
  int exit_code = -1;
  std::string output;  // stdout and stderr
};

// Starts |argv| in |cwd| with WQ set to |wq| (unset when empty) and
// TMPDIR to |tmp|, its output into the file |output|; -1 when it cannot be
// started.
pid_t spawn(const std::vector<std::string>& argv, const std::string& wq, const std::string& tmp,
            const std::string& output, const std::string& cwd = "/") {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = fork();
  if (pid != 0) return pid;
  int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  int in = open("/dev/null", O_RDONLY);
  if (out < 0 || in < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(out, 2) < 0 ||
      chdir(cwd.c_str()) != 0)
    _exit(126);
  if (wq.empty())
    unsetenv("WQ");
  else
    setenv("WQ", wq.c_str(), 1);
  setenv("TMPDIR", tmp.c_str(), 1);
  execv(args[0], args.data());
  _exit(127);
}

int wait_for(pid_t pid) {
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) < 0) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<std::string> entries_of(const std::string& dir) {
  std::vector<std::string> found;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d))
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
        found.push_back(e->d_name);
    closedir(d);
  }
  return found;
}

std::vector<std::string> packets_in(const std::string& dir) {
  static const std::regex name("[0-9A-F]{8}\\.PKT");
  std::vector<std::string> found;
  for (const std::string& entry : entries_of(dir))
    if (std::regex_match(entry, name)) found.push_back(entry);
  return found;
}

// The to-name, the subject and the text of a reply packet, and whether it
// ends as every whole reply does.
struct Reply {
  std::string to, subject, text;
  bool whole = false;
};

Reply read_reply(const std::string& bytes) {
  Reply r;
  std::size_t pos = 58 + 14 + 20;
  auto next_string = [&](std::string* s) {
    std::size_t nul = bytes.find('\0', pos);
    if (nul == std::string::npos) return false;
    *s = bytes.substr(pos, nul - pos);
    pos = nul + 1;
    return true;
  };
  std::string from;
  if (bytes.size() < pos || !next_string(&r.to) || !next_string(&from) ||
      !next_string(&r.subject) || !next_string(&r.text))
    return r;
  r.whole = bytes.substr(pos - 1) == std::string("\0\0\0 ", 4);
  return r;
}

class BridgeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = dir_.file("base");
    pub_ = dir_.file("pub") + "/";
    secret_ = dir_.file("secret") + "/";
    for (const std::string& d :
         {base_, pub_, secret_, dir_.file("in"), dir_.file("out"), dir_.file("tmp")})
      mkdir(d.c_str(), 0755);
    config_ = new_configuration();
    config_.SysopName = "Ann Swer";
    config_.Minbps = 0;
    write_config();
    write_file(base_ + "/NAMES.KLT",
               "FILES;MAGIC/FILES.LST;0; \r\n"
               "README.TXT;1;2048 ;\r\n"
               "A.ZIP;1;3000 ;\r\n"
               "B.ZIP;2;5000S;\r\n");
    write_file(base_ + "/DIRS.KLT", pub_ + "\r\n" + secret_ + "\r\n");
    request_list_ = dir_.file("in/e7bcff9e.req");
    response_list_ = dir_.file("out/00f00001.rsp");
    srif_ = dir_.file("out/00f00001.srf");
    write_file(request_list_, "readme.txt\n*.zip\nFILES\nNOPE.ARJ\n");
    write_srif(srif_lines());
  }

  void write_config() { write_file(base_ + "/FENWA.CNF", encode_config(config_)); }

  std::string srif_lines(const std::string& aka = "2:240/1.7@fidonet",
                         const std::string& status = "UNPROTECTED") const {
    return "Sysop Cal Q Ler\nAKA " + aka + "\nAKA 2:240/2@fidonet\nBaud 115200\nTime -1\n"
           "RequestList " + request_list_ + "\nResponseList " + response_list_ +
           "\nRemoteStatus " + status + "\nSystemStatus UNLISTED\nCallerID 127.0.0.1\n"
           "SessionType OTHER\n";
  }
  void write_srif(const std::string& text) { write_file(srif_, text); }

  Outcome run(const std::string& wq, const std::string& program = kBin + "/fenwasrif",
              const std::string& cwd = "/") {
    Outcome r;
    r.exit_code = wait_for(spawn({program, srif_}, wq, dir_.file("tmp"), dir_.file("output"), cwd));
    r.output = read_file(dir_.file("output"));
    return r;
  }

  // The response list with the run's packet name put back to a fixed word.
  std::string response_list_with(std::string* packet) {
    std::string text = read_file(response_list_);
    std::smatch m;
    static const std::regex first("^-(.*/([0-9A-F]{8}\\.PKT))\r\n");
    if (!std::regex_search(text, m, first)) return text;
    *packet = m[1];
    return "-<packet>\r\n" + m.suffix().str();
  }

  std::string log() const { return read_file(base_ + "/FENWA.LOG"); }

  ScratchDir dir_;
  std::string base_, pub_, secret_, request_list_, response_list_, srif_;
  ConfigRecord config_;
};

TEST_F(BridgeTest, ServesAUnixRequestListAndRenamesThePacket) {
  Outcome r = run(base_);
  ASSERT_EQ(0, r.exit_code) << r.output;
  std::string packet;
  EXPECT_EQ("-<packet>\r\n+MAGIC/FILES.LST\r\n+" + pub_ + "README.TXT\r\n+" + pub_ + "A.ZIP\r\n",
            response_list_with(&packet));
  EXPECT_EQ(base_ + "/" + packets_in(base_).at(0), packet);
  EXPECT_EQ(1u, packets_in(base_).size());
  EXPECT_FALSE(file_exists(base_ + "/FENWA002.PKT"));

  Reply reply = read_reply(read_file(packet));
  EXPECT_TRUE(reply.whole);
  EXPECT_EQ("Cal Q Ler", reply.to);
  EXPECT_EQ("Your request", reply.subject);
  EXPECT_NE(std::string::npos, reply.text.find("\x01INTL 2:240/1 2:241/5\r\n"));
  EXPECT_NE(std::string::npos, reply.text.find("\x01TOPT 7\r\n"));
  EXPECT_NE(std::string::npos, reply.text.find("\r\nHello Cal,\r\n"));
  EXPECT_NE(std::string::npos, reply.text.find("B.ZIP          SECURED Sessions only.\r\n"));
  EXPECT_NE(std::string::npos, reply.text.find("NOPE.ARJ       not found.\r\n"));
  EXPECT_NE(std::string::npos, log().find(": Request by: Cal_Q_Ler @ 2:240/1.7\n"));
  EXPECT_EQ(std::string::npos, log().find("fenwasrif"));
  EXPECT_EQ(std::string::npos, r.output.find("fenwasrif:")) << r.output;
  EXPECT_TRUE(entries_of(dir_.file("tmp")).empty());  // the private files are gone
}

// The processor runs in the base directory; a relative WQ must still name
// the same place for it.
TEST_F(BridgeTest, ARelativeWqNamesTheSamePlace) {
  Outcome r = run("base", kBin + "/fenwasrif", dir_.path());
  ASSERT_EQ(0, r.exit_code) << r.output;
  std::string packet;
  EXPECT_EQ("-<packet>\r\n+MAGIC/FILES.LST\r\n+" + pub_ + "README.TXT\r\n+" + pub_ + "A.ZIP\r\n",
            response_list_with(&packet));
  EXPECT_EQ(base_ + "/" + packets_in(base_).at(0), packet);
}

TEST_F(BridgeTest, AProtectedSessionGetsTheSecuredFile) {
  write_srif(srif_lines("2:240/1@fidonet", "PROTECTED"));
  ASSERT_EQ(0, run(base_).exit_code);
  std::string packet;
  EXPECT_EQ("-<packet>\r\n+MAGIC/FILES.LST\r\n+" + pub_ + "README.TXT\r\n+" + pub_ +
                "A.ZIP\r\n+" + secret_ + "B.ZIP\r\n",
            response_list_with(&packet));
  EXPECT_NE(std::string::npos, log().find("   SECURED Session.\n"));
}

// 115200 taken modulo 65536 would be 49664, below this limit.
TEST_F(BridgeTest, AFastLineStaysFast) {
  config_.Minbps = 60000;
  write_config();
  ASSERT_EQ(0, run(base_).exit_code);
  std::string packet;
  EXPECT_NE(std::string::npos, response_list_with(&packet).find("README.TXT"));

  // A slow line is refused; the refusal still goes to the caller.
  std::string slow = srif_lines();
  slow.replace(slow.find("115200"), 6, "9600");
  write_srif(slow);
  ASSERT_EQ(0, run(base_).exit_code);
  EXPECT_EQ("-<packet>\r\n", response_list_with(&packet));
  Reply reply = read_reply(read_file(packet));
  EXPECT_TRUE(reply.whole);
  EXPECT_NE(std::string::npos, reply.text.find("refused because your connect-speed is too slow"));
}

TEST_F(BridgeTest, APathWithABlankIsLeftOutAndLogged) {
  mkdir(dir_.file("my files").c_str(), 0755);
  write_file(base_ + "/DIRS.KLT", dir_.file("my files") + "/\r\n" + secret_ + "\r\n");
  Outcome r = run(base_);
  ASSERT_EQ(0, r.exit_code);
  std::string packet;
  EXPECT_EQ("-<packet>\r\n+MAGIC/FILES.LST\r\n", response_list_with(&packet));
  const std::string message =
      "fenwasrif: left out " + dir_.file("my files") + "/README.TXT: the mailer cannot send a path with a blank";
  EXPECT_NE(std::string::npos, r.output.find(message + "\n")) << r.output;
  EXPECT_NE(std::string::npos, log().find(message + "\n")) << log();
}

TEST_F(BridgeTest, BadInputSendsNothing) {
  struct Case {
    const char* what;
    std::string srif;   // empty: no SRIF file at all
    bool set_wq;
    bool remove_request_list;
    int exit_code;
    std::string message;
  } cases[] = {
      {"no SRIF file", "", true, false, kBridgeExitBadInput,
       "cannot read the SRIF file " + srif_},
      {"no RequestList", "AKA 2:240/1\nBaud 9600\nResponseList " + response_list_ + "\n", true,
       false, kBridgeExitBadInput, "no RequestList in the SRIF file"},
      {"no ResponseList", "AKA 2:240/1\nBaud 9600\nRequestList " + request_list_ + "\n", true,
       false, kBridgeExitBadInput, "no ResponseList in the SRIF file"},
      {"no AKA", "Baud 9600\nRequestList " + request_list_ + "\nResponseList " + response_list_ + "\n",
       true, false, kBridgeExitBadInput, "no AKA in the SRIF file"},
      {"bad address", srif_lines("2:240.1@fidonet"), true, false, kBridgeExitBadInput,
       "the address \"2:240.1@fidonet\" in the SRIF file does not parse"},
      {"no request list", srif_lines(), true, true, kBridgeExitBadInput,
       "cannot read the request list " + request_list_},
      {"no WQ", srif_lines(), false, false, kBridgeExitNoWq,
       "WQ is not set: put it into the mailer's environment"},
      // Caller text neither forges a log line nor steers a terminal.
      {"escape in the address", srif_lines("2:240/1\x1B[2J@fidonet"), true, false,
       kBridgeExitBadInput, "the address \"2:240/1\\x1B[2J@fidonet\" in the SRIF file does not parse"},
      {"carriage return in the speed",
       "AKA 2:240/1\nBaud 96\r? 01 Jan 00:00:00 FENWA down\nRequestList " + request_list_ +
           "\nResponseList " + response_list_ + "\n",
       true, false, kBridgeExitBadInput,
       "the Baud value \"96\\x0D? 01 Jan 00:00:00 FENWA down\" in the SRIF file is not a number"},
      {"escape in the request list's name",
       "AKA 2:240/1\nBaud 9600\nRequestList " + dir_.file("in/\x1B]0;x\x07.req") +
           "\nResponseList " + response_list_ + "\n",
       true, false, kBridgeExitBadInput,
       "cannot read the request list " + dir_.file("in/\\x1B]0;x\\x07.req")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::remove(srif_.c_str());
    if (!c.srif.empty()) write_srif(c.srif);
    write_file(request_list_, "README.TXT\n");
    if (c.remove_request_list) std::remove(request_list_.c_str());
    write_file(response_list_, "+/etc/passwd\r\n");
    write_file(base_ + "/FENWA.LOG", "");

    Outcome r = run(c.set_wq ? base_ : "");
    EXPECT_EQ(c.exit_code, r.exit_code);
    EXPECT_EQ("fenwasrif: " + c.message + "; nothing is sent\n", r.output);
    // Without an SRIF file, or one that names none, the bridge does not
    // know the list.
    const bool list_known = c.srif.find("ResponseList") != std::string::npos;
    EXPECT_EQ(list_known ? "" : "+/etc/passwd\r\n", read_file(response_list_));
    std::string logged = c.set_wq ? "fenwasrif: " + c.message + "; nothing is sent\n" : "";
    std::string log_text = log();
    EXPECT_EQ(logged, log_text.empty() ? "" : log_text.substr(27));
    EXPECT_TRUE(packets_in(base_).empty());
    EXPECT_TRUE(entries_of(dir_.file("tmp")).empty());
  }
}

TEST_F(BridgeTest, AProcessorFailureSendsNothing) {
  std::remove((base_ + "/NAMES.KLT").c_str());
  write_file(response_list_, "+/etc/passwd\r\n");
  Outcome r = run(base_);
  EXPECT_EQ(50, r.exit_code);
  EXPECT_EQ("", read_file(response_list_));
  EXPECT_TRUE(packets_in(base_).empty());
  EXPECT_FALSE(file_exists(base_ + "/FENWA002.PKT"));
  EXPECT_NE(std::string::npos,
            log().find("*** FATAL ***: Could not open Name-Index-File\n? "));
  EXPECT_NE(std::string::npos, log().find(" fenwasrif: fenwaos2 ended with exit code 50; nothing is sent\n"));
}

TEST_F(BridgeTest, TheProcessorMustStandBesideTheBridge) {
  const std::string alone = dir_.file("fenwasrif");
  write_file(alone, read_file(kBin + "/fenwasrif"));
  chmod(alone.c_str(), 0755);
  write_file(response_list_, "+/etc/passwd\r\n");
  Outcome r = run(base_, alone);
  EXPECT_EQ(kBridgeExitSystem, r.exit_code);
  EXPECT_NE(std::string::npos, r.output.find("cannot start " + dir_.file("fenwaos2")));
  EXPECT_EQ("", read_file(response_list_));
}

// Address-space limits mean nothing to a program built with sanitizers,
// which reserve terabytes up front.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSpaceLimitWorks = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSpaceLimitWorks = false;
#else
constexpr bool kAddressSpaceLimitWorks = true;
#endif
#else
constexpr bool kAddressSpaceLimitWorks = true;
#endif

// A caller can send a request list of any size: the bridge must not hold
// it in memory.  Bridge and processor get 32 MB of address space for a
// 40 MB list.
TEST_F(BridgeTest, AHugeRequestListNeedsLittleMemory) {
  if (!kAddressSpaceLimitWorks) GTEST_SKIP() << "built with a sanitizer";
  {
    std::ofstream list(request_list_, std::ios::binary | std::ios::trunc);
    list << "readme.txt\n";
    const std::string filler(1 << 20, '\n');
    for (int i = 0; i < 40; ++i) list << filler;
  }
  const std::string limited = "ulimit -v 32768 && exec \"$0\" \"$1\"";
  int exit_code = wait_for(spawn({"/bin/sh", "-c", limited, kBin + "/fenwasrif", srif_}, base_,
                                 dir_.file("tmp"), dir_.file("output")));
  ASSERT_EQ(0, exit_code) << read_file(dir_.file("output"));
  std::string packet;
  EXPECT_EQ("-<packet>\r\n+" + pub_ + "README.TXT\r\n", response_list_with(&packet));
}

// Mailers run sessions side by side while the processor always writes the
// same packet: every caller must get its own reply, whole.
TEST_F(BridgeTest, RequestsAtTheSameMomentGetTheirOwnReplies) {
  constexpr int kCallers = 2;
  constexpr int kRounds = 10;
  std::set<std::string> names;
  for (int round = 0; round < kRounds; ++round) {
    pid_t pids[kCallers];
    std::string responses[kCallers];
    for (int i = 0; i < kCallers; ++i) {
      std::string n = std::to_string(round) + "-" + std::to_string(i);
      responses[i] = dir_.file("out/" + n + ".rsp");
      write_file(dir_.file("in/" + n + ".req"), "*.ZIP\nREADME.TXT\n");
      write_file(dir_.file("out/" + n + ".srf"),
                 "Sysop Caller " + n + "\nAKA 2:240/" + std::to_string(100 + i) +
                     "@fidonet\nBaud 115200\nRequestList " + dir_.file("in/" + n + ".req") +
                     "\nResponseList " + responses[i] + "\nRemoteStatus UNPROTECTED\n");
    }
    for (int i = 0; i < kCallers; ++i) {
      std::string n = std::to_string(round) + "-" + std::to_string(i);
      pids[i] = spawn({kBin + "/fenwasrif", dir_.file("out/" + n + ".srf")}, base_,
                      dir_.file("tmp"), dir_.file("out/" + n + ".txt"));
    }
    for (int i = 0; i < kCallers; ++i) ASSERT_EQ(0, wait_for(pids[i])) << round << " " << i;
    for (int i = 0; i < kCallers; ++i) {
      std::string text = read_file(responses[i]);
      std::smatch m;
      ASSERT_TRUE(std::regex_search(text, m, std::regex("^-(.*\\.PKT)\r\n"))) << text;
      EXPECT_EQ(3u, std::count(text.begin(), text.end(), '\n')) << text;
      std::string packet = m[1];
      EXPECT_TRUE(names.insert(packet).second) << packet;
      Reply reply = read_reply(read_file(packet));
      EXPECT_TRUE(reply.whole) << packet;
      EXPECT_EQ("Caller " + std::to_string(round) + "-" + std::to_string(i), reply.to);
      EXPECT_NE(std::string::npos,
                reply.text.find("INTL 2:240/" + std::to_string(100 + i) + " 2:241/5\r\n"));
    }
  }
  EXPECT_EQ(static_cast<std::size_t>(kCallers * kRounds), packets_in(base_).size());
  EXPECT_TRUE(entries_of(dir_.file("tmp")).empty());
}

}  // namespace
