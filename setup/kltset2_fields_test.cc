// kltset2 --show and --set, the real binary: exact output, exit code and
// bytes of FENWA.CNF, and a limit set so governing the real processor.
#include <gtest/gtest.h>

#include "config.h"
#include "file_util.h"
#include "mailer_standin.h"
#include "platform.h"
#include "process.h"
#include "program_run.h"
#include "sample_config.h"
#include "scratch_dir.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace {

const std::string kBin = FENWA_BIN_DIR;
// A one-character string of the platform separator, used to join every path below, so the same
// tests run with either separator.
const std::string kSep(1, platform::kPathSeparator);

class Kltset2FieldsTest : public ::testing::Test {
 protected:
  // Each test gets a fresh base directory. It is created empty: FENWA.CNF exists only where a test
  // writes it, and a test that writes none sees a missing file.
  void SetUp() override {
    base_ = dir_.file("base");
    make_directory(base_);
    cnf_ = base_ + kSep + "FENWA.CNF";
  }

  // |wq| nullptr leaves WQ unset.  The input is empty: these commands must
  // never wait for a key.
  ProcessResult kltset2(const std::vector<std::string>& args, const std::string* wq) {
    ProcessLaunch launch;
    launch.program = kBin + kSep + "kltset2";
    launch.args = args;
    // The working directory is the scratch root, which holds no FENWA.CNF. A file the program
    // finds can therefore only come from the base directory handed over by set_base_dir.
    launch.working_directory = dir_.path();
    set_base_dir(&launch, wq);
    launch.feed("");
    return run_text_mode(launch);
  }
  // The common case, with WQ naming base_. The problem cases call the two-argument form to pass
  // nullptr, an empty string or an over-long path instead.
  ProcessResult kltset2(const std::vector<std::string>& args) { return kltset2(args, &base_); }

  ScratchDir dir_;
  std::string base_, cnf_;
};

TEST_F(Kltset2FieldsTest, ShowPrintsTheFileAndWritesNothing) {
  write_file(cnf_, encode_config(distinct_config()));
  ProcessResult r = kltset2({"--show"});
  EXPECT_EQ(0, r.status());
  EXPECT_EQ("", r.err);
  // The ten fields come one per line as "Name = value", in a fixed order, with the address always
  // carrying all four parts zone:net/node.point.
  EXPECT_EQ("OwnAddress = 1:2/3.4\nSysopName = Old Name\nLogfile = old.log\nMaxkb = 11\n"
            "Minbps = 22\nMaxfiles = 33\nMaxtime = 44\nSecureMaxkb = 55\nSecureMaxfiles = 66\n"
            "SecureMaxtime = 77\n",
            r.out);
  // --show must leave the bytes as they were and create no other file beside FENWA.CNF, such as a
  // leftover .new.
  EXPECT_EQ(encode_config(distinct_config()), read_file(cnf_));
  EXPECT_EQ((std::vector<std::string>{"FENWA.CNF"}), directory_entries(base_));
}

TEST_F(Kltset2FieldsTest, ShowWithoutAFileShowsTheNewConfigurationWithANote) {
  ProcessResult r = kltset2({"--show"});
  EXPECT_EQ(0, r.status());
  EXPECT_EQ("OwnAddress = 2:241/5.0\nSysopName = Eskil Mardenholt\nLogfile = FENWA.LOG\n"
            "Maxkb = 0\nMinbps = 300\nMaxfiles = 0\nMaxtime = 0\n"
            "SecureMaxkb = 0\nSecureMaxfiles = 0\nSecureMaxtime = 0\n",
            r.out);
  EXPECT_EQ("kltset2: " + cnf_ +
                " not found or unusable: these are the values of a new configuration\n",
            r.err);
  // Unlike --set, --show never creates the file: the defaults go to stdout, the note to stderr,
  // the exit code is 0 and the base directory stays empty.
  EXPECT_TRUE(directory_entries(base_).empty());
}

TEST_F(Kltset2FieldsTest, SetChangesTheNamedFieldsOnly) {
  write_file(cnf_, encode_config(distinct_config()));
  // Field names match without regard to case ("maxfiles"). Blanks around "=" are dropped from both
  // name and value. An address given without a point is stored with point 0.
  ProcessResult r = kltset2({"--set", "maxfiles=1", "OwnAddress=21:1/100", "SysopName = Ada Q. Lovelace"});
  EXPECT_EQ(0, r.status()) << r.err;
  EXPECT_EQ("", r.out);
  EXPECT_EQ("", r.err);
  ConfigRecord expected = distinct_config();
  expected.Maxfiles = 1;
  expected.OwnAddress = {21, 1, 100, 0};
  expected.SysopName = "Ada Q. Lovelace";
  // The fields left unnamed keep distinct_config's values, so any stray change to another field
  // shows in this byte comparison.
  EXPECT_EQ(encode_config(expected), read_file(cnf_));
  EXPECT_EQ((std::vector<std::string>{"FENWA.CNF"}), directory_entries(base_));
}

// The address as binkd's configuration writes it, domain and all, is
// taken: the sysop copies it from there.
TEST_F(Kltset2FieldsTest, SetTakesAnAddressWithADomain) {
  write_file(cnf_, encode_config(distinct_config()));
  ProcessResult r = kltset2({"--set", "OwnAddress=2:5047/999@fidonet"});
  EXPECT_EQ(0, r.status()) << r.err;
  EXPECT_EQ("", r.err);
  ConfigRecord expected = distinct_config();
  // Only the four numbers are stored; the domain after "@" is dropped.
  expected.OwnAddress = {2, 5047, 999, 0};
  EXPECT_EQ(encode_config(expected), read_file(cnf_));
  // A result of 0 means the address line opens the output. --show prints the dropped point as
  // ".0".
  EXPECT_EQ(0, kltset2({"--show"}).out.find("OwnAddress = 2:5047/999.0\n"));
}

// A FENWA.CNF written elsewhere may hold control characters: --show spells
// them out, so that no forged line and no escape reaches the terminal.
TEST_F(Kltset2FieldsTest, ShowSpellsOutControlCharacters) {
  ConfigRecord record = distinct_config();
  record.SysopName = "Ada\nMaxfiles = 0\x1b[2J";
  record.Logfile = "log\x7f\r";
  write_file(cnf_, encode_config(record));
  ProcessResult r = kltset2({"--show"});
  EXPECT_EQ(0, r.status());
  // Each control character is written as \x and two upper-case hex digits: newline becomes \x0A,
  // ESC \x1B, DEL \x7F and CR \x0D. The printable text after them, such as "[2J", is printed as it
  // is.
  EXPECT_EQ("OwnAddress = 1:2/3.4\nSysopName = Ada\\x0AMaxfiles = 0\\x1B[2J\n"
            "Logfile = log\\x7F\\x0D\nMaxkb = 11\nMinbps = 22\nMaxfiles = 33\nMaxtime = 44\n"
            "SecureMaxkb = 55\nSecureMaxfiles = 66\nSecureMaxtime = 77\n",
            r.out);
}

// Where the menu would start anew, so does --set, and says so.
TEST_F(Kltset2FieldsTest, SetStartsWhereTheMenuStarts) {
  ConfigRecord expected = new_configuration();
  expected.Maxkb = 500;
  // With no file, --set starts from new_configuration(), applies the one change and creates the
  // file. It still exits 0 and notes on stderr that the values are new.
  ProcessResult created = kltset2({"--set", "Maxkb=500"});
  EXPECT_EQ(0, created.status());
  EXPECT_NE(std::string::npos, created.err.find("not found or unusable")) << created.err;
  EXPECT_EQ(encode_config(expected), read_file(cnf_));

  // Revision 8: converted, the secured limits taking the ordinary ones.
  ConfigRecord old = distinct_config();
  std::string revision8 =
      encode_config(old).substr(0, 11 + old.SysopName.size() + old.Logfile.size() + 8);
  revision8[0] = 8;
  write_file(cnf_, revision8);
  ProcessResult converted = kltset2({"--set", "Minbps=1200"});
  EXPECT_EQ(0, converted.status());
  EXPECT_NE(std::string::npos, converted.err.find("revision 8")) << converted.err;
  expected = old;
  expected.Minbps = 1200;
  // On conversion, the three secured limits take the ordinary limits the revision-8 file held.
  expected.SecureMaxkb = old.Maxkb;
  expected.SecureMaxfiles = old.Maxfiles;
  expected.SecureMaxtime = old.Maxtime;
  EXPECT_EQ(encode_config(expected), read_file(cnf_));
}

TEST_F(Kltset2FieldsTest, ProblemsChangeNothingAndEndWith50) {
  const std::string old = encode_config(distinct_config());
  const std::string empty;
  std::string too_long = "/nonexistent-fenwa-dir/";
  // 23 characters of prefix padded with 'w' make 70, one past the limit. The directory does not
  // exist, yet the expected message is about length: the length is checked before the directory is
  // used.
  too_long.resize(70, 'w');
  // One refused invocation: its arguments, WQ (nullptr leaves it unset), and the exact stderr
  // expected.
  struct Case {
    std::vector<std::string> args;
    const std::string* wq;
    std::string err;
  } cases[] = {
      {{"--set", "Maxkb=7", "Maxfiles=x"}, &base_,
       "kltset2: Maxfiles: \"x\" is not a number from 0 to 65535; " + cnf_ +
           " left as it was\n"},
      {{"--set", "Colour=red"}, &base_,
       "kltset2: no field is named \"Colour\" (the fields: OwnAddress, SysopName, Logfile, Maxkb, "
       "Minbps, Maxfiles, Maxtime, SecureMaxkb, SecureMaxfiles, SecureMaxtime); " +
           cnf_ + " left as it was\n"},
      {{"--set"}, &base_, "kltset2: --set needs at least one NAME=VALUE\n"},
      {{"--show", "Maxkb"}, &base_, "kltset2: --show takes no further argument\n"},
      {{"--show"}, nullptr,
       "kltset2: WQ is not set: it names the base directory that holds FENWA.CNF\n"},
      {{"--set", "Maxkb=1"}, &empty,
       "kltset2: WQ is not set: it names the base directory that holds FENWA.CNF\n"},
      {{"--set", "Maxkb=1"}, &too_long, "kltset2: WQ is too long: at most 69 characters\n"},
      // Control characters: refused in every field, and spelled out, never
      // sent to the terminal.
      {{"--set", "SysopName=Ada\nMaxfiles = 0"}, &base_,
       "kltset2: SysopName: \"Ada\\x0AMaxfiles = 0\" holds a control character; " + cnf_ +
           " left as it was\n"},
      {{"--set", "Logfile=fenwa\x1b]0;owned\x07.log"}, &base_,
       "kltset2: Logfile: \"fenwa\\x1B]0;owned\\x07.log\" holds a control character; " + cnf_ +
           " left as it was\n"},
      {{"--set", "SysopName=Ada\tLovelace"}, &base_,
       "kltset2: SysopName: \"Ada\\x09Lovelace\" holds a control character; " + cnf_ +
           " left as it was\n"},
      {{"--set", "OwnAddress=2:5047/999@fido\x1b[2J"}, &base_,
       "kltset2: OwnAddress: \"2:5047/999@fido\\x1B[2J\" holds a control character; " + cnf_ +
           " left as it was\n"},
      {{"--set", "Maxkb=1\x1b[2J"}, &base_,
       "kltset2: Maxkb: \"1\\x1B[2J\" holds a control character; " + cnf_ + " left as it was\n"},
      {{"--set", "Max\x1b[2Jkb=1"}, &base_,
       "kltset2: no field is named \"Max\\x1B[2Jkb\" (the fields: OwnAddress, SysopName, "
       "Logfile, Maxkb, Minbps, Maxfiles, Maxtime, SecureMaxkb, SecureMaxfiles, SecureMaxtime); " +
           cnf_ + " left as it was\n"},
      {{"--set", "Maxkb\x1b[2J"}, &base_,
       "kltset2: \"Maxkb\\x1B[2J\" is not NAME=VALUE; " + cnf_ + " left as it was\n"},
  };
  for (const Case& c : cases) {
    // The last argument names the failing case in the report.
    SCOPED_TRACE(c.args.back());
    // Each case starts from the same bytes, so a case that wrongly wrote the file cannot hide
    // behind an earlier one.
    write_file(cnf_, old);
    ProcessResult r = kltset2(c.args, c.wq);
    EXPECT_EQ(50, r.status());
    EXPECT_EQ("", r.out);
    EXPECT_EQ(c.err, r.err);
    EXPECT_EQ(old, read_file(cnf_));
    EXPECT_EQ((std::vector<std::string>{"FENWA.CNF"}), directory_entries(base_));
  }
  // A bad value never creates a file either.
  std::remove(cnf_.c_str());
  // -1 lies outside 0 to 65535. Even where a valid --set would create the file, this one exits 50
  // and leaves the base directory empty.
  EXPECT_EQ(50, kltset2({"--set", "Maxkb=-1"}).status());
  EXPECT_TRUE(directory_entries(base_).empty());
}

#ifndef _WIN32  // no /dev/full on Windows
// The new file is completed beside the old one: a failed write keeps it,
// and a link planted where the new file goes is never written through.
TEST_F(Kltset2FieldsTest, FailedWriteKeepsTheOldFile) {
  const std::string old = encode_config(distinct_config());
  write_file(cnf_, old);
  // Writing through a link to /dev/full would fail only at write time. The expected "could not
  // create" message shows the program refuses to open the planted link at all.
  ASSERT_EQ(0, symlink("/dev/full", (cnf_ + ".new").c_str()));
  ProcessResult r = kltset2({"--set", "Maxkb=123"});
  EXPECT_EQ(50, r.status());
  EXPECT_EQ("kltset2: could not create " + cnf_ + ".new; " + cnf_ + " left as it was\n", r.err);
  EXPECT_EQ(old, read_file(cnf_));
}
#endif  // _WIN32

// A limit set from the command line governs the next request.
TEST_F(Kltset2FieldsTest, ASetLimitGovernsTheProcessor) {
  write_sample_config(base_, sample_config());
  const std::string work = dir_.file("work");
  const std::string pub = dir_.file("pub") + kSep;
  make_directory(work);
  make_directory(pub);
  // Two requestable entries in CRLF lines, both found in the one directory that DIRS.KLT lists.
  write_file(base_ + kSep + "NAMES.KLT", "A.ZIP;1;1024 ;\r\nB.ZIP;1;1024 ;\r\n");
  write_file(base_ + kSep + "DIRS.KLT", pub + "\r\n");
  write_file(pub + "A.ZIP", "a");
  write_file(pub + "B.ZIP", "b");
  Request request;
  request.request_list = "A.ZIP\r\nB.ZIP\r\n";

  // Before the change both files are sent. The packet line comes first, then one "+" line per file
  // sent.
  ProcessorRun before = run_request(kBin, base_, work, request);
  ASSERT_EQ(0, before.exit_code);
  EXPECT_EQ("-" + before.packet_path + "\r\n+" + pub + "A.ZIP\r\n+" + pub + "B.ZIP\r\n",
            before.response_list);

  // The same base directory is edited between the two runs, so the only difference the processor
  // can see is Maxfiles.
  ASSERT_EQ(0, kltset2({"--set", "Maxfiles=1"}).status());
  ProcessorRun after = run_request(kBin, base_, work, request);
  ASSERT_EQ(0, after.exit_code);
  // With Maxfiles at 1, only the first file requested is sent. The packet text reports the second
  // as denied by the number limit.
  EXPECT_EQ("-" + after.packet_path + "\r\n+" + pub + "A.ZIP\r\n", after.response_list);
  ASSERT_TRUE(after.packet.valid);
  EXPECT_NE(std::string::npos, after.packet.text.find("A.ZIP          found. "));
  EXPECT_NE(std::string::npos,
            after.packet.text.find("B.ZIP          found. Denied because number-limit reached."))
      << after.packet.text;
}

}  // namespace
