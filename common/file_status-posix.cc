/*
 * Answers the status questions with stat, lstat, opendir and readdir, and maps the POSIX file
 * types onto FileKind. A failed stat or lstat yields a default FileStatus (kMissing, zero time and
 * size).
 */
#include "file_status.h"

#include <dirent.h>
#include <sys/stat.h>

namespace platform {

namespace {

// |status| is undefined when the call failed, so the early return must come before any field is
// read; S_ISLNK can hold only after lstat.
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
  // Whole seconds; the nanosecond part of the time is dropped here.
  out.ModificationTime = static_cast<std::int64_t>(status.st_mtime);
  out.Size = static_cast<std::uint64_t>(status.st_size);
  return out;
}

FileKind kind_of(unsigned char type) {
  switch (type) {
    case DT_REG:
      return FileKind::kRegular;
    case DT_LNK:
      return FileKind::kLink;
    case DT_DIR:
      return FileKind::kDirectory;
    // Given where the directory entry records no type; the kind then has to come from a status
    // call.
    case DT_UNKNOWN:
      return FileKind::kUnknown;
    default:
      return FileKind::kOther;
  }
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

std::int64_t status_change_time(const std::string& path) {
  struct stat status;
  if (stat(path.c_str(), &status) != 0) return 0;
  // Seconds and nanoseconds joined into one count: 1700000000 s and 5 ns give 1700000000000000005.
  return static_cast<std::int64_t>(status.st_ctim.tv_sec) * 1000000000 +
         static_cast<std::int64_t>(status.st_ctim.tv_nsec);
}

bool list_directory_kinds(const std::string& directory,
                          const std::function<void(std::string_view, FileKind)>& take) {
  DIR* dir = opendir(directory.c_str());
  if (!dir) return false;
  // readdir returns null both at the end and on an error; either way the listing stops and true is
  // returned.
  while (const dirent* entry = readdir(dir)) {
    const char* name = entry->d_name;
    // Skips only "." and ".."; other dot names, such as ".hidden", are handed on.
    if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
    take(name, kind_of(entry->d_type));
  }
  closedir(dir);
  return true;
}

}  // namespace platform
