// The temporary file of a ReplacingFile on POSIX: mkstemp beside the
// target, so that the rename stays on one file system.
#include "replacing_file.h"

#include <string>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

bool ReplacingFile::create(const std::string& path) {
  abandon();
  error_.clear();
  path_ = path;
  std::string pattern = path + ".XXXXXX";
  const int fd = mkstemp(&pattern[0]);
  if (fd < 0) {
    fail();
    return false;
  }
  temporary_path_ = pattern;
  // mkstemp makes the file private; the mailer may read it as another user.
  if (fchmod(fd, 0644) != 0 || !(file_ = fdopen(fd, "wb"))) {
    fail();
    close(fd);
    unlink(temporary_path_.c_str());
    temporary_path_.clear();
    return false;
  }
  return true;
}

}  // namespace platform
