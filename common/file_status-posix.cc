#include "file_status.h"

#include <climits>
#include <cstdlib>

#include <sys/stat.h>

namespace platform {

namespace {

FileStatus status_of(int result, const struct stat& status) {
  FileStatus out;
  if (result != 0) return out;
  if (S_ISREG(status.st_mode))
    out.Kind = FileKind::kRegular;
  else if (S_ISLNK(status.st_mode))
    out.Kind = FileKind::kLink;
  else if (S_ISDIR(status.st_mode))
    out.Kind = FileKind::kDirectory;
  else
    out.Kind = FileKind::kOther;
  out.ModificationTime = static_cast<std::int64_t>(status.st_mtime);
  return out;
}

}  // namespace

FileStatus link_status(const std::string& path) {
  struct stat status;
  const int result = lstat(path.c_str(), &status);
  return status_of(result, status);
}

FileStatus file_status(const std::string& path) {
  struct stat status;
  const int result = stat(path.c_str(), &status);
  return status_of(result, status);
}

bool resolve_path(const std::string& path, std::string* resolved) {
  char* full = realpath(path.c_str(), nullptr);
  if (!full) return false;
  resolved->assign(full);
  std::free(full);
  return true;
}

}  // namespace platform
