// What the bridge needs from the operating system beyond plain files:
// private temporary files, an exclusive lock, starting a program and
// renaming without clobbering.  The POSIX code is in bridge_system-posix.cc.
#ifndef FENWA_SRIF_BRIDGE_SYSTEM_H_
#define FENWA_SRIF_BRIDGE_SYSTEM_H_

#include <cstdint>
#include <string>
#include <vector>

// A directory that only this process uses, removed with everything in it
// when the object goes.  Under $TMPDIR, or /tmp when that is not set.
class PrivateDirectory {
 public:
  PrivateDirectory() = default;
  ~PrivateDirectory();
  PrivateDirectory(const PrivateDirectory&) = delete;
  PrivateDirectory& operator=(const PrivateDirectory&) = delete;

  bool create();
  // The absolute path of |name| inside the directory.
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// An exclusive lock on a file, held until the object goes or release() is
// called.  The system drops it when the process ends, however it ends.
class ExclusiveLock {
 public:
  ExclusiveLock() = default;
  ~ExclusiveLock() { release(); }
  ExclusiveLock(const ExclusiveLock&) = delete;
  ExclusiveLock& operator=(const ExclusiveLock&) = delete;

  // Creates |path| when it is missing and waits at most |timeout_ms| for
  // the lock.  False when the file cannot be opened or the time ran out.
  bool acquire(const std::string& path, unsigned timeout_ms);
  void release();

 private:
  int fd_ = -1;
};

// |path| as an absolute path: relative ones are taken from the current
// directory.  The path is not resolved further.
std::string absolute_path(const std::string& path);

// Sets an environment variable for this process and the programs it starts.
bool set_environment(const char* name, const std::string& value);

// The directory that holds the running program, found through the system
// or else through |argv0|; false when neither tells.
bool own_directory(const char* argv0, std::string* directory);

// Starts |program| (a path, no search) with |args| (argv[1] onwards) in
// |working_directory| and waits for it.  No shell is involved.
enum class RunResult { kExited, kCannotStart, kKilled };
RunResult run_program(const std::string& program, const std::vector<std::string>& args,
                      const std::string& working_directory, int* exit_code);

// A number that differs between runs: taken from the clock and the process.
std::uint32_t run_seed();

// Renames |from| to |to| unless |to| exists; false when |to| exists or the
// rename fails.
bool rename_if_free(const std::string& from, const std::string& to);

// Replaces |path| with |bytes| so that a reader sees the old file or the
// new one, never a part: written beside it, then renamed over it.
bool write_file_atomically(const std::string& path, const std::string& bytes);

#endif  // FENWA_SRIF_BRIDGE_SYSTEM_H_
