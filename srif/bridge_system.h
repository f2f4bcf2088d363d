// What the bridge needs from the operating system beyond plain files and
// starting a program: private temporary files and its environment.  The
// code for each system is in bridge_system-posix.cc and
// bridge_system-win32.cc.
#ifndef FENWA_SRIF_BRIDGE_SYSTEM_H_
#define FENWA_SRIF_BRIDGE_SYSTEM_H_

#include <string>

#include "platform.h"

// A directory that only this process uses, removed with everything in it
// when the object goes.  Under $TMPDIR, or /tmp when that is not set; on
// Windows under the user's temporary directory (%TMP% or %TEMP%).
class PrivateDirectory {
 public:
  PrivateDirectory() = default;
  ~PrivateDirectory();
  PrivateDirectory(const PrivateDirectory&) = delete;
  PrivateDirectory& operator=(const PrivateDirectory&) = delete;

  bool create();
  // The absolute path of |name| inside the directory.
  std::string file(const std::string& name) const {
    return path_ + platform::kPathSeparator + name;
  }

 private:
  std::string path_;
};

// Sets an environment variable for this process and the programs it starts.
bool set_environment(const char* name, const std::string& value);

#endif  // FENWA_SRIF_BRIDGE_SYSTEM_H_
