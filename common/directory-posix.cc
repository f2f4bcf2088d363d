// Directory search on POSIX: readdir() in the order the file system keeps,
// and one lstat per candidate for its kind, size and time (a second stat
// for a link, for what it leads to).
#include "directory.h"

#include <algorithm>

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

// A regular file is not a directory, so nothing can lie below it.
const char kNoDirectory[] = "/dev/null/";

namespace {

DIR* as_dir(void* handle) { return static_cast<DIR*>(handle); }

bool is_hidden(const char* name) { return name[0] == '.'; }

// Whether the entry can be a regular file at all, before paying for a stat.
bool may_be_regular(unsigned char type) {
  return type == DT_REG || type == DT_LNK || type == DT_UNKNOWN;
}

}  // namespace

DirectorySearch::DirectorySearch(const std::string& directory)
    : directory_(directory), handle_(opendir(directory.c_str())) {}

DirectorySearch::~DirectorySearch() {
  if (handle_) closedir(as_dir(handle_));
}

bool DirectorySearch::next(DirectoryEntry* entry) {
  if (!handle_) return false;
  DIR* dir = as_dir(handle_);
  while (const dirent* found = readdir(dir)) {
    if (is_hidden(found->d_name) || !may_be_regular(found->d_type)) continue;
    // The entry's own kind decides whether it is a link, not the type
    // readdir() saw: the name may have been swapped since.
    struct stat status;
    if (fstatat(dirfd(dir), found->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) continue;
    const bool is_link = S_ISLNK(status.st_mode);
    // A link to a regular file offers that file.
    if (is_link && fstatat(dirfd(dir), found->d_name, &status, 0) != 0) continue;
    if (!S_ISREG(status.st_mode)) continue;
    entry->Name = found->d_name;
    entry->Size = static_cast<std::uint64_t>(status.st_size);
    entry->ModifiedTime = static_cast<std::int64_t>(status.st_mtime);
    entry->IsLink = is_link;
    return true;
  }
  return false;
}

std::vector<SubdirectoryEntry> list_subdirectories(const std::string& directory) {
  std::vector<SubdirectoryEntry> found;
  DIR* dir = opendir(directory.c_str());
  if (!dir) return found;
  while (const dirent* entry = readdir(dir)) {
    if (is_hidden(entry->d_name)) continue;
    if (entry->d_type != DT_DIR && entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN)
      continue;
    struct stat status;
    if (fstatat(dirfd(dir), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) continue;
    const bool is_link = S_ISLNK(status.st_mode);
    if (is_link && fstatat(dirfd(dir), entry->d_name, &status, 0) != 0) continue;
    if (S_ISDIR(status.st_mode)) found.push_back(SubdirectoryEntry{entry->d_name, is_link});
  }
  closedir(dir);
  std::sort(found.begin(), found.end(),
            [](const SubdirectoryEntry& a, const SubdirectoryEntry& b) { return a.Name < b.Name; });
  return found;
}

bool resolve_path(const std::string& path, std::string* resolved) {
  char* real = realpath(path.c_str(), nullptr);
  if (!real) return false;
  *resolved = real;
  free(real);
  return true;
}

namespace {

bool foreign_owner(const struct stat& status) {
  return status.st_uid != geteuid() && status.st_uid != 0;
}

bool others_may_write(const struct stat& status) {
  return (status.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

}  // namespace

bool others_may_change(const std::string& directory) {
  struct stat status;
  if (lstat(directory.c_str(), &status) != 0) return false;
  if (S_ISLNK(status.st_mode) && foreign_owner(status)) return true;
  std::string path;
  if (!resolve_path(directory, &path)) return false;
  if (stat(path.c_str(), &status) != 0) return false;
  if (status.st_uid != geteuid() || others_may_write(status)) return true;
  // Whoever may rename an entry of a directory above may put another in
  // its place; a sticky directory (/tmp) lets only the entry's owner.
  while (path.size() > 1) {
    path = std::string(directory_of_resolved(path));
    if (stat(path.c_str(), &status) != 0) return true;
    if (foreign_owner(status)) return true;
    if (others_may_write(status) && !(status.st_mode & S_ISVTX)) return true;
  }
  return false;
}

bool is_directory(const std::string& path) {
  struct stat status;
  return lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace platform
