// What the file system says about a path when a file is about to be
// offered: its kind and its modification time (where a link leads is
// platform::resolve_path() in directory.h).  Each operating system has its
// own file_status-*.cc behind this header.
//
// Nothing here opens the file: a FIFO or a device put in a file's place
// must never stall the caller.
#ifndef FENWA_COMMON_FILE_STATUS_H_
#define FENWA_COMMON_FILE_STATUS_H_

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace platform {

enum class FileKind {
  kMissing,    // nothing there, or a link that leads nowhere
  kRegular,
  kLink,       // only from link_status(): a symbolic link, not followed
  kDirectory,
  kOther,      // FIFO, device, socket: never a file to send
  kUnknown,    // only in a directory listing that does not record kinds
};

struct FileStatus {
  FileKind Kind = FileKind::kMissing;
  std::int64_t ModificationTime = 0;  // seconds since 1970, UTC
  std::uint64_t Size = 0;             // in bytes; for a directory, what it takes on disk
};

// The status of |path| itself: a symbolic link is reported as kLink.
FileStatus link_status(const std::string& path);

// The status of what |path| leads to, links followed.
FileStatus file_status(const std::string& path);

// When the status of what |path| leads to last changed (links followed),
// in nanoseconds since 1970 as finely as the file system keeps it; 0 when
// it cannot be read.  Every write moves it, and so does every change of
// the file's times: unlike the modification time, which `touch -r`,
// `tar x`, `rsync -t` or `cp -p` set back, no program can set it back.
std::int64_t status_change_time(const std::string& path);

// Hands |take| every name in |directory| (hidden ones included) with its
// kind as the directory records it, links not followed: one read of the
// directory instead of a status call per name.  False when it cannot be
// read.
bool list_directory_kinds(const std::string& directory,
                          const std::function<void(std::string_view, FileKind)>& take);

}  // namespace platform

#endif  // FENWA_COMMON_FILE_STATUS_H_
