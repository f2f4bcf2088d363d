// common/process on Windows, against a child program that shows what it
// got (process_child-win32.cc).  The POSIX half is tested in process_test.cc
// through /bin/sh.
#include "process.h"

#include <gtest/gtest.h>

#include <cerrno>

#include <windows.h>

#include "file_util.h"
#include "scratch_dir.h"

namespace {

// The child is named without its suffix, so run_process must add ".exe" to find it; FENWA_BIN_DIR
// is also where own_directory must place this test program.
const std::string kChild = std::string(FENWA_BIN_DIR) + "\\process_child";

// The child prints the result of this same call, so the expected strings below match its output
// byte for byte.
std::string current_directory() {
  char cwd[MAX_PATH];
  GetCurrentDirectoryA(sizeof cwd, cwd);
  return cwd;
}

// Only the program and arguments are set, so input comes from the null device and both outputs are
// captured.
ProcessLaunch child(std::vector<std::string> args = {}) {
  ProcessLaunch launch;
  launch.program = kChild;
  launch.args = std::move(args);
  return launch;
}

// With no arguments and no input, out holds only "|value|directory|" while "err" arrives apart in
// err, so the two pipes are not merged.
TEST(ProcessWin32Test, ExitCodeAndTheTwoOutputsApart) {
  ProcessLaunch launch = child();
  launch.set_env("FENWA_CHILD_EXIT", "3");
  ProcessResult r = run_process(launch);
  ASSERT_TRUE(r.started);
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(3, r.status());
  EXPECT_EQ("|unset|" + current_directory() + "|", r.out);
  EXPECT_EQ("err", r.err);
}

// The C runtime of the started program splits its command line back into
// exactly these arguments: blanks, quotes and backslashes before them,
// trailing backslashes of a quoted directory, empty arguments.
TEST(ProcessWin32Test, ArgumentsReachTheProgramUnchanged) {
  // These cases need escaping: a quote inside an argument, a backslash before a quote, a trailing
  // backslash inside a quoted argument, and an empty argument that must survive as a quoted pair;
  // %PATH% and * reach the child as written because no shell expands them.
  ProcessResult r = run_process(child({"two words", "'quoted'", "a\"b", "a\\\"b", "C:\\My Files\\",
                                       "C:\\FIDO\\", "%PATH%", "*", "", "\\\\server\\share"}));
  EXPECT_EQ(0, r.status());
  EXPECT_EQ(
      "[two words]['quoted'][a\"b][a\\\"b][C:\\My Files\\][C:\\FIDO\\][%PATH%][*][]"
      "[\\\\server\\share]|unset|" +
          current_directory() + "|",
      r.out);
}

// Windows looks variables up without regard to letter case.
TEST(ProcessWin32Test, EnvironmentChangesApplyInOrder) {
  // Two spellings of one name: the second set replaces the first, and the '=' in "a=b c" stays
  // part of the value.
  ProcessLaunch launch = child();
  launch.set_env("FENWA_CHILD", "first");
  launch.set_env("fenwa_child", "a=b c");
  ProcessResult r = run_process(launch);
  EXPECT_EQ("|a=b c|" + current_directory() + "|", r.out);
  // The launch is reused, so its three changes apply in order and the third spelling removes the
  // variable.
  launch.unset_env("Fenwa_Child");
  EXPECT_EQ("|unset|" + current_directory() + "|", run_process(launch).out);
}

TEST(ProcessWin32Test, RunsInTheWorkingDirectory) {
  ScratchDir dir;
  ProcessLaunch launch = child();
  launch.working_directory = dir.path();
  EXPECT_EQ("|unset|" + dir.path() + "|", run_process(launch).out);
}

TEST(ProcessWin32Test, LargeInputAndOutputDoNotStall) {
  std::string input;
  // The loop stops at the first size of at least 4 << 20 = 4194304 bytes; CRLF survives because
  // the child reads and writes in binary mode.
  for (int i = 0; input.size() < (4u << 20); ++i) input += std::to_string(i) + "\r\n";
  input += std::string("a\0b\x1A", 4);  // binary: NUL and Ctrl-Z pass
  ProcessLaunch launch = child();
  launch.feed(input);
  ProcessResult r = run_process(launch);
  EXPECT_EQ(0, r.status());
  const std::string prefix = "|unset|" + current_directory() + "|";
  // A mismatch prints only the two sizes rather than megabytes of text.
  EXPECT_TRUE(r.out == prefix + input) << r.out.size() << " of " << prefix.size() + input.size();
  EXPECT_EQ("err", r.err);
}

// The child ends through TerminateProcess with the access-violation code; only a nonzero status is
// required, not its value.
TEST(ProcessWin32Test, ACrashIsNotAnExitCode) {
  ProcessResult r = run_process(child({"--crash"}));
  ASSERT_TRUE(r.started);
  EXPECT_FALSE(r.exited);
  EXPECT_NE(0, r.status());
}

TEST(ProcessWin32Test, WhatCannotStart) {
  ScratchDir dir;
  // Has the program suffix but is not a loadable image, which is reported as ENOEXEC.
  write_file(dir.file("not-a-program.exe"), "MZ no program");
  struct Case {
    const char* what;
    std::string program, working_directory;
    int error;
  } cases[] = {
      {"no such program", dir.file("missing"), "", ENOENT},
      {"not a program", dir.file("not-a-program.exe"), "", ENOEXEC},
      {"no such working directory", kChild, dir.file("missing"), ENOENT},
  };
  for (const Case& c : cases) {
    ProcessLaunch launch;
    launch.program = c.program;
    launch.working_directory = c.working_directory;
    ProcessResult r = run_process(launch);
    EXPECT_FALSE(r.started) << c.what;
    EXPECT_EQ(c.error, r.start_error) << c.what;
    EXPECT_EQ(-1, r.status()) << c.what;
  }
}

// Absolute forms with a drive, a forward slash or a server share are returned unchanged; a
// relative one is joined to the current directory with a backslash, keeping its "..".
TEST(ProcessWin32Test, AbsolutePathAndOwnDirectory) {
  const std::string cwd = current_directory();
  EXPECT_EQ("C:\\FIDO\\a", absolute_path("C:\\FIDO\\a"));
  EXPECT_EQ("D:/x", absolute_path("D:/x"));
  EXPECT_EQ("\\\\server\\share\\a", absolute_path("\\\\server\\share\\a"));
  EXPECT_EQ(cwd + "\\a\\..\\b", absolute_path("a\\..\\b"));
  EXPECT_EQ("", absolute_path(""));
  std::string own;
  // With a null argv0, the system must supply the directory because there is nothing to fall back
  // on.
  ASSERT_TRUE(own_directory(nullptr, &own));
  EXPECT_EQ(FENWA_BIN_DIR, own);
}

}  // namespace
