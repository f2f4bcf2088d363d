// Directory search on POSIX: readdir() in the order the file system keeps,
// and one stat per candidate for its kind and size.
#include "platform.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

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
    // Follows a symbolic link: a link to a regular file offers that file.
    struct stat status;
    if (fstatat(dirfd(dir), found->d_name, &status, 0) != 0) continue;
    if (!S_ISREG(status.st_mode)) continue;
    entry->Name = found->d_name;
    entry->Size = static_cast<std::uint64_t>(status.st_size);
    return true;
  }
  return false;
}

}  // namespace platform
