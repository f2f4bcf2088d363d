// fenwatry as a sysop runs it: the real tool starting the real processor,
// with relative paths, the exact output and the exit code.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <regex>

#include "file_util.h"
#include "platform.h"
#include "process.h"
#include "sample_config.h"
#include "scratch_dir.h"
#include "stamp_matcher.h"

namespace {

const std::string kBin = FENWA_BIN_DIR;
const std::string kSep(1, platform::kPathSeparator);

// fenwatry and the processor write their console in text mode.
ProcessResult as_text(ProcessResult r) {
  r.out = from_text_mode(r.out);
  r.err = from_text_mode(r.err);
  return r;
}

class FenwatryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* d : {"base", "work", "pub", "secret"}) make_directory(dir_.file(d));
    write_sample_config(dir_.file("base"), sample_config("Ada Lovelace"));
    write_file(dir_.file("base/NAMES.KLT"), "README.TXT;1;5 ;\r\nSECRET.ZIP;2;7S;\r\n");
    write_file(dir_.file("base/DIRS.KLT"), dir_.file("pub/") + "\r\n" + dir_.file("secret/") + "\r\n");
    // The processor sends only what is there.
    write_file(dir_.file("pub/README.TXT"), "read!");
    write_file(dir_.file("secret/SECRET.ZIP"), "secret!");
  }

  // Runs |program| with |args| in the scratch directory, WQ=base: paths
  // relative to it.
  ProcessResult run(const std::vector<std::string>& args,
                    const std::string& program = kBin + kSep + "fenwatry") {
    ProcessLaunch launch;
    launch.program = program;
    launch.args = args;
    launch.working_directory = dir_.path();
    launch.set_env("WQ", "base");
    return as_text(run_process(launch));
  }

  ScratchDir dir_;
};

TEST_F(FenwatryTest, ShowsWhatTheProcessorAnswersWithRelativePaths) {
  ProcessResult r = run({"work", "readme.txt", "SECRET.ZIP", "NOPE"});
  ASSERT_EQ(0, r.status()) << r.err;
  EXPECT_EQ("", r.err);
  const std::string base = dir_.file("base");
  // The packet's name is the run's own: "FE", six hex digits, ".PKT".
  const std::string packet_line = "\n-" + base + kSep + "FE";
  const std::size_t packet = r.out.find(packet_line);
  ASSERT_NE(std::string::npos, packet) << r.out;
  const std::string name = r.out.substr(packet + packet_line.size() - 2, 13);
  EXPECT_TRUE(std::regex_match(name, std::regex("FE[0-9A-F]{6}\\.PKT\n"))) << name;
  r.out.replace(packet + packet_line.size() - 2, 12, "FE??????.PKT");
  EXPECT_EQ("==== Console ====\n"
            "Wyncrest RequestProcessor V0.995OS2\n\n"
            "Expecting WQ in " + base + "\n"
            "Logfile: FENWA.LOG\n"
            "Maxkb: 0\nMinbps: 0\nMaxfiles: 0\nMaxtime: 0\n\n"
            "- README.TXT\n- SECRET.ZIP\n- NOPE\n"
            "+ README.TXT\n\n"
            "Exit code: 0\n\n"
            "==== Response list ====\n"
            "-" + base + kSep + "FE??????.PKT\n"
            "+" + dir_.file("pub/README.TXT") + "\n\n"
            "==== Reply message  From: Ada Lovelace  To: Joe Sample  Subject: Your request ====\n"
            "^AINTL 2:240/1 2:241/5\n"
            "^APID: FENWA 0.995OS2\n"
            "\n"
            "Hello Joe,\n"
            "\n"
            "the following is a result of your filerequest at 2:241/5.0:\n"
            "\n"
            "README.TXT     found. \n"
            "SECRET.ZIP     SECURED Sessions only.\n"
            "NOPE           not found.\n"
            "\n"
            "Regards\n"
            "   Ada Lovelace\n"
            "\n"
            "FENWA file-request tools - free software for FidoNet nodes\n"
            "\n"
            "--- FENWA 0.995OS2\n\n"
            "==== Log ====\n"
            "--- <stamp>    up.\n"
            ": Request by: Joe_Sample @ 2:240/1.0\n"
            "- Requested: README.TXT\n"
            "- Requested: SECRET.ZIP\n"
            "- Requested: NOPE\n"
            "+ README.TXT found. It should be in " + dir_.file("pub/") + " and is 0kB/0 min.\n"
            "+ SECRET.ZIP found, but SECURED only. \n"
            "+ NOPE not found.\n"
            "--- <stamp>    FENWA down.\n\n",
            unstamp(r.out));
  // The files of the call are where the sysop named them.
  EXPECT_EQ("readme.txt\r\nSECRET.ZIP\r\nNOPE\r\n", read_file(dir_.file("work/request.req")));
}

TEST_F(FenwatryTest, OptionsMakeTheSession) {
  ProcessResult r = run({"-s", "-b", "2400", "-n", "Cal_Q_Ler", "-a", "3:633/27.4", "work",
                         "SECRET.ZIP"});
  ASSERT_EQ(0, r.status()) << r.err;
  EXPECT_NE(std::string::npos, r.out.find("+" + dir_.file("secret/SECRET.ZIP") + "\n")) << r.out;
  EXPECT_NE(std::string::npos, r.out.find("To: Cal Q Ler  Subject")) << r.out;
  EXPECT_NE(std::string::npos, r.out.find("^AINTL 3:633/27 2:241/5\n")) << r.out;
  EXPECT_NE(std::string::npos,
            r.out.find(": Request by: Cal_Q_Ler @ 3:633/27.4\n   SECURED Session.\n"))
      << r.out;

  // Behind WORKDIR everything is a name.
  make_directory(dir_.file("fresh"));
  r = run({"fresh", "-s"});
  ASSERT_EQ(0, r.status()) << r.err;
  EXPECT_NE(std::string::npos, r.out.find("- Requested: -S\n")) << r.out;
  EXPECT_EQ(std::string::npos, r.out.find("SECURED Session")) << r.out;

  // A speed below Minbps: the processor refuses, and the refusal is shown.
  ConfigRecord slow = sample_config("Ada Lovelace");
  slow.Minbps = 9600;
  write_sample_config(dir_.file("base"), slow);
  r = run({"-b2400", "work", "README.TXT"});
  ASSERT_EQ(0, r.status()) << r.err;
  EXPECT_NE(std::string::npos,
            r.out.find("Your request was refused because your connect-speed is too slow."))
      << r.out;
}

TEST_F(FenwatryTest, HelpAndVersion) {
  ProcessResult r = run({"--version"});
  EXPECT_EQ(0, r.status());
  EXPECT_EQ("fenwatry 0.995OS2\n", r.out);
  r = run({"--help"});
  EXPECT_EQ(0, r.status());
  EXPECT_EQ(0u, r.out.find("usage: fenwatry [-s] [-b SPEED] [-n SYSOP_NAME] "
                           "[-a ZONE:NET/NODE[.POINT]] WORKDIR NAME...\n"))
      << r.out;
  EXPECT_NE(std::string::npos, r.out.find("WQ names the base directory")) << r.out;
  EXPECT_EQ("", r.err);
}

TEST_F(FenwatryTest, WhatItRefusesRunsNothing) {
  const std::string usage =
      "usage: fenwatry [-s] [-b SPEED] [-n SYSOP_NAME] [-a ZONE:NET/NODE[.POINT]] WORKDIR NAME...\n";
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {"no arguments", {}, usage},
      {"no name", {"work"}, usage},
      {"address without node", {"-a", "2:240", "work", "A"}, usage},
      {"address out of range", {"-a", "2:240/70000", "work", "A"}, usage},
      {"address with trailing text", {"-a", "2:240/1.0x", "work", "A"}, usage},
      {"unknown option", {"-x", "work", "A"}, "fenwatry: unknown option -x\n" + usage},
      {"unknown long option", {"--verbose", "work", "A"},
       "fenwatry: unknown option --verbose\n" + usage},
      {"value missing at the end", {"-b"}, "fenwatry: a value must follow -b\n" + usage},
      {"work directory missing", {"missing", "A"},
       "fenwatry: cannot write the request in " + dir_.file("missing") +
           ": No such file or directory\n"},
  };
  for (const Case& c : cases) {
    ProcessResult r = run(c.args);
    EXPECT_EQ(2, r.status()) << c.what;
    EXPECT_EQ(c.err, r.err) << c.what;
    EXPECT_EQ("", r.out) << c.what;
  }
  EXPECT_FALSE(file_exists(dir_.file("work/request.req")));

  ProcessLaunch no_wq;
  no_wq.program = kBin + kSep + "fenwatry";
  no_wq.args = {"work", "A"};
  no_wq.working_directory = dir_.path();
  no_wq.unset_env("WQ");
  ProcessResult r = as_text(run_process(no_wq));
  EXPECT_EQ(2, r.status());
  EXPECT_EQ("fenwatry: WQ is not set: it must name the base directory\n", r.err);
}

TEST_F(FenwatryTest, TheProcessorMustStandBesideIt) {
  const std::string alone = dir_.file(std::string("fenwatry") + kProgramSuffix);
  write_file(alone, read_file(kBin + kSep + "fenwatry" + kProgramSuffix));
  chmod(alone.c_str(), 0755);
  ProcessResult r = run({"work", "A"}, alone);
  EXPECT_EQ(2, r.status());
  EXPECT_EQ("fenwatry: cannot start " + dir_.file("fenwaos2") + ": No such file or directory\n",
            r.err);
}

}  // namespace
