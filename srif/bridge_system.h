// What the bridge needs from the operating system beyond plain files and
// starting a program: private temporary files, an exclusive lock and
// renaming without clobbering.  The POSIX code is in bridge_system-posix.cc.
#ifndef FENWA_SRIF_BRIDGE_SYSTEM_H_
#define FENWA_SRIF_BRIDGE_SYSTEM_H_

#include <cstdint>
#include <string>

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

// Sets an environment variable for this process and the programs it starts.
bool set_environment(const char* name, const std::string& value);

// A number that differs between runs: taken from the clock and the process.
std::uint32_t run_seed();

// Renames |from| to |to| unless |to| exists; false when |to| exists or the
// rename fails.
bool rename_if_free(const std::string& from, const std::string& to);

#endif  // FENWA_SRIF_BRIDGE_SYSTEM_H_
