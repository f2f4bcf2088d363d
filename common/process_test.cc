/*
 * Tests run_process and absolute_path on POSIX, with /bin/sh, printf, cat and true as the started
 * programs. Each test builds a ProcessLaunch, runs it to its end and checks the fields of the
 * ProcessResult: exit code or signal, the two captured outputs, and the start error. The launches
 * cover argument passing without a shell, environment changes applied in order, the working
 * directory, heavy traffic through both pipes, the standard input modes, and programs that cannot
 * start.
 */
#include "process.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include <sys/stat.h>

#include "file_util.h"
#include "scratch_dir.h"

namespace {

// The whole script is one argument after -c, so /bin/sh interprets it and run_process does not.
ProcessLaunch shell(const std::string& script) {
  ProcessLaunch launch;
  launch.program = "/bin/sh";
  launch.args = {"-c", script};
  return launch;
}

TEST(ProcessTest, ExitCodeAndTheTwoOutputsApart) {
  // Writes to the two streams interleave, but out collects only "out1out2".
  ProcessResult r = run_process(shell("printf out1; printf err >&2; printf out2; exit 3"));
  ASSERT_TRUE(r.started);
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(3, r.exit_code);
  EXPECT_EQ(3, r.status());
  EXPECT_EQ("out1out2", r.out);
  EXPECT_EQ("err", r.err);
}

TEST(ProcessTest, ASignalIsNotAnExitCode) {
  // The shell sends itself SIGTERM (15), so status() gives 128 + 15 = 143; output written before
  // the signal is still captured.
  ProcessResult r = run_process(shell("printf before; kill -TERM $$"));
  ASSERT_TRUE(r.started);
  EXPECT_FALSE(r.exited);
  EXPECT_EQ(15, r.signal);
  EXPECT_EQ(128 + 15, r.status());
  EXPECT_EQ("before", r.out);
}

TEST(ProcessTest, ArgumentsReachTheProgramUnchanged) {
  ProcessLaunch launch;
  launch.program = "/usr/bin/printf";
  // printf reuses its format for each remaining argument, so every argument appears in brackets;
  // $HOME and * stay literal and "" gives "[]".
  launch.args = {"[%s]", "two words", "'quoted'", "$HOME", "*", ""};
  ProcessResult r = run_process(launch);
  EXPECT_EQ(0, r.status());
  EXPECT_EQ("[two words]['quoted'][$HOME][*][]", r.out);
}

TEST(ProcessTest, EnvironmentChangesApplyInOrder) {
  // ${X-unset} prints "unset" only for a missing variable, not an empty one.
  ProcessLaunch launch = shell("printf '%s|%s|%s' \"${A-unset}\" \"${B-unset}\" \"${HOME-unset}\"");
  launch.set_env("A", "first");
  launch.set_env("A", "a=b c");
  launch.set_env("B", "gone");
  launch.unset_env("B");
  launch.unset_env("HOME");
  ProcessResult r = run_process(launch);
  EXPECT_EQ("a=b c|unset|unset", r.out);
  // Removing HOME touched only the child's environment.
  ASSERT_NE(nullptr, std::getenv("PATH"));  // this process keeps its own
}

TEST(ProcessTest, RunsInTheWorkingDirectory) {
  ScratchDir dir;
  // pwd -P prints the physical path, so the expected value is the realpath of the scratch
  // directory.
  ProcessLaunch launch = shell("pwd -P; cat here.txt");
  write_file(dir.file("here.txt"), "found");
  launch.working_directory = dir.path();
  ProcessResult r = run_process(launch);
  char real[PATH_MAX];
  ASSERT_NE(nullptr, realpath(dir.path().c_str(), real));
  EXPECT_EQ(std::string(real) + "\nfound", r.out);
}

// Megabytes each way: a run that wrote all input before reading any output
// would stall once the pipes are full.
TEST(ProcessTest, LargeInputAndOutputDoNotStall) {
  std::string input;
  // About 4 MiB: the loop stops at the first size of at least 4194304 bytes.
  for (int i = 0; input.size() < (4u << 20); ++i) input += std::to_string(i) + "\n";
  // All input is copied to out, then err gets nothing from /dev/null followed by "end", so both
  // pipes must be drained while input is written.
  ProcessLaunch launch = shell("cat; cat >&2 </dev/null; printf end >&2");
  launch.feed(input);
  ProcessResult r = run_process(launch);
  EXPECT_EQ(0, r.status());
  EXPECT_TRUE(r.out == input) << r.out.size() << " of " << input.size() << " bytes";
  EXPECT_EQ("end", r.err);
}

TEST(ProcessTest, StandardInput) {
  ProcessLaunch launch;
  launch.program = "/bin/cat";
  // The default input is the null device, so cat sees end of file at once.
  EXPECT_EQ("", run_process(launch).out);  // /dev/null
  launch.feed("line\r\n");
  EXPECT_EQ("line\r\n", run_process(launch).out);
  // feed replaces the earlier input; the explicit length keeps the NUL.
  launch.feed(std::string("a\0b", 3));
  EXPECT_EQ(std::string("a\0b", 3), run_process(launch).out);
}

// A program that ends without reading what it was given must not take the
// caller with it through SIGPIPE.
TEST(ProcessTest, InputTheProgramNeverReads) {
  // exec 0<&- closes the shell's standard input, so the pipe's reader is gone while 8 MiB are
  // still waiting to be written.
  ProcessLaunch launch = shell("exec 0<&-; printf done");
  launch.feed(std::string(8u << 20, 'x'));
  ProcessResult r = run_process(launch);
  EXPECT_EQ(0, r.status());
  EXPECT_EQ("done", r.out);
}

TEST(ProcessTest, WhatCannotStart) {
  ScratchDir dir;
  write_file(dir.file("not-executable"), "#!/bin/sh\n");
  // Clears the execute bits whatever mode the file was created with, so starting it gives EACCES.
  chmod(dir.file("not-executable").c_str(), 0644);
  struct Case {
    const char* what;
    std::string program, working_directory;
    int error;
  } cases[] = {
      {"no such program", dir.file("missing"), "", ENOENT},
      {"not executable", dir.file("not-executable"), "", EACCES},
      {"no such working directory", "/bin/true", dir.file("missing"), ENOENT},
      {"a file as working directory", "/bin/true", dir.file("not-executable"), ENOTDIR},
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

TEST(ProcessTest, AbsolutePath) {
  char cwd[PATH_MAX];
  ASSERT_NE(nullptr, getcwd(cwd, sizeof cwd));
  EXPECT_EQ("/a/b", absolute_path("/a/b"));
  EXPECT_EQ(std::string(cwd) + "/a/../b", absolute_path("a/../b"));
  EXPECT_EQ("", absolute_path(""));
}

}  // namespace
