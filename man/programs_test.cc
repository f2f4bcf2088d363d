// What every program promises in its manual page about its command line
// and its environment: a sole --help or --version is answered without
// touching a file or needing WQ, anywhere else such a word is an ordinary
// argument, and an empty WQ is no WQ at all.  The real programs.
#include <gtest/gtest.h>

#include "file_util.h"
#include "process.h"
#include "program_run.h"
#include "scratch_dir.h"

namespace {

const std::string kBin = FENWA_BIN_DIR;
const std::string kManDir = FENWA_MAN_DIR;
const std::string kMadeManDir = FENWA_MADE_MAN_DIR;  // fenwa.1 is made at build time

std::string page_of(const std::string& program) {
  return read_file((program == "fenwa" ? kMadeManDir : kManDir) + "/" + program + ".1");
}

struct Program {
  const char* name;
  const char* version;
  int exit_code_for_two_arguments;  // as it always was: each program's own argument check
};

const Program kPrograms[] = {
    {"fenwaos2", "0.995OS2", 50},  // "Bad args."
    {"fenwa", "0.995DOS", 50},
    {"kltidx2", "0.995OS2", 50},   // "Bad args." and its usage
    {"kltset2", "0.995OS2", 50},   // arguments ignored: no WQ then
    {"fenwasrif", "0.995OS2", 1},  // not exactly one argument
    {"fenwastat", "0.995OS2", 2},  // an unknown argument
};

// A program, its arguments and what it reads on standard input.
struct RunCase {
  const char* program;
  std::vector<std::string> args;
  std::string input;
};

class ProgramsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    work_ = dir_.file("work");
    base_ = dir_.file("base");
    make_directory(work_);
    make_directory(base_);
  }

  ProcessLaunch launch(const std::string& program, const std::vector<std::string>& args) const {
    ProcessLaunch s;
    s.program = kBin + "/" + program;
    s.args = args;
    s.working_directory = work_;
    s.unset_env("WQ");
    return s;
  }

  // What gets each program past its argument check: empty lists and request,
  // a session file for the bridge.
  void write_empty_lists_and_session() const {
    for (const char* list : {"areas.lst", "magic.lst", "secure.lst", "request.req"})
      write_file(dir_.file(list), "");
    write_file(dir_.file("session.srf"),
               "AKA 2:240/1\nBaud 9600\nRequestList " + dir_.file("request.req") +
                   "\nResponseList " + dir_.file("response.rsp") + "\n");
  }

  // Neither the working directory nor the base directory got anything.
  void expect_nothing_written(const std::string& what) const {
    EXPECT_TRUE(directory_entries(work_).empty()) << what;
    EXPECT_TRUE(directory_entries(base_).empty()) << what;
  }

  ScratchDir dir_;
  std::string work_, base_;
};

TEST_F(ProgramsTest, ASoleHelpOrVersionIsAnswered) {
  for (const Program& p : kPrograms) {
    SCOPED_TRACE(p.name);
    ProcessResult r = run_text_mode(launch(p.name, {"--version"}));
    EXPECT_EQ(0, r.status());
    EXPECT_EQ(std::string(p.name) + " " + p.version + "\n", r.out);
    EXPECT_EQ("", r.err);
    expect_nothing_written("--version");

    ProcessLaunch help = launch(p.name, {"--help"});
    help.set_env("WQ", base_);
    r = run_text_mode(help);
    EXPECT_EQ(0, r.status());
    EXPECT_EQ(0u, r.out.find("usage: " + std::string(p.name))) << r.out;
    const std::string page = "See " + std::string(p.name) + "(1).\n";
    EXPECT_NE(std::string::npos, r.out.find(page)) << r.out;
    EXPECT_EQ("", r.err);
    expect_nothing_written("--help");

    // The page it names tells of both, and gives the version text.
    const std::string man = page_of(p.name);
    const std::size_t options = man.find("\n.SH OPTIONS\n");
    ASSERT_NE(std::string::npos, options);
    EXPECT_NE(std::string::npos, man.find("\\-\\-help", options));
    EXPECT_NE(std::string::npos, man.find("\\-\\-version", options));
    EXPECT_NE(std::string::npos,
              man.find("\"" + std::string(p.name) + " " + p.version + "\"", options));
  }
}

// Only the sole argument is an option: with others, or spelt otherwise,
// the program does what it always did with such a command line.
TEST_F(ProgramsTest, ElsewhereHelpAndVersionAreOrdinaryArguments) {
  const std::vector<std::vector<std::string>> asked = {
      {"--help", "x"}, {"x", "--version"}, {"--HELP"}, {"-h"}, {"--version="}};
  for (const Program& p : kPrograms) {
    for (const std::vector<std::string>& args : asked) {
      SCOPED_TRACE(std::string(p.name) + " " + args[0]);
      // The same command line with a word that was never an option.
      std::vector<std::string> plain = args;
      for (std::string& a : plain)
        if (a != "x") a = "-y";
      const ProcessResult r = run_text_mode(launch(p.name, args));
      const ProcessResult same = run_text_mode(launch(p.name, plain));
      if (args.size() == 2) {
        EXPECT_EQ(p.exit_code_for_two_arguments, r.status());
      }
      EXPECT_NE(0, r.status());
      EXPECT_EQ(same.status(), r.status());
      EXPECT_EQ(same.out, r.out);
      // fenwasrif names the file it could not read, fenwastat the argument
      // it does not know: the word itself.
      std::string err = same.err;
      const std::string& word = args[0] == "x" ? args[1] : args[0];
      if (err.find("-y") != std::string::npos) err.replace(err.find("-y"), 2, word);
      EXPECT_EQ(err, r.err);
      expect_nothing_written(args[0]);
    }
  }
}

// An empty WQ once made kltset2 write /FENWA.CNF.  Each program, given what
// gets it past its argument check, must answer an empty WQ as a missing one.
// The processor, which waits ten seconds then, is tried in its own tests
// (ProcessorTest.MissingOrEmptyWqWaitsAndEndsQuietly).
TEST_F(ProgramsTest, AnEmptyWqIsNoWq) {
  write_empty_lists_and_session();
  RunCase cases[] = {
      {"kltidx2", {dir_.file("areas.lst"), dir_.file("magic.lst"), dir_.file("secure.lst")}, ""},
      {"kltset2", {}, "0"},
      {"fenwasrif", {dir_.file("session.srf")}, ""},
      {"fenwastat", {}, ""},
  };
  for (const RunCase& c : cases) {
    SCOPED_TRACE(c.program);
    ProcessLaunch unset = launch(c.program, c.args);
    unset.feed(c.input);
    ProcessLaunch empty = unset;
    empty.set_env("WQ", "");
    const ProcessResult want = run_text_mode(unset);
    const ProcessResult got = run_text_mode(empty);
    EXPECT_NE(0, want.status());
    EXPECT_EQ(want.status(), got.status());
    EXPECT_EQ(want.out, got.out);
    EXPECT_EQ(want.err, got.err);
    expect_nothing_written("empty WQ");
  }
}

// "--base DIR" before the other arguments does what WQ=DIR does, so that an
// exec line or a timer needs no environment; the programs a program starts
// find the same base directory.  Without a directory it is refused.
TEST_F(ProgramsTest, ABaseOptionStandsForWq) {
  write_empty_lists_and_session();
  RunCase cases[] = {
      {"kltidx2", {"--check", dir_.file("areas.lst"), dir_.file("magic.lst"), dir_.file("secure.lst")}, ""},
      {"kltset2", {"--show"}, ""},
      {"fenwasrif", {dir_.file("session.srf")}, ""},
      // The CSV has no heading, whose moment of the report may differ.
      {"fenwastat", {"--csv", "totals"}, ""},
      // A session record that cannot be read ends the run before it waits.
      {"fenwaos2", {"9600", "NORMAL", dir_.file("response.rsp"), "0", dir_.file("request.req"),
                    dir_.file("missing.dat")}, ""},
  };
  for (const RunCase& c : cases) {
    SCOPED_TRACE(c.program);
    ProcessLaunch by_wq = launch(c.program, c.args);
    by_wq.feed(c.input);
    by_wq.set_env("WQ", base_);
    std::vector<std::string> with_option = {"--base", base_};
    with_option.insert(with_option.end(), c.args.begin(), c.args.end());
    ProcessLaunch by_option = launch(c.program, with_option);
    by_option.feed(c.input);
    std::vector<std::string> joined = {"--base=" + base_};
    joined.insert(joined.end(), c.args.begin(), c.args.end());
    ProcessLaunch by_joined_option = launch(c.program, joined);
    by_joined_option.feed(c.input);

    const ProcessResult want = run_text_mode(by_wq);
    // The base directory made a difference (the processor, which waits
    // without one, names it).
    if (std::string(c.program) == "fenwaos2") {
      EXPECT_NE(std::string::npos, want.out.find("Expecting WQ in " + base_)) << want.out;
    } else {
      ProcessLaunch no_base = launch(c.program, c.args);
      no_base.feed(c.input);
      const ProcessResult without = run_text_mode(no_base);
      EXPECT_NE(want.status(), without.status());
    }
    for (const ProcessLaunch& other : {by_option, by_joined_option}) {
      const ProcessResult got = run_text_mode(other);
      EXPECT_EQ(want.status(), got.status());
      EXPECT_EQ(want.out, got.out);
      EXPECT_EQ(want.err, got.err);
    }

    for (const std::vector<std::string>& bad :
         std::vector<std::vector<std::string>>{{"--base"}, {"--base="}, {"--base", ""}}) {
      const ProcessResult refused = run_text_mode(launch(c.program, bad));
      EXPECT_EQ(2, refused.status()) << bad[0];
      EXPECT_EQ(std::string(c.program) + ": a directory must follow --base\n", refused.err);
      EXPECT_EQ("", refused.out);
    }
  }
}

}  // namespace
