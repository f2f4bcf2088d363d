/*
 * Each RealDisk method passes its arguments unchanged to the platform function of the same name
 * and returns its result.
 */
#include "disk.h"

#include "directory.h"

platform::FileStatus RealDisk::link_status(const std::string& path) {
  return platform::link_status(path);
}

platform::FileStatus RealDisk::file_status(const std::string& path) {
  return platform::file_status(path);
}

bool RealDisk::resolve_path(const std::string& path, std::string* resolved) {
  return platform::resolve_path(path, resolved);
}

bool RealDisk::list_directory_kinds(
    const std::string& directory,
    const std::function<void(std::string_view, platform::FileKind)>& take) {
  return platform::list_directory_kinds(directory, take);
}

Disk& real_disk() {
  // Built at the first call; every later call returns this same object.
  static RealDisk disk;
  return disk;
}
