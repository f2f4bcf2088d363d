/*
 * POSIX system services for the bridge: create() makes a fresh directory under $TMPDIR or /tmp,
 * the destructor deletes its files and then the directory, and set_environment overwrites
 * variables through setenv.
 */
#include "bridge_system.h"

#include "process.h"

#include <cstdlib>

#include <dirent.h>
#include <unistd.h>

namespace {

std::string temp_root() {
  const char* tmp = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset.
  return absolute_path(tmp && *tmp ? tmp : "/tmp");
}

}  // namespace

bool set_environment(const char* name, const std::string& value) {
  return setenv(name, value.c_str(), 1) == 0;
}

PrivateDirectory::~PrivateDirectory() {
  // Before a successful create() the path is empty, so nothing is removed.
  if (path_.empty()) return;
  if (DIR* dir = opendir(path_.c_str())) {
    while (struct dirent* entry = readdir(dir)) {
      std::string name = entry->d_name;
      if (name != "." && name != "..") unlink(file(name).c_str());
    }
    closedir(dir);
  }
  rmdir(path_.c_str());
}

bool PrivateDirectory::create() {
  std::string pattern = temp_root() + "/fenwasrif-XXXXXX";
  // mkdtemp replaces the six X's in place and creates the directory with owner-only permissions.
  if (!mkdtemp(&pattern[0])) return false;
  path_ = pattern;
  return true;
}
