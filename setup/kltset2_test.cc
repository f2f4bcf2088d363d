// kltset2 driven through a pipe, as a script drives it: the real binary,
// the exact console transcript, the exact bytes of FENWA.CNF and the exit
// code; and one file it wrote, read back by the real request processor.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <vector>

#include "config.h"
#include "editor.h"
#include "file_util.h"
#include "mailer_standin.h"
#include "platform.h"
#include "process.h"
#include "program_run.h"
#include "sample_config.h"
#include "scratch_dir.h"
#include "version.h"

namespace {

const std::string kBin = FENWA_BIN_DIR;
// A one-character string of the platform separator, used to join every path below.
const std::string kSep(1, platform::kPathSeparator);

// Every transcript begins with this banner: the program line, the credit line and two blank lines.
const std::string kBanner = std::string("KLTSETUP V0.995OS2/alpha - ") + kCreditLine + "\n\n\n";
const std::string kLooking = "Looking for CFG-file and parsing it..\n";
// Printed when FENWA.CNF is missing or unusable, just before the menu of new_configuration()
// values.
const std::string kNewEntries = ".CNF not found or wrong revision, creating new entries\n";
const std::string kConverting = "Converting from Version 8-Config\n";
// Printed only after a key that chooses a field, not after "0" or an unknown key.
const std::string kPrompt = "\nEnter the value: ";
const std::string kCannotOpen = "*** FATAL ****: Could not open CNF-File\n\n";
const std::string kCannotWrite = "*** FATAL ****: Could not write CNF-File\n\n";
// Input ran out before "0" saved: the run ends with exit code 50 and nothing written.
const std::string kEndOfInput = "\n*** FATAL ****: End of input - CNF-File left as it was\n\n";

struct EditorRun {
  // Stays -1 unless the run returns a status. console is standard output after from_text_mode.
  int exit_code = -1;
  std::string console;
};

// Runs kltset2 with |input| written into a pipe on its standard input, all
// at once, as a script would.  |wq| nullptr leaves WQ unset.
EditorRun run_editor(const std::string& input, const std::string* wq, const std::string& cwd) {
  ProcessLaunch launch;
  launch.program = kBin + kSep + "kltset2";
  launch.args = {"ignored-argument"};  // arguments are ignored; give one to show it
  launch.working_directory = cwd;
  set_base_dir(&launch, wq);
  // All input arrives at once. The editor takes menu choices key by key, so even a newline can act
  // as a menu key (see OtherKeysOnlyRedrawTheMenu).
  launch.feed(input);
  ProcessResult ran = run_process(launch);
  // Any output on stderr fails the test; the whole transcript is expected on stdout.
  EXPECT_EQ("", ran.err) << "kltset2 writes to standard output alone";
  return {ran.status(), from_text_mode(ran.out)};
}

std::string revision8_bytes(const ConfigRecord& r) {
  // The same construction as in the field-command tests: a prefix of the current encoding with the
  // first byte replaced by 8.
  std::string bytes = encode_config(r).substr(0, 11 + r.SysopName.size() + r.Logfile.size() + 8);
  bytes[0] = 8;
  return bytes;
}

// What the console shows for one menu choice: the menu, the echo and, for
// a field, the prompt.
std::string choice_transcript(const ConfigRecord& shown, const std::string& echo,
                              bool prompts) {
  // The menu shows |shown| as it was before the key's entry is applied. For key "6" this gives
  // menu + "6\n" + kPrompt; for "0" it gives menu + "0\n" alone.
  return menu_screen(shown) + echo + "\n" + (prompts ? kPrompt : "");
}

class Kltset2Test : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = dir_.file("base");
    make_directory(base_);
    cnf_ = base_ + kSep + "FENWA.CNF";
  }
  // WQ names base_ and the working directory is the scratch root.
  EditorRun run(const std::string& input) { return run_editor(input, &base_, dir_.path()); }
  std::string cnf() const { return read_file(cnf_); }

  ScratchDir dir_;
  std::string base_, cnf_;
};

TEST_F(Kltset2Test, NewConfigurationSavedAtOnceIs51Bytes) {
  EditorRun r = run("0");
  EXPECT_EQ(0, r.exit_code);
  EXPECT_EQ(kBanner + kLooking + kNewEntries + choice_transcript(new_configuration(), "0", false),
            r.console);
  // The expected bytes are built literally, not through encode_config: 9 + 17 + 10 + 4 + 10 + 1 =
  // 51.
  std::string expected("\x09\x02\x00\xF1\x00\x05\x00\x00\x00", 9);
  expected += std::string("Eskil Mardenholt") + '\0' + "FENWA.LOG" + '\0';
  expected += std::string("\x00\x00\x2C\x01", 4) + std::string(10, '\0') + '\0';
  EXPECT_EQ(expected, cnf());
  // A completed save leaves no temporary file behind.
  EXPECT_FALSE(file_exists(cnf_ + ".new"));
}

TEST_F(Kltset2Test, EveryKeyStoresIntoItsField) {
  write_file(cnf_, encode_config(distinct_config()));
  // key as typed, its echo, the entry, and what the field then holds
  struct Step {
    std::string key, echo, entry;
    std::function<void(ConfigRecord&)> expect;
  } steps[] = {
      {"1", "1", "Ada  Q. Lovelace", [](ConfigRecord& r) { r.SysopName = "Ada  Q. Lovelace"; }},
      {"2", "2", "3", [](ConfigRecord& r) { r.OwnAddress.zone = 3; }},
      {"3", "3", "633", [](ConfigRecord& r) { r.OwnAddress.net = 633; }},
      {"4", "4", "27", [](ConfigRecord& r) { r.OwnAddress.node = 27; }},
      {"5", "5", "9", [](ConfigRecord& r) { r.OwnAddress.point = 9; }},
      {"6", "6", "1000", [](ConfigRecord& r) { r.Maxkb = 1000; }},
      {"7", "7", "2400", [](ConfigRecord& r) { r.Minbps = 2400; }},
      {"8", "8", "12", [](ConfigRecord& r) { r.Maxfiles = 12; }},
      {"9", "9", "45", [](ConfigRecord& r) { r.Maxtime = 45; }},
      {"a", "A", "5000", [](ConfigRecord& r) { r.SecureMaxkb = 5000; }},
      {"B", "B", "99", [](ConfigRecord& r) { r.SecureMaxfiles = 99; }},
      {"c", "C", "180", [](ConfigRecord& r) { r.SecureMaxtime = 180; }},
      {"d", "D", "/var/log/fenwa request.log",
       [](ConfigRecord& r) { r.Logfile = "/var/log/fenwa request.log"; }},
  };
  std::string input, transcript = kBanner + kLooking;
  ConfigRecord expected = distinct_config();
  for (const Step& s : steps) {
    input += s.key + s.entry + "\n";
    // The transcript is appended before s.expect changes |expected|, because the menu for a step
    // shows the record before that step's entry.
    transcript += choice_transcript(expected, s.echo, true);
    s.expect(expected);
  }
  // The final "0" saves without needing a newline after it.
  transcript += choice_transcript(expected, "0", false);
  EditorRun r = run(input + "0");
  EXPECT_EQ(0, r.exit_code);
  EXPECT_EQ(transcript, r.console);
  EXPECT_EQ(encode_config(expected), cnf());
}

TEST_F(Kltset2Test, NumberAndTextEntries) {
  write_file(cnf_, encode_config(distinct_config()));
  const std::string long_name = std::string(34, 'N') + "cut off";
  // The rest of an over-long line must not come back as menu keys: its "0"
  // would save at once.
  const std::string long_log = std::string(79, 'L') + "0123";
  EditorRun r = run("6300\n765535\n865536\n970000\nA12abc\n"
                    "B\nCxyz\n2 5\n1\n"
                    "1" + long_name + "\nD" + long_log + "\n0");
  ConfigRecord expected = distinct_config();
  // "6300" gives Maxkb 300. "765535" gives 65535, the largest value. "865536" gives 0, and
  // "970000" gives 70000 − 65536 = 4464, consistent with numbers kept modulo 65536.
  expected.Maxkb = 300;
  expected.Minbps = 65535;
  expected.Maxfiles = 0;
  expected.Maxtime = 4464;
  // "A12abc" takes the leading digits, 12. "B" with an empty entry, "Cxyz", "2 5" and the empty
  // "1" entry leave their fields at distinct_config's values.
  expected.SecureMaxkb = 12;
  // Of the 41 characters typed, the name keeps only the first 34.
  expected.SysopName = std::string(34, 'N');
  // Logfile keeps 79 characters. The "0123" after them is dropped with the rest of the line.
  expected.Logfile = std::string(79, 'L');
  EXPECT_EQ(0, r.exit_code) << r.console;
  EXPECT_EQ(encode_config(expected), cnf());
}

// A control character in a text entry is refused with a word, and one in
// a file written elsewhere is shown spelled out: neither a forged menu line
// nor an escape reaches the terminal.
TEST_F(Kltset2Test, ControlCharactersNeverReachTheFileOrTheTerminal) {
  ConfigRecord old = distinct_config();
  // A file written elsewhere whose Logfile holds a newline, text shaped like a menu line, and an
  // escape sequence.
  old.Logfile = "log\n8) Maximum # of files to request:    0\x1b[2J";
  write_file(cnf_, encode_config(old));
  const std::string kRefused = "A control character is not taken - the field is left as it was\n";
  // Three text entries, each holding a control character: ESC in a name, TAB in a log file name,
  // DEL in a name. Each is refused and the menu is drawn again with the old values.
  EditorRun r = run("1Eve\x1b[2J\nDNew\tlog\n1Ada\x7f\n0");
  EXPECT_EQ(0, r.exit_code);
  EXPECT_EQ(kBanner + kLooking + choice_transcript(old, "1", true) + kRefused +
                choice_transcript(old, "D", true) + kRefused + choice_transcript(old, "1", true) +
                kRefused + choice_transcript(old, "0", false),
            r.console);
  EXPECT_EQ(std::string::npos, r.console.find('\x1b'));
  EXPECT_EQ(std::string::npos, r.console.find("\n8) Maximum # of files to request:    0"));
  EXPECT_NE(std::string::npos,
            r.console.find("log\\x0A8) Maximum # of files to request:    0\\x1B[2J\n"));
  // The save writes exactly the old record, control characters of the loaded Logfile included.
  EXPECT_EQ(encode_config(old), cnf());
}

TEST_F(Kltset2Test, OtherKeysOnlyRedrawTheMenu) {
  // "e" is echoed "E". The newline is a key echoed as a line break, and ESC is echoed as "^[".
  // None of these prompts, and the closing "0" saves the defaults.
  EditorRun r = run("eZ!\n\x1b[0");
  std::string transcript = kBanner + kLooking + kNewEntries;
  for (const char* echo : {"E", "Z", "!", "\n", "^[", "["})
    transcript += choice_transcript(new_configuration(), echo, false);
  transcript += choice_transcript(new_configuration(), "0", false);
  EXPECT_EQ(0, r.exit_code);
  EXPECT_EQ(transcript, r.console);
  EXPECT_EQ(encode_config(new_configuration()), cnf());
}

TEST_F(Kltset2Test, Revision8ConvertsAndStaysOnDiskUntilSaved) {
  ConfigRecord old = distinct_config();
  old.Maxkb = 500;
  old.Maxfiles = 10;
  old.Maxtime = 20;
  const std::string revision8 = revision8_bytes(old);
  write_file(cnf_, revision8);
  ConfigRecord converted = old;
  converted.SecureMaxkb = 500;
  converted.SecureMaxfiles = 10;
  converted.SecureMaxtime = 20;

  // With no input the converted values are shown, but exit code 50 leaves the revision-8 bytes on
  // disk.
  EditorRun left = run("");
  EXPECT_EQ(50, left.exit_code);
  EXPECT_EQ(kBanner + kLooking + kConverting + menu_screen(converted) + kEndOfInput,
            left.console);
  EXPECT_EQ(revision8, cnf());

  EditorRun saved = run("0");
  EXPECT_EQ(0, saved.exit_code);
  // Saving writes the converted record in the current encoding.
  EXPECT_EQ(encode_config(converted), cnf());
}

TEST_F(Kltset2Test, UnusableFilesStartANewConfiguration) {
  // Each case is unusable: an empty file, another first byte, a record cut off after 30 bytes, and
  // a malformed record. Each starts a new configuration.
  const std::string cases[] = {
      "",                                         // empty
      std::string("\x0A", 1),                     // another revision
      encode_config(distinct_config()).substr(0, 30),  // ends early
      std::string("\x09\x01\x00\x01\x00\x01\x00\x00\x00", 9) + std::string(40, 'x') + '\0',
  };
  for (const std::string& bytes : cases) {
    write_file(cnf_, bytes);
    EditorRun r = run("");
    EXPECT_EQ(50, r.exit_code);
    EXPECT_EQ(kBanner + kLooking + kNewEntries + menu_screen(new_configuration()) + kEndOfInput,
              r.console);
    EXPECT_EQ(bytes, cnf()) << "nothing is written before saving";
  }
}

TEST_F(Kltset2Test, EndOfInputLeavesWithoutWriting) {
  // Input runs out at the menu, after a field key, in the middle of a text entry, and after a
  // complete entry but before "0".
  for (const char* input : {"", "6", "1Half a name", "6123\n"}) {
    EditorRun r = run(input);
    EXPECT_EQ(50, r.exit_code) << input;
    EXPECT_TRUE(r.console.size() >= kEndOfInput.size() &&
                r.console.compare(r.console.size() - kEndOfInput.size(), std::string::npos,
                                  kEndOfInput) == 0)
        << r.console;
    // No FENWA.CNF existed before, and none is created on any of these paths.
    EXPECT_FALSE(file_exists(cnf_)) << input;
    EXPECT_FALSE(file_exists(cnf_ + ".new")) << input;
  }
}

TEST_F(Kltset2Test, FatalEnds) {
  const std::string regular_file = dir_.file("plain");
  write_file(regular_file, "x");
  const std::string missing = dir_.file("missing");
  const std::string empty;
  std::string longest = "/nonexistent-fenwa-dir/";  // 69 characters: still accepted
  // Padded with 'w' to exactly 69 characters. It is accepted, and fails only when the missing
  // directory must be opened for the save.
  longest.resize(69, 'w');
  const std::string too_long = longest + "w";
  // With a missing or unusable base, the editor still shows the new configuration and takes "0".
  // The failure comes only when the file is opened for the save.
  const std::string new_then_save =
      kLooking + kNewEntries + choice_transcript(new_configuration(), "0", false);
  struct Case {
    const char* name;
    const std::string* wq;
    std::string console_after_banner;
  } cases[] = {
      {"WQ unset", nullptr,
       "Sorry, Environment-String \"WQ\" not detected - read the docs first.\n\n"},
      {"WQ empty, not the root directory", &empty,
       "Sorry, Environment-String \"WQ\" not detected - read the docs first.\n\n"},
      {"missing directory", &missing, new_then_save + kCannotOpen},
      {"a file, not a directory", &regular_file, new_then_save + kCannotOpen},
      {"WQ of 69 characters", &longest, new_then_save + kCannotOpen},
      {"WQ of 70 characters", &too_long,
       kLooking + "*** FATAL ****: Environment-String \"WQ\" too long - at most 69 characters\n\n"},
  };
  for (const Case& c : cases) {
    // run_editor is called directly, since WQ changes per case.
    EditorRun r = run_editor("0", c.wq, dir_.path());
    EXPECT_EQ(50, r.exit_code) << c.name;
    EXPECT_EQ(kBanner + c.console_after_banner, r.console) << c.name;
  }
}

#ifndef _WIN32  // no /dev/full on Windows
TEST_F(Kltset2Test, FailedWriteKeepsTheOldFile) {
  const std::string old = encode_config(distinct_config());
  write_file(cnf_, old);
  // The new file is written beside the old one; a link planted there is
  // never written through.
  ASSERT_EQ(0, symlink("/dev/full", (cnf_ + ".new").c_str()));
  // Changes Maxkb and saves.
  EditorRun r = run("6123\n0");
  EXPECT_EQ(50, r.exit_code);
  // The echoed "0" is followed at once by the open failure; no other message comes between them.
  EXPECT_NE(std::string::npos,
            r.console.find("0\n*** FATAL ****: Could not open CNF-File\n\n")) << r.console;
  EXPECT_EQ(old, cnf());
}
#endif  // _WIN32

TEST_F(Kltset2Test, FailedRenameReportsAndLeavesNoTemporaryFile) {
  // FENWA.CNF is a directory here, so the new file is written but cannot replace it.
  ASSERT_TRUE(make_directory(cnf_));  // a directory cannot be replaced by a file
  EditorRun r = run("0");
  EXPECT_EQ(50, r.exit_code);
  EXPECT_EQ(kBanner + kLooking + kNewEntries + choice_transcript(new_configuration(), "0", false) +
                kCannotWrite,
            r.console);
  // After the failed replacement the .new file is removed, not left beside the directory.
  EXPECT_FALSE(file_exists(cnf_ + ".new"));
}

// A configuration typed into the editor governs the request processor.
TEST_F(Kltset2Test, RequestProcessorReadsWhatTheEditorWrote) {
  const std::string work = dir_.file("work");
  const std::string pub = dir_.file("pub") + kSep;
  make_directory(work);
  make_directory(pub);
  const std::string logfile = work + kSep + "request log.txt";
  // Typed in order: name, zone 3, net 633, node 27, point 4, Maxkb 1111, Minbps 250, Maxfiles
  // 2222, Maxtime 3333, SecureMaxkb 30, SecureMaxfiles 3, SecureMaxtime 12, a log path with a
  // blank, then save.
  EditorRun edit = run("1Ada Q. Lovelace\n23\n3633\n427\n54\n"
                       "61111\n7250\n82222\n93333\n"
                       "A30\nB3\nC12\nD" + logfile + "\n0");
  ASSERT_EQ(0, edit.exit_code) << edit.console;

  // At 300 bps each kB takes 171/300 minutes.  Normal limits are far above
  // these files, so every denial below comes from a secure limit.
  write_file(base_ + kSep + "NAMES.KLT",
             "F1.ZIP;1;10240 ;\r\n"   // 10 kB, 5 min: sent
             "F2.ZIP;1;25600 ;\r\n"   // 10 + 25 kB > 30: denied by SecureMaxkb
             "F3.ZIP;1;15360 ;\r\n"   // 5 + 8 min > 12: denied by SecureMaxtime
             "F4.ZIP;1;1024 ;\r\n"    // sent
             "F5.ZIP;1;1024 ;\r\n"    // sent, the third file
             "F6.ZIP;1;1024 ;\r\n");  // denied by SecureMaxfiles
  write_file(base_ + kSep + "DIRS.KLT", pub + "\r\n");
  // The processor sends only what is there, and counts it at its size.
  const struct {
    const char* name;
    std::size_t size;
  } files[] = {{"F1.ZIP", 10240}, {"F2.ZIP", 25600}, {"F3.ZIP", 15360},
               {"F4.ZIP", 1024},  {"F5.ZIP", 1024},  {"F6.ZIP", 1024}};
  // Each file holds exactly the size its NAMES.KLT line gives.
  for (const auto& f : files) write_file(pub + f.name, std::string(f.size, 'x'));
  Request request;
  request.speed = "300";
  request.kind = "SECURE";
  request.request_list = "F1.ZIP\r\nF2.ZIP\r\nF3.ZIP\r\nF4.ZIP\r\nF5.ZIP\r\nF6.ZIP\r\n";
  ProcessorRun r = run_request(kBin, base_, work, request);
  ASSERT_EQ(0, r.exit_code) << r.console;
  EXPECT_EQ("", r.errors);

  EXPECT_NE(std::string::npos, r.console.find("Logfile: " + logfile + "\n")) << r.console;
  // The processor reports the ordinary limits read from the file, showing it read the values typed
  // above.
  EXPECT_NE(std::string::npos,
            r.console.find("Maxkb: 1111\nMinbps: 250\nMaxfiles: 2222\nMaxtime: 3333\n"))
      << r.console;
  // Of the six requested, only F1, F4 and F5 are sent, matching the trace in the NAMES.KLT
  // comments.
  EXPECT_EQ("-" + r.packet_path + "\r\n+" + pub + "F1.ZIP\r\n+" + pub + "F4.ZIP\r\n+" + pub +
                "F5.ZIP\r\n",
            r.response_list);
  const std::string log = read_file(logfile);
  // Each of the three secure limits is logged once it denies a file.
  for (const char* denial :
       {"exceeded maximum Kilobytes.", "exceeded maximum Time.", "exceeded maximum Files."})
    EXPECT_NE(std::string::npos, log.find(denial)) << denial << "\n" << log;

  ASSERT_TRUE(r.packet.valid);
  // The packet's origin is the address typed field by field, and its sender is the name typed at
  // key 1.
  EXPECT_EQ(3, r.packet.orig_zone);
  EXPECT_EQ(633, r.packet.orig_net);
  EXPECT_EQ(27, r.packet.orig_node);
  EXPECT_EQ(4, r.packet.orig_point);
  EXPECT_EQ("Ada Q. Lovelace", r.packet.from);
}

}  // namespace
