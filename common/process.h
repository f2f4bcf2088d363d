// Starting another program and waiting for its end: the one way the
// programs and their tests run a program.  No shell and no path search
// take part, so names with blanks or quotes reach the program unchanged.
// The POSIX code is in process-posix.cc.
#ifndef FENWA_COMMON_PROCESS_H_
#define FENWA_COMMON_PROCESS_H_

#include <optional>
#include <string>
#include <utility>
#include <vector>

struct ProcessLaunch {
  std::string program;            // a path
  std::vector<std::string> args;  // argv[1] onwards; argv[0] is |program|

  // Changes to this process's environment, applied in order: a value sets
  // the variable, none takes it out.
  std::vector<std::pair<std::string, std::optional<std::string>>> env_changes;
  void set_env(const std::string& name, const std::string& value) {
    env_changes.emplace_back(name, value);
  }
  void unset_env(const std::string& name) { env_changes.emplace_back(name, std::nullopt); }

  std::string working_directory;  // empty: this process's own

  // Standard input: /dev/null, the bytes of |input| through a pipe, or
  // this process's own standard input.
  enum class Input { kNull, kBytes, kInherit };
  Input input_from = Input::kNull;
  std::string input;
  void feed(const std::string& bytes) {
    input_from = Input::kBytes;
    input = bytes;
  }

  // Standard output and standard error each captured into the result, or
  // both left as this process's own.
  bool capture_output = true;
};

struct ProcessResult {
  // False when the program could not be started (no such file, not
  // executable, no such working directory) or its end could not be learned.
  bool started = false;
  int start_error = 0;  // the system's error number when it did not start
  bool exited = false;  // it ended through exit() rather than a signal
  int exit_code = -1;   // when |exited|
  int signal = 0;       // the signal that ended it, when not |exited|
  std::string out;      // what it wrote to standard output, when captured
  std::string err;      // what it wrote to standard error, when captured

  // The exit code, or 128 and the signal as a shell reports it, or -1 when
  // the program never ran.
  int status() const;
};

// What the name of a program file ends in: "" on POSIX, ".exe" on Windows.
// run_process adds it to a program named without it.
extern const char kProgramSuffix[];

// Runs |launch| to its end.  Input and output go through pipes read and
// written together, so a program that writes much before it reads all of
// its input cannot stall.
ProcessResult run_process(const ProcessLaunch& launch);

// |path| made absolute against the current directory, so that it names the
// same place for a program started in another working directory.  Not
// resolved further: links and ".." stay.
std::string absolute_path(const std::string& path);

// The directory that holds the running program, found through the system
// or else through |argv0|; false when neither tells.  Programs that start
// another FENWA program find it there.
bool own_directory(const char* argv0, std::string* directory);

#endif  // FENWA_COMMON_PROCESS_H_
