// Directories and resolved paths: searching one directory for its normal
// files, resolving a path to what it names, and the directory a resolved
// path lies in.  Each operating system has its own directory-*.cc behind
// this header.
#ifndef FENWA_COMMON_DIRECTORY_H_
#define FENWA_COMMON_DIRECTORY_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform.h"

namespace platform {

// Searches one directory for its normal files: regular files (a symbolic
// link to a regular file counts as one), no subdirectories, no hidden files,
// nothing else (no FIFO, no device).  Entries come in the order the system
// returns them.  A directory that does not exist or cannot be read yields
// no entries.
struct DirectoryEntry {
  std::string Name;
  std::uint64_t Size = 0;
  // Seconds since 1970-01-01 00:00 UTC.
  std::int64_t ModifiedTime = 0;
  // The entry is a symbolic link; Size and ModifiedTime are its target's.
  bool IsLink = false;
};

class DirectorySearch {
 public:
  explicit DirectorySearch(const std::string& directory);
  ~DirectorySearch();
  DirectorySearch(const DirectorySearch&) = delete;
  DirectorySearch& operator=(const DirectorySearch&) = delete;

  // Fills |entry| with the next normal file; false when there is none left.
  bool next(DirectoryEntry* entry);

 private:
  std::string directory_;
  void* handle_;
};

// A subdirectory as list_subdirectories() finds it.
struct SubdirectoryEntry {
  std::string Name;
  // The entry is a symbolic link (a junction on Windows) to a directory.
  bool IsLink = false;
};

// The subdirectories of |directory|, and links to directories, in byte
// order of their names, so that a walk never depends on the file system's
// order; hidden ones (a name that begins with a dot, or hidden by its
// attribute) are left out.  None when it cannot be read.
std::vector<SubdirectoryEntry> list_subdirectories(const std::string& directory);

// The absolute path of what |path| names, every link, "." and ".." resolved;
// false when it names nothing or cannot be resolved.
bool resolve_path(const std::string& path, std::string* resolved);

// The directory of a resolved path: everything before its last separator,
// the root for a name directly in it, nothing for a path without one.
inline std::string_view directory_of_resolved(std::string_view resolved) {
  const std::size_t last = resolved.rfind(kPathSeparator);
  if (last == std::string_view::npos) return std::string_view();
  return resolved.substr(0, last == 0 ? 1 : last);
}

// Whether |path| itself (not followed when it is a link) is a directory.
bool is_directory(const std::string& path);

// Whether another user may change what |directory| holds: it, or the link
// that names it, belongs to another user, or others may write in it, or in
// a directory above it that is not sticky.  A program that writes its files
// into a directory the user names refuses such a one, as a link planted
// there could lead its writes elsewhere.  False when |directory| names
// nothing (writing there then fails and says so).  On Windows, where access
// lists guard folders and a user's own are private, it is always false.
bool others_may_change(const std::string& directory);

// A directory path, closing separator included, under which no file can
// ever be opened.  The directory index holds it in the place of a directory
// that was refused, so that the directories behind keep their numbers.
extern const char kNoDirectory[];

}  // namespace platform

#endif  // FENWA_COMMON_DIRECTORY_H_
