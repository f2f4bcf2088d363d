// The half of platform::ReplacingFile that is the same on every system:
// creating the temporary file is each system's own (replacing_file-*.cc).
#include <cerrno>
#include <cstdio>

#include "platform.h"
#include "replacing_file.h"

namespace platform {

ReplacingFile::~ReplacingFile() { abandon(); }

void ReplacingFile::fail() {
  if (error_.empty()) error_ = last_error();
}

void ReplacingFile::write(const char* bytes, std::size_t length) {
  if (!file_ || !ok()) return;
  errno = 0;
  if (std::fwrite(bytes, 1, length, file_) != length) fail();
}

bool ReplacingFile::commit() {
  if (!file_) return false;
  errno = 0;
  if (ok() && !sync_file(file_)) fail();
  errno = 0;
  if (std::fclose(file_) != 0) fail();
  file_ = nullptr;
  errno = 0;
  if (ok() && !replace_file(temporary_path_, path_)) fail();
  if (!ok()) {
    std::remove(temporary_path_.c_str());
    temporary_path_.clear();
    return false;
  }
  temporary_path_.clear();
  return true;
}

void ReplacingFile::abandon() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
  if (!temporary_path_.empty()) std::remove(temporary_path_.c_str());
  temporary_path_.clear();
}

}  // namespace platform
