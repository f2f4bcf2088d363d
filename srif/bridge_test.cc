// fenwasrif as binkd runs it: the real bridge and the real processor on
// real files.  Exact response lists, exit codes, messages and log lines.
#include "bridge.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#ifndef _WIN32
#include <fcntl.h>
#endif

#include <cstring>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "config.h"
#include "file_util.h"
#include "packet_reader.h"
#include "platform.h"
#include "process.h"
#include "program_run.h"
#include "request_store.h"
#include "sample_config.h"
#include "scratch_dir.h"
#include "stamp_matcher.h"
#include "text.h"

namespace {

const std::string kBin = FENWA_BIN_DIR;
const std::string kSep(1, platform::kPathSeparator);

// Runs |program| on the SRIF file |srif| in |cwd| with WQ set to |wq|
// (unset when empty) and the temporary directory to |tmp|.
ProcessLaunch bridge_launch(const std::string& program, const std::string& srif,
                        const std::string& wq, const std::string& tmp,
                        const std::string& cwd = "/") {
  ProcessLaunch launch;
  launch.program = program;
  launch.args = {srif};
  launch.working_directory = cwd;
  if (wq.empty())
    launch.unset_env("WQ");
  else
    launch.set_env("WQ", wq);
  launch.set_env("TMPDIR", tmp);
  launch.set_env("TMP", tmp);  // Windows' name for it
  return launch;
}

ProcessResult run_bridge(const std::string& program, const std::string& srif,
                         const std::string& wq, const std::string& tmp,
                         const std::string& cwd = "/") {
  return run_text_mode(bridge_launch(program, srif, wq, tmp, cwd));
}

std::vector<std::string> packets_in(const std::string& dir) {
  static const std::regex name("[0-9A-F]{8}\\.PKT");
  std::vector<std::string> found;
  for (const std::string& entry : directory_entries(dir))
    if (std::regex_match(entry, name)) found.push_back(entry);
  return found;
}

// The reply packet at |path|, read whole.
ReplyPacket read_reply(const std::string& path) { return read_reply_packet(read_file(path)); }

// Every field in its place and the packet's end behind the message.
bool whole(const ReplyPacket& reply) {
  return reply.valid && reply.tail == std::string("\0\0 ", 3);
}

class BridgeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = dir_.file("base");
    pub_ = dir_.file("pub") + "/";
    secret_ = dir_.file("secret") + "/";
    for (const std::string& d :
         {base_, pub_, secret_, dir_.file("in"), dir_.file("out"), dir_.file("tmp")})
      make_directory(d);
    config_ = sample_config("Ann Swer");
    write_config();
    write_file(base_ + "/NAMES.KLT",
               "FILES;MAGIC/FILES.LST;0; \r\n"
               "README.TXT;1;2048 ;\r\n"
               "A.ZIP;1;3000 ;\r\n"
               "B.ZIP;2;5000S;\r\n");
    write_file(base_ + "/DIRS.KLT", pub_ + "\r\n" + secret_ + "\r\n");
    // The processor sends only what is there; it runs in the base directory.
    make_directory(base_ + kSep + "MAGIC");
    for (const std::string& f : {base_ + kSep + "MAGIC" + kSep + "FILES.LST", pub_ + "README.TXT",
                                 pub_ + "A.ZIP", secret_ + "B.ZIP"})
      write_file(f, "x");
    request_list_ = dir_.file("in/e7bcff9e.req");
    response_list_ = dir_.file("out/00f00001.rsp");
    srif_ = dir_.file("out/00f00001.srf");
    write_file(request_list_, "readme.txt\n*.zip\nFILES\nNOPE.ARJ\n");
    write_srif(srif_lines());
  }

  void write_config() { write_sample_config(base_, config_); }

  std::string srif_lines(const std::string& aka = "2:240/1.7@fidonet",
                         const std::string& status = "UNPROTECTED") const {
    return "Sysop Cal Q Ler\nAKA " + aka + "\nAKA 2:240/2@fidonet\nBaud 115200\nTime -1\n"
           "RequestList " + request_list_ + "\nResponseList " + response_list_ +
           "\nRemoteStatus " + status + "\nSystemStatus UNLISTED\nCallerID 127.0.0.1\n"
           "SessionType OTHER\n";
  }
  void write_srif(const std::string& text) { write_file(srif_, text); }

  ProcessResult run(const std::string& wq, const std::string& program = kBin + "/fenwasrif",
                    const std::string& cwd = "/") {
    return run_bridge(program, srif_, wq, dir_.file("tmp"), cwd);
  }

  // The response list with the run's packet name put back to a fixed word.
  std::string response_list_with(std::string* packet) {
    std::string text = read_file(response_list_);
    std::smatch m;
    static const std::regex first("^-(.*[/\\\\]([0-9A-F]{8}\\.PKT))\r\n");
    if (!std::regex_search(text, m, first)) return text;
    *packet = m[1];
    return "-<packet>\r\n" + m.suffix().str();
  }

  std::string log() const { return from_text_mode(read_file(base_ + "/FENWA.LOG")); }

#ifndef _WIN32
  // The bridge beside a stand-in processor that writes $FAKE_LIST as its
  // response list and the packet FE012345.PKT, and kills itself when
  // $FAKE_KILL is set; the directory of both.
  std::string install_standin_processor() {
    std::string bin = dir_.file("bin");
    mkdir(bin.c_str(), 0755);
    write_file(bin + "/fenwasrif", read_file(kBin + "/fenwasrif"));
    write_file(bin + "/fenwaos2", "#!/bin/sh\nprintf '%s' \"$FAKE_LIST\" >\"$3\"\n"
                                  ": >\"$WQ/FE012345.PKT\"\n"
                                  "[ -z \"$FAKE_KILL\" ] || kill -9 $$\n");
    chmod((bin + "/fenwasrif").c_str(), 0755);
    chmod((bin + "/fenwaos2").c_str(), 0755);
    return bin;
  }
#endif

  ScratchDir dir_;
  std::string base_, pub_, secret_, request_list_, response_list_, srif_;
  ConfigRecord config_;
};

TEST_F(BridgeTest, ServesAUnixRequestListAndRenamesThePacket) {
  ProcessResult r = run(base_);
  ASSERT_EQ(0, r.status()) << r.err;
  std::string packet;
  EXPECT_EQ("-<packet>\r\n+MAGIC/FILES.LST\r\n+" + pub_ + "README.TXT\r\n+" + pub_ + "A.ZIP\r\n",
            response_list_with(&packet));
  EXPECT_EQ(base_ + kSep + packets_in(base_).at(0), packet);
  EXPECT_EQ(1u, packets_in(base_).size());
  EXPECT_FALSE(file_exists(base_ + "/FENWA002.PKT"));

  ReplyPacket reply = read_reply(packet);
  EXPECT_TRUE(whole(reply));
  EXPECT_EQ("Cal Q Ler", reply.to);
  EXPECT_EQ("Your request", reply.subject);
  EXPECT_NE(std::string::npos, reply.text.find("\x01INTL 2:240/1 2:241/5\r\n"));
  EXPECT_NE(std::string::npos, reply.text.find("\x01TOPT 7\r\n"));
  EXPECT_NE(std::string::npos, reply.text.find("\r\nHello Cal,\r\n"));
  EXPECT_NE(std::string::npos, reply.text.find("B.ZIP          SECURED Sessions only.\r\n"));
  EXPECT_NE(std::string::npos, reply.text.find("NOPE.ARJ       not found.\r\n"));
  EXPECT_NE(std::string::npos, log().find(": Request by: Cal_Q_Ler @ 2:240/1.7\n"));
  EXPECT_EQ(std::string::npos, log().find("fenwasrif"));
  EXPECT_EQ("", r.err);
  // The processor's console goes to whoever runs the mailer.
  EXPECT_EQ(0u, r.out.find("Wyncrest RequestProcessor V0.995OS2\n")) << r.out;
  EXPECT_TRUE(directory_entries(dir_.file("tmp")).empty());  // the private files are gone
}

// The processor runs in the base directory; a relative WQ must still name
// the same place for it.
TEST_F(BridgeTest, ARelativeWqNamesTheSamePlace) {
  ProcessResult r = run("base", kBin + "/fenwasrif", dir_.path());
  ASSERT_EQ(0, r.status()) << r.err;
  std::string packet;
  EXPECT_EQ("-<packet>\r\n+MAGIC/FILES.LST\r\n+" + pub_ + "README.TXT\r\n+" + pub_ + "A.ZIP\r\n",
            response_list_with(&packet));
  EXPECT_EQ(base_ + kSep + packets_in(base_).at(0), packet);
}

// What comes through a mailer is a caller's request and counts against its
// quotas, whatever the mailer's own environment holds.
TEST_F(BridgeTest, AMailersRequestIsNeverATrial) {
  ProcessLaunch launch = bridge_launch(kBin + "/fenwasrif", srif_, base_, dir_.file("tmp"));
  launch.set_env("FENWA_TRIAL", "1");
  const ProcessResult r = run_text_mode(launch);
  ASSERT_EQ(0, r.status()) << r.err;
  EXPECT_EQ(std::string::npos, log().find("Trial")) << log();
  RequestStore store;
  std::string error;
  Usage used;
  ASSERT_TRUE(store.open(base_ + "/FENWA.DB", 1000, &error)) << error;
  ASSERT_TRUE(store.usage("2:240/1.7", 0, &used, &error)) << error;
  EXPECT_EQ(3, used.Files);
}

TEST_F(BridgeTest, AProtectedSessionGetsTheSecuredFile) {
  write_srif(srif_lines("2:240/1@fidonet", "PROTECTED"));
  ASSERT_EQ(0, run(base_).status());
  std::string packet;
  EXPECT_EQ("-<packet>\r\n+MAGIC/FILES.LST\r\n+" + pub_ + "README.TXT\r\n+" + pub_ +
                "A.ZIP\r\n+" + secret_ + "B.ZIP\r\n",
            response_list_with(&packet));
  EXPECT_NE(std::string::npos, log().find("   SECURED Session.\n"));
}

// binkd marks the whole session PROTECTED when the caller gave the password
// of one of its addresses; the rules hold Protected and Listed only through
// the address whose password that is, which binkd's configuration tells.
// Without it, a caller of two addresses proves neither, and the log says so.
TEST_F(BridgeTest, OnlyTheAddressWithThePasswordIsProved) {
  write_file(base_ + "/FENWA.SET",
             "Caller 2:5020/1.* Protected Limit Files 0 Kb 0 Minutes 0\n"
             "Caller * Listed Limit Files 1\n"
             "Caller * Unlisted Deny\n");
  const std::string config = dir_.file("binkd.cfg");
  write_file(config, "domain fidonet /out 2\naddress 2:241/5@fidonet\n"
                     "node 2:240/2@fidonet - Sesam42\n");
  const std::string kCannotTell =
      "? <stamp> fenwasrif: binkd marked the session PROTECTED, but the caller presented 2 "
      "addresses and without --binkd-config the bridge cannot tell which it proved: none counts "
      "as Protected\n";
  struct Case {
    std::vector<std::string> options;
    const char* main_aka;
    const char* rule;
    std::string bridge_lines;
  } cases[] = {
      {{"--binkd-config", config}, "2:5020/1.99@fidonet", "line 2: Caller * Listed", ""},
      {{"--binkd-config", config}, "2:240/1.99@fidonet", "line 2: Caller * Listed", ""},
      {{}, "2:5020/1.99@fidonet", "line 3: Caller * Unlisted Deny", kCannotTell},
      {{"--binkd-config", dir_.file("missing.cfg")}, "2:5020/1.99@fidonet",
       "line 3: Caller * Unlisted Deny",
       "? <stamp> fenwasrif: binkd's configuration is not used: cannot read " +
           dir_.file("missing.cfg") + "\n" + kCannotTell},
  };
  for (const Case& c : cases) {
    write_file(base_ + "/FENWA.LOG", "");
    write_srif(srif_lines(c.main_aka, "PROTECTED"));
    ProcessLaunch launch = bridge_launch(kBin + "/fenwasrif", srif_, base_, dir_.file("tmp"));
    launch.args = c.options;
    launch.args.push_back(srif_);
    const ProcessResult r = run_text_mode(launch);
    ASSERT_EQ(0, r.status()) << r.err;
    const std::string logged = unstamp(log());
    EXPECT_NE(std::string::npos, logged.find(": Caller rule of FENWA.SET " + std::string(c.rule)))
        << c.main_aka << "\n" << logged;
    std::string bridge_lines;
    for (std::size_t at = logged.find("? <stamp> fenwasrif:"); at != std::string::npos;
         at = logged.find("? <stamp> fenwasrif:", at + 1))
      bridge_lines += logged.substr(at, logged.find('\n', at) + 1 - at);
    EXPECT_EQ(bridge_lines, c.bridge_lines) << c.main_aka;
  }

  // The option names a file and stands before the SRIF file.
  ProcessLaunch launch = bridge_launch(kBin + "/fenwasrif", srif_, base_, dir_.file("tmp"));
  launch.args = {srif_, "--binkd-config", config};
  EXPECT_EQ(kBridgeExitUsage, run_text_mode(launch).status());
  launch.args = {"--binkd-config", srif_};
  EXPECT_EQ(kBridgeExitUsage, run_text_mode(launch).status());
}

// 115200 taken modulo 65536 would be 49664, below this limit.
TEST_F(BridgeTest, AFastLineStaysFast) {
  config_.Minbps = 60000;
  write_config();
  ASSERT_EQ(0, run(base_).status());
  std::string packet;
  EXPECT_NE(std::string::npos, response_list_with(&packet).find("README.TXT"));

  // A slow line is refused; the refusal still goes to the caller.
  std::string slow = srif_lines();
  slow.replace(slow.find("115200"), 6, "9600");
  write_srif(slow);
  ASSERT_EQ(0, run(base_).status());
  EXPECT_EQ("-<packet>\r\n", response_list_with(&packet));
  ReplyPacket reply = read_reply(packet);
  EXPECT_TRUE(whole(reply));
  EXPECT_NE(std::string::npos, reply.text.find("refused because your connect-speed is too slow"));
}

// qico-style mailers write no Baud line for a session over IP, and name the
// own address the caller called: an unknown speed is never refused by the
// minimum speed, and the reply comes from the called address when it is
// one of the node's own.
TEST_F(BridgeTest, AQicoStyleIpSessionIsAnsweredFromTheCalledAddress) {
  const std::string pid = "\x01PID: FENWA 0.995OS2\r\n";
  config_.Minbps = 60000;
  write_config();
  write_file(base_ + "/FENWA.SET", "Address 2:5020/9.1 1:234/5\n");
  struct Case {
    const char* our_aka;  // empty: no OurAKA line
    const char* from;
    std::string control_lines;
    const char* logged;  // empty: no such line
  } cases[] = {
      {"2:5020/9.1@fidonet", "2:5020/9.1", "\x01INTL 2:240/1 2:5020/9\r\n" + pid + "\x01" "FMPT 1\r\n\r\n", ""},
      {"1:234/5", "1:234/5.0", "\x01INTL 2:240/1 1:234/5\r\n" + pid + "\r\n", ""},
      {"2:241/5@fidonet", "2:241/5.0", "\x01INTL 2:240/1 2:241/5\r\n" + pid + "\r\n", ""},
      {"", "2:241/5.0", "\x01INTL 2:240/1 2:241/5\r\n" + pid + "\r\n", ""},
      // An address the node does not know as its own: the sysop hears of it.
      {"2:5020/99@fidonet", "2:241/5.0", "\x01INTL 2:240/1 2:241/5\r\n" + pid + "\r\n",
       "? Called at 2:5020/99@fidonet, which is no own address of FENWA.CNF or FENWA.SET: "
       "the reply comes from 2:241/5.0\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.our_aka);
    write_file(base_ + "/FENWA.LOG", "");
    write_srif(std::string("Sysop Cal Q Ler\nAKA 2:240/1@fidonet\n") +
               (*c.our_aka ? "OurAKA " + std::string(c.our_aka) + "\n" : std::string()) +
               "Password -\nMailer qico/0.59\nSite Somewhere\nRequestList " + request_list_ +
               "\nResponseList " + response_list_ +
               "\nRemoteStatus UNPROTECTED\nSystemStatus LISTED\n");
    ProcessResult r = run(base_);
    ASSERT_EQ(0, r.status()) << r.err;
    std::string packet;
    EXPECT_EQ("-<packet>\r\n+MAGIC/FILES.LST\r\n+" + pub_ + "README.TXT\r\n+" + pub_ +
                  "A.ZIP\r\n",
              response_list_with(&packet));
    ReplyPacket reply = read_reply(packet);
    ASSERT_TRUE(whole(reply));
    EXPECT_EQ(std::string(c.from), format("%u:%u/%u.%u", reply.orig_zone, reply.orig_net,
                                          reply.orig_node, reply.orig_point));
    EXPECT_EQ(0u, reply.text.find(c.control_lines)) << reply.text;
    EXPECT_NE(std::string::npos,
              reply.text.find("the following is a result of your filerequest at " +
                              std::string(c.from) + ":"));
    if (*c.logged) {
      EXPECT_NE(std::string::npos, log().find(c.logged)) << log();
    } else {
      EXPECT_EQ(std::string::npos, log().find("Called at")) << log();
    }
    std::remove(packet.c_str());
  }
}

// As a Windows mailer writes it: CR LF line ends, and the lists in a folder
// with a blank in its name (on Windows a path with a drive letter and
// backslashes).
TEST_F(BridgeTest, ListsInAFolderWithABlank) {
  const std::string folder = dir_.file("Mailer Files");
  make_directory(folder);
  const std::string requests = folder + kSep + "00F00001.REQ";
  const std::string responses = folder + kSep + "00F00001.RSP";
  write_file(requests, "README.TXT\r\n");
  write_srif("Sysop Cal Q Ler\r\nAKA 2:240/1.7@fidonet\r\nBaud 115200\r\nRequestList " +
             requests + "\r\nResponseList " + responses + "\r\nRemoteStatus UNPROTECTED\r\n");
  ProcessResult r = run(base_);
  ASSERT_EQ(0, r.status()) << r.err;
  ASSERT_EQ(1u, packets_in(base_).size());
  EXPECT_EQ("-" + base_ + kSep + packets_in(base_).at(0) + "\r\n+" + pub_ + "README.TXT\r\n",
            read_file(responses));
}

// binkd cuts every path at its first blank.  The bridge tells the
// processor so, and a caller never reads "found." for a file that binkd
// would not send.
TEST_F(BridgeTest, AFileWithABlankInItsPathIsNeverPromised) {
  make_directory(dir_.file("my files"));
  write_file(dir_.file("my files") + kSep + "README.TXT", "x");
  write_file(dir_.file("my files") + kSep + "A.ZIP", "x");
  write_file(base_ + "/DIRS.KLT", dir_.file("my files") + "/\r\n" + secret_ + "\r\n");
  ProcessResult r = run(base_);
  ASSERT_EQ(0, r.status()) << r.err;
  std::string packet;
  EXPECT_EQ("-<packet>\r\n+MAGIC/FILES.LST\r\n", response_list_with(&packet));
  const ReplyPacket reply = read_reply(packet);
  for (const char* name : {"README.TXT", "A.ZIP"}) {
    EXPECT_NE(std::string::npos,
              reply.text.find(std::string(name) + std::string(15 - std::strlen(name), ' ') +
                              "found. Not available.\r\n"))
        << reply.text;
    EXPECT_NE(std::string::npos, log().find(" Not available: " + dir_.file("my files") + "/" +
                                            name + " holds a blank, at which the mailer would "
                                                   "cut it.\n"))
        << log();
  }
  EXPECT_EQ("", r.err);
}

// A reply packet in a base directory with a blank in its path cannot be
// sent either: the bridge leaves it out and says so.
TEST_F(BridgeTest, APacketPathWithABlankIsLeftOutAndLogged) {
  const std::string base = dir_.file("my base");
  make_directory(base);
  for (const char* file : {"NAMES.KLT", "DIRS.KLT", "FENWA.CNF"})
    write_file(base + kSep + file, read_file(base_ + kSep + file));
  ProcessResult r = run(base);
  ASSERT_EQ(0, r.status()) << r.err;
  EXPECT_EQ("+" + pub_ + "README.TXT\r\n+" + pub_ + "A.ZIP\r\n", read_file(response_list_));
  const std::string message = "fenwasrif: left out " + base + kSep;
  EXPECT_EQ(0u, r.err.find(message)) << r.err;
  EXPECT_NE(std::string::npos, r.err.find(".PKT: the mailer cannot send a path with a blank\n"))
      << r.err;
  EXPECT_TRUE(packets_in(base).empty());
}

TEST_F(BridgeTest, BadInputSendsNothing) {
  enum Wq { kUnset, kEmpty, kBase };
  struct Case {
    const char* what;
    std::string srif;   // empty: no SRIF file at all
    Wq wq;
    bool remove_request_list;
    int exit_code;
    std::string message;
  } cases[] = {
      {"no SRIF file", "", kBase, false, kBridgeExitBadInput,
       "cannot read the SRIF file " + srif_},
      {"no RequestList", "AKA 2:240/1\nBaud 9600\nResponseList " + response_list_ + "\n", kBase,
       false, kBridgeExitBadInput, "no RequestList in the SRIF file"},
      {"no ResponseList", "AKA 2:240/1\nBaud 9600\nRequestList " + request_list_ + "\n", kBase,
       false, kBridgeExitBadInput, "no ResponseList in the SRIF file"},
      {"no AKA", "Baud 9600\nRequestList " + request_list_ + "\nResponseList " + response_list_ + "\n",
       kBase, false, kBridgeExitBadInput, "no AKA in the SRIF file"},
      {"bad address", srif_lines("2:240.1@fidonet"), kBase, false, kBridgeExitBadInput,
       "the address \"2:240.1@fidonet\" in the SRIF file does not parse"},
      {"no request list", srif_lines(), kBase, true, kBridgeExitBadInput,
       "cannot read the request list " + request_list_},
      {"no WQ", srif_lines(), kUnset, false, kBridgeExitNoWq,
       "WQ is not set: put it into the mailer's environment"},
      // An empty WQ would name the root directory.
      {"empty WQ", srif_lines(), kEmpty, false, kBridgeExitNoWq,
       "WQ is not set: put it into the mailer's environment"},
      // Caller text neither forges a log line nor steers a terminal.
      {"escape in the address", srif_lines("2:240/1\x1B[2J@fidonet"), kBase, false,
       kBridgeExitBadInput, "the address \"2:240/1\\x1B[2J@fidonet\" in the SRIF file does not parse"},
      {"carriage return in the speed",
       "AKA 2:240/1\nBaud 96\r? 01 Jan 00:00:00 FENWA down\nRequestList " + request_list_ +
           "\nResponseList " + response_list_ + "\n",
       kBase, false, kBridgeExitBadInput,
       "the Baud value \"96\\x0D? 01 Jan 00:00:00 FENWA down\" in the SRIF file is not a number"},
      {"escape in the request list's name",
       "AKA 2:240/1\nBaud 9600\nRequestList " + dir_.file("in/\x1B]0;x\x07.req") +
           "\nResponseList " + response_list_ + "\n",
       kBase, false, kBridgeExitBadInput,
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

    ProcessLaunch launch = bridge_launch(kBin + "/fenwasrif", srif_, c.wq == kBase ? base_ : "",
                                   dir_.file("tmp"));
    if (c.wq == kEmpty) launch.set_env("WQ", "");
    ProcessResult r = run_text_mode(launch);
    EXPECT_EQ(c.exit_code, r.status());
    EXPECT_EQ("fenwasrif: " + c.message + "; nothing is sent\n", r.err);
    EXPECT_EQ("", r.out);
    // Without an SRIF file, or one that names none, the bridge does not
    // know the list.
    const bool list_known = c.srif.find("ResponseList") != std::string::npos;
    EXPECT_EQ(list_known ? "" : "+/etc/passwd\r\n", read_file(response_list_));
    std::string logged = c.wq == kBase ? "? <stamp> fenwasrif: " + c.message + "; nothing is sent\n" : "";
    EXPECT_EQ(logged, unstamp(log()));
    EXPECT_TRUE(packets_in(base_).empty());
    EXPECT_TRUE(directory_entries(dir_.file("tmp")).empty());
  }
}

TEST_F(BridgeTest, AProcessorFailureSendsNothing) {
  std::remove((base_ + "/NAMES.KLT").c_str());
  write_file(response_list_, "+/etc/passwd\r\n");
  ProcessResult r = run(base_);
  EXPECT_EQ(50, r.status());
  EXPECT_EQ("", read_file(response_list_));
  EXPECT_TRUE(packets_in(base_).empty());
  EXPECT_FALSE(file_exists(base_ + "/FENWA002.PKT"));
  EXPECT_NE(std::string::npos,
            log().find("*** FATAL ***: Could not open Name-Index-File\n? "));
  EXPECT_NE(std::string::npos, log().find(" fenwasrif: fenwaos2 ended with exit code 50; nothing is sent\n"));
}

// binkd hands on what its child writes on standard error as its own: a log
// that cannot be opened is said there, by the processor and by the bridge,
// each once, with the path and the system's reason.
TEST_F(BridgeTest, ALogThatCannotBeOpenedIsSaidOnStandardError) {
  config_.Logfile = dir_.file("no-such-directory") + "/fenwa.log";
  write_config();
  const std::string unopened =
      "the log " + config_.Logfile + ": No such file or directory\n";
  ProcessResult r = run(base_);
  EXPECT_EQ(0, r.status());
  std::string packet;
  EXPECT_EQ("-<packet>\r\n+MAGIC/FILES.LST\r\n+" + pub_ + "README.TXT\r\n+" + pub_ +
                "A.ZIP\r\n",
            response_list_with(&packet));
  EXPECT_EQ("? Could not open " + unopened, r.err);

  std::remove((base_ + "/NAMES.KLT").c_str());
  r = run(base_);
  EXPECT_EQ(50, r.status());
  EXPECT_EQ("? Could not open " + unopened +
                "fenwasrif: fenwaos2 ended with exit code 50; nothing is sent\n"
                "fenwasrif: could not open " + unopened,
            r.err);
}

// With "LogStamps yes" the bridge's lines begin as the processor's do, each
// with its own process id.
TEST_F(BridgeTest, LogStampsMarkTheBridgesLinesToo) {
  write_file(base_ + "/FENWA.SET", "LogStamps yes\n");
  std::remove((base_ + "/NAMES.KLT").c_str());
  ProcessResult r = run(base_);
  EXPECT_EQ(50, r.status());
  const std::regex head("([ ?]) [0-3][0-9] [A-Z][a-z][a-z] [0-2][0-9]:[0-5][0-9]:[0-6][0-9] "
                        "\\[([0-9]+)\\] (.*)");
  std::vector<std::string> pids, texts;
  std::istringstream lines(log());
  for (std::string line; std::getline(lines, line);) {
    std::smatch parts;
    ASSERT_TRUE(std::regex_match(line, parts, head)) << log();
    pids.push_back(parts[2]);
    texts.push_back(unstamp(parts[3]));
  }
  ASSERT_GE(texts.size(), 2u) << log();
  EXPECT_EQ("? <stamp> *** FATAL ***: Could not open Name-Index-File", texts[texts.size() - 2]);
  EXPECT_EQ("? <stamp> fenwasrif: fenwaos2 ended with exit code 50; nothing is sent",
            texts.back());
  EXPECT_EQ(pids.front(), pids[pids.size() - 2]);
  EXPECT_NE(pids.front(), pids.back());
}

TEST_F(BridgeTest, TheProcessorMustStandBesideTheBridge) {
  const std::string alone = dir_.file(std::string("fenwasrif") + kProgramSuffix);
  write_file(alone, read_file(kBin + "/fenwasrif" + kProgramSuffix));
  chmod(alone.c_str(), 0755);
  write_file(response_list_, "+/etc/passwd\r\n");
  ProcessResult r = run(base_, alone);
  EXPECT_EQ(kBridgeExitSystem, r.status());
  EXPECT_NE(std::string::npos, r.err.find("cannot start " + dir_.file("fenwaos2")));
  EXPECT_EQ("", read_file(response_list_));
}

#ifndef _WIN32  // shell scripts, fcntl() locks, links and ulimit: POSIX
// The mailer erases what the first line of the list names and sends what
// the others name: the bridge hands over a processor's list only when it
// begins with a reply packet in the base directory.  A stand-in processor
// writes what each case needs.
TEST_F(BridgeTest, OnlyAListThatBeginsWithAPacketInTheBaseDirectoryGoesToTheMailer) {
  const std::string bin = install_standin_processor();
  const std::string not_a_packet = "the response list of fenwaos2 does not begin with a reply "
                                   "packet in " + base_;
  struct Case {
    const char* what;
    std::string list;
    bool kill;
    int exit_code;
    std::string message;  // empty: answered
  } cases[] = {
      {"a packet of its own", "-" + base_ + "/FE012345.PKT\r\n+" + pub_ + "A.ZIP\r\n", false, 0,
       ""},
      {"another file to erase", "-/etc/passwd\r\n+" + pub_ + "A.ZIP\r\n", false,
       kBridgeExitSystem, not_a_packet},
      {"a packet elsewhere", "-" + dir_.file("FE012345.PKT") + "\r\n", false, kBridgeExitSystem,
       not_a_packet},
      {"the old fixed packet", "-" + base_ + "/FENWA002.PKT\r\n", false, kBridgeExitSystem,
       not_a_packet},
      {"an empty list", "", false, kBridgeExitSystem, not_a_packet},
      {"killed", "-" + base_ + "/FE012345.PKT\r\n", true, kBridgeExitSystem,
       bin + "/fenwaos2 was killed"},
      {"a packet it did not write", "-" + base_ + "/FE543210.PKT\r\n", false, kBridgeExitSystem,
       "fenwaos2 wrote no reply packet"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_file(response_list_, "+/etc/passwd\r\n");
    ProcessLaunch launch = bridge_launch(bin + "/fenwasrif", srif_, base_, dir_.file("tmp"));
    launch.set_env("FAKE_LIST", c.list);
    if (c.kill) launch.set_env("FAKE_KILL", "yes");
    ProcessResult r = run_process(launch);
    EXPECT_EQ(c.exit_code, r.status());
    // A killed processor's packet goes: nobody would send or erase it.
    // Where the list names no packet in the base directory, the bridge
    // cannot tell which is the run's.
    EXPECT_EQ(!c.kill, file_exists(base_ + "/FE012345.PKT"));
    std::remove((base_ + "/FE012345.PKT").c_str());
    if (c.message.empty()) {
      EXPECT_EQ(c.list, read_file(response_list_));
      EXPECT_EQ("", r.err);
    } else {
      EXPECT_EQ("", read_file(response_list_));
      EXPECT_EQ("fenwasrif: " + c.message + "; nothing is sent\n", r.err);
    }
  }
}

// The bridge asks the processor to answer a file whose path holds a blank
// "found. Not available.", but a processor that lists one all the same (one
// that does not know the setting) still never gets it to binkd, which
// would cut the path: the bridge leaves the line out and says so.
TEST_F(BridgeTest, APathWithABlankThatAProcessorListsIsLeftOut) {
  const std::string bin = install_standin_processor();
  const std::string spaced = dir_.file("my files") + "/A.ZIP";
  ProcessLaunch launch = bridge_launch(bin + "/fenwasrif", srif_, base_, dir_.file("tmp"));
  const std::string packet_line = "-" + base_ + "/FE012345.PKT\r\n";
  launch.set_env("FAKE_LIST", packet_line + "+" + spaced + "\r\n+" + pub_ + "README.TXT\r\n");
  ProcessResult r = run_text_mode(launch);
  EXPECT_EQ(0, r.status());
  EXPECT_EQ(packet_line + "+" + pub_ + "README.TXT\r\n", read_file(response_list_));
  const std::string message = "left out " + spaced + ": the mailer cannot send a path with a blank";
  EXPECT_EQ("fenwasrif: " + message + "\n", r.err);
  EXPECT_NE(std::string::npos, log().find(" fenwasrif: " + message + "\n")) << log();
  EXPECT_TRUE(file_exists(base_ + "/FE012345.PKT"));
}

// No other local user can stall the sessions by holding a lock, as once a
// read lock on FENWASRIF.LCK stalled each for two minutes.
TEST_F(BridgeTest, NoLockStallsARequest) {
  const std::string lock_path = base_ + "/FENWASRIF.LCK";
  const int fd = open(lock_path.c_str(), O_RDWR | O_CREAT, 0644);
  ASSERT_GE(fd, 0);
  struct flock lock = {};
  lock.l_type = F_RDLCK;
  lock.l_whence = SEEK_SET;
  ASSERT_EQ(0, fcntl(fd, F_SETLK, &lock));
  ProcessResult r = run(base_);
  close(fd);
  EXPECT_EQ(0, r.status()) << r.err;
  std::string packet;
  EXPECT_EQ("-<packet>\r\n+MAGIC/FILES.LST\r\n+" + pub_ + "README.TXT\r\n+" + pub_ + "A.ZIP\r\n",
            response_list_with(&packet));
}

// Another local user may plant a link where binkd will look for the
// response list: the bridge replaces it and writes nothing through it, when
// it answers and when it fails.
TEST_F(BridgeTest, ALinkPlantedAsTheResponseListIsReplacedNotFollowed) {
  const std::string victim = dir_.file("victim");
  for (const bool answered : {true, false}) {
    SCOPED_TRACE(answered ? "answered" : "failed");
    write_file(victim, "keep\n");
    std::remove(response_list_.c_str());
    ASSERT_EQ(0, symlink(victim.c_str(), response_list_.c_str()));
    write_srif(answered ? srif_lines() : srif_lines("no address"));
    ProcessResult r = run(base_);
    EXPECT_EQ(answered ? 0 : kBridgeExitBadInput, r.status()) << r.err;
    struct stat status;
    ASSERT_EQ(0, lstat(response_list_.c_str(), &status));
    EXPECT_TRUE(S_ISREG(status.st_mode));
    EXPECT_EQ(0644u, status.st_mode & 0777);
    EXPECT_EQ(answered, read_file(response_list_).find("README.TXT") != std::string::npos);
    EXPECT_EQ("keep\n", read_file(victim));
  }
  EXPECT_EQ((std::vector<std::string>{"00f00001.rsp", "00f00001.srf"}),
            directory_entries(dir_.file("out")));  // no temporary file left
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
  ProcessLaunch launch = bridge_launch("/bin/sh", srif_, base_, dir_.file("tmp"));
  launch.args = {"-c", "ulimit -v 32768 && exec \"$0\" \"$1\"", kBin + "/fenwasrif", srif_};
  ProcessResult r = run_process(launch);
  ASSERT_EQ(0, r.status()) << r.err;
  std::string packet;
  EXPECT_EQ("-<packet>\r\n+" + pub_ + "README.TXT\r\n", response_list_with(&packet));
}


// binkd names the files; a FIFO, a device or a directory there, or a list
// without end, must neither hold the bridge nor fill its temporary folder.
// The shell's limits turn a bridge that waits or copies without end into a
// failure instead of a hung suite or a full disk.
TEST_F(BridgeTest, ARequestListThatIsNoRegularFileEndsTheRunAtOnce) {
  const std::string fifo = dir_.file("in/fifo.req");
  const std::string srif_fifo = dir_.file("out/fifo.srf");
  ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
  ASSERT_EQ(0, mkfifo(srif_fifo.c_str(), 0600));
  const std::string long_srif = dir_.file("out/long.srf");
  write_file(long_srif, srif_lines() + std::string(std::size_t{64} * 1024, '\n'));
  struct Case {
    const char* what;
    std::string request_list;
    std::string srif;  // empty: the usual one
    std::string message;
  } cases[] = {
      {"a FIFO", fifo, "", "the request list is not a regular file: " + fifo},
      {"an endless device", "/dev/zero", "", "the request list is not a regular file: /dev/zero"},
      {"a directory", dir_.file("in"), "", "the request list is not a regular file: " + dir_.file("in")},
      {"a FIFO as the SRIF file", request_list_, srif_fifo,
       "the SRIF file is not a regular file: " + srif_fifo},
      {"an SRIF file without end", request_list_, long_srif,
       "the SRIF file " + long_srif + " is longer than 65536 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string srif = c.srif.empty() ? srif_ : c.srif;
    if (c.srif.empty()) {
      std::string lines = srif_lines();
      lines.replace(lines.find(request_list_), request_list_.size(), c.request_list);
      write_srif(lines);
    }
    write_file(response_list_, "+/etc/passwd\r\n");
    ProcessLaunch launch = bridge_launch("/bin/sh", srif, base_, dir_.file("tmp"));
    launch.args = {"-c", "ulimit -f 8192 && exec timeout 60 \"$0\" \"$1\"", kBin + "/fenwasrif",
                   srif};
    ProcessResult r = run_text_mode(launch);
    EXPECT_EQ(kBridgeExitBadInput, r.status()) << r.err;
    EXPECT_EQ("fenwasrif: " + c.message + "; nothing is sent\n", r.err);
    // The SRIF file names the response list; one that was not read does not.
    EXPECT_EQ(c.srif.empty() ? "" : "+/etc/passwd\r\n", read_file(response_list_));
    EXPECT_TRUE(directory_entries(dir_.file("tmp")).empty());
    EXPECT_TRUE(packets_in(base_).empty());
  }
}

// Beyond its cap a list is not read, and the line the cap splits is not
// taken for a shorter name.
TEST_F(BridgeTest, AListLongerThanItsCapIsAnsweredFromItsStart) {
  std::string list = "readme.txt\n";
  list += std::string(std::size_t{1024} * 1024 - list.size() - 3, '\n');
  list += "A.ZIP\n";  // the cap falls behind "A.Z"
  write_file(request_list_, list);
  ProcessResult r = run(base_);
  ASSERT_EQ(0, r.status()) << r.err;
  std::string packet;
  EXPECT_EQ("-<packet>\r\n+" + pub_ + "README.TXT\r\n", response_list_with(&packet));
  const std::string message = "fenwasrif: the request list " + request_list_ +
                              " is longer than 1048576 bytes: the rest is not read\n";
  EXPECT_EQ(message, r.err);
  EXPECT_NE(std::string::npos, log().find(message)) << log();
  EXPECT_EQ(std::string::npos, log().find("A.Z")) << log();
}

#endif  // _WIN32

// Mailers run sessions side by side while the processor always writes the
// same packet: every caller must get its own reply, whole.
TEST_F(BridgeTest, RequestsAtTheSameMomentGetTheirOwnReplies) {
  constexpr int kCallers = 2;
  constexpr int kRounds = 10;
  std::set<std::string> names;
  for (int round = 0; round < kRounds; ++round) {
    ProcessResult ran[kCallers];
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
    std::vector<std::thread> callers;
    for (int i = 0; i < kCallers; ++i) {
      std::string srif = dir_.file("out/" + std::to_string(round) + "-" + std::to_string(i) + ".srf");
      callers.emplace_back([&, i, srif] {
        ran[i] = run_bridge(kBin + "/fenwasrif", srif, base_, dir_.file("tmp"));
      });
    }
    for (std::thread& caller : callers) caller.join();
    for (int i = 0; i < kCallers; ++i) ASSERT_EQ(0, ran[i].status()) << round << " " << i << ran[i].err;
    for (int i = 0; i < kCallers; ++i) {
      std::string text = read_file(responses[i]);
      std::smatch m;
      ASSERT_TRUE(std::regex_search(text, m, std::regex("^-(.*\\.PKT)\r\n"))) << text;
      EXPECT_EQ(3u, std::count(text.begin(), text.end(), '\n')) << text;
      std::string packet = m[1];
      EXPECT_TRUE(names.insert(packet).second) << packet;
      ReplyPacket reply = read_reply(packet);
      EXPECT_TRUE(whole(reply)) << packet;
      EXPECT_EQ("Caller " + std::to_string(round) + "-" + std::to_string(i), reply.to);
      EXPECT_NE(std::string::npos,
                reply.text.find("INTL 2:240/" + std::to_string(100 + i) + " 2:241/5\r\n"));
    }
  }
  EXPECT_EQ(static_cast<std::size_t>(kCallers * kRounds), packets_in(base_).size());
  EXPECT_TRUE(directory_entries(dir_.file("tmp")).empty());
}

}  // namespace
