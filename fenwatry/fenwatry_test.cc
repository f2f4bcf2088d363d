// fenwatry as a sysop runs it: the real tool starting the real processor,
// with relative paths, the exact output and the exit code.
#include <gtest/gtest.h>

#include <sys/stat.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <ctime>
#include <functional>

#include "file_util.h"
#include "platform.h"
#include "process.h"
#include "program_run.h"
#include "request_store.h"
#include "sample_config.h"
#include "scratch_dir.h"
#include "stamp_matcher.h"

namespace {

// Directory of the built programs, from the FENWA_BIN_DIR macro; fenwatry looks for fenwaos2
// beside itself, so the tests start it from here.
const std::string kBin = FENWA_BIN_DIR;
// The separator as a string, for joining paths the way fenwatry joins its own directory and
// "fenwaos2".
const std::string kSep(1, platform::kPathSeparator);

// Counts hits that may overlap, because each search restarts one byte past the last hit: "aaa"
// holds "aa" twice.
std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Each test starts from a base directory with configuration and two index files, directories pub
// and secret holding the indexed files, and an empty work directory.
class FenwatryTest : public ::testing::Test {
 protected:
  void SetUp() override {
#ifndef _WIN32
    // Under a umask such as 002 the directories would be group-writable, and fenwatry would refuse
    // every run.
    umask(022);  // fenwatry refuses a work directory that the group may write
#endif
    // base is the WQ directory, pub and secret hold the indexed files, and work receives the call
    // files.
    for (const char* d : {"base", "work", "pub", "secret"}) make_directory(dir_.file(d));
    write_sample_config(dir_.file("base"), sample_config("Ada Lovelace"));
    // In the runs below, README.TXT is sent from pub, and SECRET.ZIP is sent only in a secured
    // session.
    write_file(dir_.file("base/NAMES.KLT"), "README.TXT;1;5 ;\r\nSECRET.ZIP;2;7S;\r\n");
    // Each directory line ends in the separator, so the log's "should be in" text is
    // dir_.file("pub/") itself.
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
    // From the scratch directory "work" and "base" are relative names, which fenwatry must make
    // absolute before the processor runs in the work directory.
    launch.working_directory = dir_.path();
    launch.set_env("WQ", "base");
    return run_text_mode(launch);
  }

  ScratchDir dir_;
};

// One name of each outcome, a lowercase name that is sent, a secured-only name in a normal
// session, and an unknown name, compared against the whole output.
TEST_F(FenwatryTest, ShowsWhatTheProcessorAnswersWithRelativePaths) {
  // The lowercase name shows upper-cased on the console and in the log, while request.req keeps it
  // as typed.
  ProcessResult r = run({"work", "readme.txt", "SECRET.ZIP", "NOPE"});
  ASSERT_EQ(0, r.status()) << r.err;
  EXPECT_EQ("", r.err);
  const std::string base = dir_.file("base");
  // The packet's name is the run's own: "FE", six hex digits, ".PKT".
  const std::string packet_line = "\n-" + base + kSep + "FE";
  const std::size_t packet = r.out.find(packet_line);
  ASSERT_NE(std::string::npos, packet) << r.out;
  // Stepping back two bytes from the end of packet_line lands on "FE", so the 13 bytes taken are
  // the name plus its newline.
  const std::string name = r.out.substr(packet + packet_line.size() - 2, 13);
  // find_first_not_of from 2 must first fail at 8, so bytes 2 to 7 are all upper-case hex digits.
  EXPECT_TRUE(name.compare(0, 2, "FE") == 0 && name.compare(8, 5, ".PKT\n") == 0 &&
              name.find_first_not_of("0123456789ABCDEF", 2) == 8)
      << name;
  // Only the 12 name bytes are masked and the newline stays, so the fixed text below matches the
  // rest byte for byte.
  r.out.replace(packet + packet_line.size() - 2, 12, "FE??????.PKT");
  // The expected output has console lines with LF ends, the packet before the sent file, kludge
  // lines shown as ^A, and the caller's name in To with its underscores as blanks.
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
            "   Trial: nothing is recorded in FENWA.DB.\n"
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

// Each session option reaches the processor: -s lets SECRET.ZIP go out, -n fills To, and -a
// becomes the INTL kludge's origin and the logged caller.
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
  // "fresh" is WORKDIR, so "-s" behind it is a requested name; the log shows it upper-cased, and
  // the session stays normal.
  r = run({"fresh", "-s"});
  ASSERT_EQ(0, r.status()) << r.err;
  EXPECT_NE(std::string::npos, r.out.find("- Requested: -S\n")) << r.out;
  EXPECT_EQ(std::string::npos, r.out.find("SECURED Session")) << r.out;

  // A speed below Minbps: the processor refuses, and the refusal is shown.
  ConfigRecord slow = sample_config("Ada Lovelace");
  // Minbps 9600 against a speed of 2400, given glued to its option; the processor still exits 0,
  // and the refusal appears in its reply.
  slow.Minbps = 9600;
  write_sample_config(dir_.file("base"), slow);
  r = run({"-b2400", "work", "README.TXT"});
  ASSERT_EQ(0, r.status()) << r.err;
  EXPECT_NE(std::string::npos,
            r.out.find("Your request was refused because your connect-speed is too slow."))
      << r.out;
}

// A trial answers as a binkd caller is answered through fenwasrif, whose
// mailer cuts a path at its first blank; --blank-paths answers as a mailer
// that sends such paths would.
TEST_F(FenwatryTest, APathWithABlankIsAnsweredAsTheBridgesMailerWould) {
  // The only indexed directory has a blank in its name, which the default run must not send.
  make_directory(dir_.file("my pub"));
  write_file(dir_.file("my pub/BLANK.TXT"), "blank!");
  write_file(dir_.file("base/NAMES.KLT"), "BLANK.TXT;1;6 ;\r\n");
  write_file(dir_.file("base/DIRS.KLT"), dir_.file("my pub/") + "\r\n");
  const std::string sent_line = "+" + dir_.file("my pub/BLANK.TXT") + "\n";

  // By default fenwatry sets the no-blank-paths variable for the processor, so the file is found
  // but reported as not available.
  ProcessResult r = run({"work", "BLANK.TXT"});
  ASSERT_EQ(0, r.status()) << r.err;
  EXPECT_EQ(std::string::npos, r.out.find(sent_line)) << r.out;
  EXPECT_NE(std::string::npos, r.out.find("BLANK.TXT      found. Not available.\n")) << r.out;

  make_directory(dir_.file("work2"));
  // --blank-paths leaves that variable unset, so the same file is sent and reported as found.
  r = run({"--blank-paths", "work2", "BLANK.TXT"});
  ASSERT_EQ(0, r.status()) << r.err;
  EXPECT_NE(std::string::npos, r.out.find(sent_line)) << r.out;
  EXPECT_NE(std::string::npos, r.out.find("BLANK.TXT      found. \n")) << r.out;
}

// Both answers come from fenwatry's own parser, before the base directory is looked up; each exits
// 0 with nothing on stderr.
TEST_F(FenwatryTest, HelpAndVersion) {
  ProcessResult r = run({"--version"});
  EXPECT_EQ(0, r.status());
  EXPECT_EQ("fenwatry 0.995OS2\n", r.out);
  r = run({"--help"});
  EXPECT_EQ(0, r.status());
  // Position 0 means the usage text opens the help output.
  EXPECT_EQ(0u, r.out.find("usage: fenwatry [-s] [-b SPEED] [-n SYSOP_NAME] "
                           "[-a ZONE:NET/NODE[.POINT]] [--blank-paths]\n"
                           "                WORKDIR NAME...\n"))
      << r.out;
  EXPECT_NE(std::string::npos, r.out.find("WQ names the base directory")) << r.out;
  EXPECT_EQ("", r.err);
}

// Every refusal exits 2 with empty standard output and the exact stderr text.
TEST_F(FenwatryTest, WhatItRefusesRunsNothing) {
  const std::string usage =
      "usage: fenwatry [-s] [-b SPEED] [-n SYSOP_NAME] [-a ZONE:NET/NODE[.POINT]] [--blank-paths]\n"
      "                WORKDIR NAME...\n";
  // The address cases follow parse_address: "2:240" fills two fields, 70000 exceeds 65535, and in
  // "1.0x" the %c takes the x, making five fields. Each gets the usage text alone.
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
  // work exists from SetUp, yet no case got as far as writing the call files there.
  EXPECT_FALSE(file_exists(dir_.file("work/request.req")));

  // Built by hand because run() always sets WQ; here WQ is removed from the child's environment.
  ProcessLaunch no_wq;
  no_wq.program = kBin + kSep + "fenwatry";
  no_wq.args = {"work", "A"};
  no_wq.working_directory = dir_.path();
  no_wq.unset_env("WQ");
  ProcessResult r = run_text_mode(no_wq);
  EXPECT_EQ(2, r.status());
  EXPECT_EQ("fenwatry: WQ is not set: it must name the base directory\n", r.err);

  // --base names it in place of WQ, and the processor finds it too.
  no_wq.args = {"--base", "base", "work", "README.TXT"};
  // --base stands before the operands, where fenwatry takes it out before parsing the rest; the
  // processor then finds the same base.
  r = run_text_mode(no_wq);
  EXPECT_EQ(0, r.status()) << r.err;
  EXPECT_NE(std::string::npos, r.out.find("+" + dir_.file("pub/README.TXT") + "\n")) << r.out;
}

// A lone copy of fenwatry finds no fenwaos2 in its own directory, so starting the processor fails
// and it exits 2.
TEST_F(FenwatryTest, TheProcessorMustStandBesideIt) {
  const std::string alone = dir_.file(std::string("fenwatry") + kProgramSuffix);
  write_file(alone, read_file(kBin + kSep + "fenwatry" + kProgramSuffix));
  // Makes the copy executable where file modes matter.
  chmod(alone.c_str(), 0755);
  ProcessResult r = run({"work", "A"}, alone);
  EXPECT_EQ(2, r.status());
  EXPECT_EQ("fenwatry: cannot start " + dir_.file("fenwaos2") + ": No such file or directory\n",
            r.err);
}

// The section of fenwatry's output under |title|, up to the next heading.
std::string section(const std::string& out, const std::string& title) {
  const std::string heading = "==== " + title + " ====\n";
  const std::size_t start = out.find(heading);
  // A missing heading yields a marker text rather than an empty string, so a failed expectation
  // shows what was absent.
  if (start == std::string::npos) return "(no " + title + ")";
  const std::size_t body = start + heading.size();
  // For "==== A ====\nx\n\n==== B" the search stops at the newline just before "==== B", giving
  // "x\n". The last section runs to the end, its extra blank line included.
  const std::size_t end = out.find("\n==== ", body);
  return out.substr(body, end == std::string::npos ? std::string::npos : end - body);
}

// A sysop tries requests on a live node: the node's log, wherever the
// configuration puts it, never learns of them; each run shows its own log.
TEST_F(FenwatryTest, RunsLogInTheWorkDirectoryNeverInTheNodesLog) {
  // The configuration points the node's log at a file that already has text, which both runs must
  // leave unchanged.
  const std::string node_log = dir_.file("base/NODE.LOG");
  write_file(node_log, "the node's own\n");
  ConfigRecord config = sample_config("Ada Lovelace");
  config.Logfile = node_log;
  write_sample_config(dir_.file("base"), config);
  // Two runs in the same work directory: each Log section must open with that run's own start
  // lines.
  for (const char* name : {"README.TXT", "NOPE"}) {
    const ProcessResult r = run({"work", name});
    ASSERT_EQ(0, r.status()) << r.err;
    EXPECT_EQ(0u, unstamp(section(r.out, "Log"))
                      .find("--- <stamp>    up.\n"
                            ": Request by: Joe_Sample @ 2:240/1.0\n"
                            "   Trial: nothing is recorded in FENWA.DB.\n"
                            "- Requested: " + std::string(name) + "\n"))
        << r.out;
    // Two "up." lines would mean the first run's lines stayed in FENWA.LOG.
    EXPECT_EQ(1u, count_of(section(r.out, "Log"), "up.\n")) << "earlier runs are gone";
  }
  EXPECT_EQ("the node's own\n", read_file(node_log));
}

// What |address| took in the request store over the last day.
std::int64_t files_taken(const std::string& store_path, const std::string& address) {
  RequestStore store;
  std::string error;
  Usage used;
  // Both the open and the usage query must succeed; usage counts records since one day before now.
  const bool counted =
      store.open(store_path, 1000, &error) &&
      store.usage(address, std::time(nullptr) - days_in_seconds(1), &used, &error);
  EXPECT_TRUE(counted) << error;
  return used.Files;
}

// A sysop tries what a caller would get now: the quotas count as for the
// caller's request, but the trial is none, and uses up nothing.
TEST_F(FenwatryTest, ATrialMeetsTheQuotasButUsesNoneOfThem) {
  // A limit of one file a day, so a caller with one recorded file is at its quota.
  write_file(dir_.file("base/FENWA.SET"), "Quota * Day Files 1\n");
  const std::string store_path = dir_.file("base/FENWA.DB");
  {
    RequestStore store;
    std::string error;
    ASSERT_TRUE(store.open(store_path, 1000, &error)) << error;
    RequestRecord earlier;  // 2:240/1 took its file of the day an hour ago
    // An hour back lies inside files_taken's one-day window.
    earlier.Time = std::time(nullptr) - 3600;
    earlier.Sysop = "Joe_Sample";
    earlier.Address = "2:240/1.0";
    earlier.Names = {{"README.TXT", "found", 1}};
    earlier.Files = {{1, dir_.file("pub/README.TXT"), 5}};
    ASSERT_TRUE(store.record(earlier, &error)) << error;
  }
  // 2:240/1 is at its limit and is denied. 2:240/2 is found twice, which shows the first trial
  // used up nothing.
  struct Case {
    const char* caller;
    const char* answer;  // the reply's line
  } cases[] = {
      {"2:240/1", "README.TXT     found. Denied because quota reached.\n"},
      {"2:240/2", "README.TXT     found. \n"},
      {"2:240/2", "README.TXT     found. \n"},  // the first trial took nothing
  };
  for (const Case& c : cases) {
    const ProcessResult r = run({"-a", c.caller, "work", "README.TXT"});
    ASSERT_EQ(0, r.status()) << r.err;
    EXPECT_NE(std::string::npos, section(r.out, "Reply message  From: Ada Lovelace  To: Joe Sample"
                                                "  Subject: Your request")
                                     .find(c.answer))
        << c.caller << ":\n" << r.out;
  }
  // Still only the record written above: the denied trial added none.
  EXPECT_EQ(1, files_taken(store_path, "2:240/1.0"));
  // Two found trials for 2:240/2 leave its count at zero.
  EXPECT_EQ(0, files_taken(store_path, "2:240/2.0"));
}

#ifndef _WIN32  // links and owners: POSIX
// Links planted in the work directory (it may lie in /tmp, made by someone
// else first) are replaced, never written through.
TEST_F(FenwatryTest, LinksPlantedInTheWorkDirectoryAreNotFollowed) {
  // Each call file and the run's log name a symbolic link to a file holding "precious".
  for (const char* name : {"request.req", "session.dat", "response.rsp", "FENWA.LOG"}) {
    write_file(dir_.file(std::string("victim-") + name), "precious");
    ASSERT_EQ(0, symlink(dir_.file(std::string("victim-") + name).c_str(),
                         dir_.file(std::string("work/") + name).c_str()));
  }
  const ProcessResult r = run({"work", "README.TXT"});
  ASSERT_EQ(0, r.status()) << r.err;
  EXPECT_NE(std::string::npos, section(r.out, "Log").find("- Requested: README.TXT\n")) << r.out;
  // Each target keeps its text and each name is now a regular file, so the files were replaced
  // rather than written through.
  for (const char* name : {"request.req", "session.dat", "response.rsp", "FENWA.LOG"}) {
    EXPECT_EQ("precious", read_file(dir_.file(std::string("victim-") + name))) << name;
    struct stat status;
    ASSERT_EQ(0, lstat(dir_.file(std::string("work/") + name).c_str(), &status)) << name;
    EXPECT_TRUE(S_ISREG(status.st_mode)) << name;
  }
  // The request list holds the new name with the CR LF line end fenwatry writes.
  EXPECT_EQ("README.TXT\r\n", read_file(dir_.file("work/request.req")));
}

// Where another user may put a link between fenwatry's check and the
// processor's write, nothing is tried at all.
TEST_F(FenwatryTest, RefusesAWorkDirectoryOthersMayChange) {
  // Giving a path to another uid needs root, so those cases are skipped for other users.
  const bool root = geteuid() == 0;
  const uid_t other = 65534;
  make_directory(dir_.file("mine"));
  struct Case {
    const char* what;
    std::string work_dir;  // relative to the scratch directory
    std::function<int()> arrange;
    bool root_only;
  } cases[] = {
      {"writable by all", "open", [&] { return chmod(dir_.file("open").c_str(), 0777); }, false},
      {"writable by the group", "group", [&] { return chmod(dir_.file("group").c_str(), 0775); },
       false},
      {"sticky and writable by all", "sticky",
       [&] { return chmod(dir_.file("sticky").c_str(), 01777); }, false},
      {"another user's", "theirs", [&] { return chown(dir_.file("theirs").c_str(), other, 0); },
       true},
      {"another user's link to my directory", "link",
       [&] {
         // The loop has just made this directory; it is replaced by a link to "mine", and lchown
         // gives the link itself to the other uid.
         const std::string link = dir_.file("link");
         rmdir(link.c_str());
         return symlink(dir_.file("mine").c_str(), link.c_str()) ||
                lchown(link.c_str(), other, 0);
       },
       true},
      {"below a directory others may write", "shared/below",
       [&] {
         // shared, made by the loop, is opened to all, so the parent rather than the work
         // directory is what others may change.
         make_directory(dir_.file("shared/below"));
         return chmod(dir_.file("shared").c_str(), 0777);
       },
       false},
  };
  for (const Case& c : cases) {
    if (c.root_only && !root) continue;
    // Makes the first path component, so the work directory, or its parent, exists before arrange
    // changes it.
    make_directory(dir_.file(c.work_dir.substr(0, c.work_dir.find('/'))));
    ASSERT_EQ(0, c.arrange()) << c.what;
    const ProcessResult r = run({c.work_dir, "README.TXT"});
    // Refused before anything is written: exit 2, no output and no request.req.
    EXPECT_EQ(2, r.status()) << c.what;
    EXPECT_EQ("", r.out) << c.what;
    EXPECT_EQ(0u, r.err.find("fenwatry: refusing " + dir_.file(c.work_dir) +
                             ": another user owns it or may write in it"))
        << c.what << ": " << r.err;
    EXPECT_FALSE(file_exists(dir_.file(c.work_dir + "/request.req"))) << c.what;
  }
  // The user's own directory, with the mode left by umask 022, is accepted.
  EXPECT_EQ(0, run({"mine", "README.TXT"}).status());
}
// A trial only reads the store: a link in its place, even one that leads
// nowhere, is refused and logged, and what it leads to is neither made nor
// changed, whoever runs the trial.
TEST_F(FenwatryTest, ATrialNeverCreatesChangesOrFollowsALinkToAStore) {
  // With a quota in force the run reaches the store, as the logged store error shows.
  write_file(dir_.file("base/FENWA.SET"), "Quota * Day Files 5\n");
  const std::string store_path = dir_.file("base/FENWA.DB");
  const std::string elsewhere = dir_.file("elsewhere.db");
  // Once with a link that leads nowhere, once with a link to an existing file.
  for (const bool target_exists : {false, true}) {
    if (target_exists) write_file(elsewhere, "someone else's database");
    ASSERT_EQ(0, symlink(elsewhere.c_str(), store_path.c_str()));
    const ProcessResult r = run({"work", "README.TXT"});
    ASSERT_EQ(0, r.status()) << r.err;
    const std::string log = section(r.out, "Log");
    EXPECT_NE(std::string::npos,
              log.find("? Request store " + store_path + ": cannot open: it is a symbolic link\n"))
        << r.out;
    EXPECT_NE(std::string::npos, log.find("not counted: the request store failed.")) << r.out;
    if (target_exists)
      EXPECT_EQ("someone else's database", read_file(elsewhere));
    else
      EXPECT_TRUE(platform::file_is_missing(elsewhere)) << "the trial made what the link names";
    // No file with a -wal, -shm or -journal suffix appears beside the link's target either.
    for (const char* suffix : {"-wal", "-shm", "-journal"})
      EXPECT_TRUE(platform::file_is_missing(elsewhere + suffix)) << suffix;
    // symlink fails on an existing name, so the link goes before the next pass makes it again.
    ASSERT_EQ(0, unlink(store_path.c_str()));
  }
}

#endif  // _WIN32

}  // namespace
