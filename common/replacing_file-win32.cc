// The temporary file of a ReplacingFile on Windows: a name of its own beside
// the target, created only where nothing is.
#include "replacing_file.h"

#include <cerrno>
#include <cstdio>
#include <string>

#include <windows.h>

#include "platform.h"

namespace platform {

bool ReplacingFile::create(const std::string& path) {
  abandon();
  error_.clear();
  path_ = path;
  // A private name beside |path|: created only where nothing is.
  static unsigned counter = 0;
  const unsigned seed = GetCurrentProcessId() * 2654435761u ^ GetTickCount();
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".%06X", (seed + ++counter * 40503u) & 0xFFFFFF);
    const std::string candidate = path + suffix;
    errno = 0;
    file_ = create_new_file(candidate);
    if (file_) {
      temporary_path_ = candidate;
      return true;
    }
    if (errno != EEXIST) break;
  }
  fail();
  return false;
}

}  // namespace platform
