#include "regular_file.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

mode_t creation_mode(Readers readers) { return readers == Readers::kOwnerOnly ? 0600 : 0644; }

// The open(2) flags and the fdopen(3) mode of a C mode string; false for
// one that names no mode.
bool open_flags(const char* mode, int* flags, std::string* fd_mode) {
  // POSIX has one kind of file: "t" and "b" both mean "as it is".
  for (const char* p = mode; *p; ++p)
    if (*p != 't' && *p != 'b') *fd_mode += *p;
  const bool plus = fd_mode->find('+') != std::string::npos;
  switch (mode[0]) {
    case 'r':
      *flags = plus ? O_RDWR : O_RDONLY;
      return true;
    case 'w':
      // Emptied only after the check: O_TRUNC would empty whatever it is.
      *flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT;
      return true;
    case 'a':
      *flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
      return true;
    default:
      return false;
  }
}

// A file an older version made readable by all: others lose their access,
// and the group keeps what the sysop gave it.
OwnFile close_to_others(const std::string& path, mode_t mode, std::string* why) {
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  const bool closed = fd >= 0 && fchmod(fd, mode & 0770) == 0;
  if (!closed) *why = strerror(errno);
  if (fd >= 0) close(fd);
  return closed ? OwnFile::kReady : OwnFile::kRefused;
}

}  // namespace

std::FILE* open_regular_file(const std::string& path, const char* mode, Links links,
                             Readers readers) {
  int flags = 0;
  std::string fd_mode;
  if (!open_flags(mode, &flags, &fd_mode)) {
    errno = EINVAL;
    return nullptr;
  }
  // O_NONBLOCK lets a FIFO without a writer open at once instead of
  // waiting for one; O_NOCTTY keeps a terminal from becoming ours.
  flags |= O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  if (links == Links::kRefuse) flags |= O_NOFOLLOW;
  const int fd = open(path.c_str(), flags, creation_mode(readers));
  if (fd < 0) return nullptr;
  struct stat status;
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    const int saved = S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
    close(fd);
    errno = saved;
    return nullptr;
  }
  // The file is regular: reads and writes wait for the disk as usual.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  if (mode[0] == 'w' && ftruncate(fd, 0) != 0) {
    const int saved = errno;
    close(fd);
    errno = saved;
    return nullptr;
  }
  std::FILE* f = fdopen(fd, fd_mode.c_str());
  if (!f) close(fd);
  return f;
}

std::FILE* open_regular_file(const std::string& path, Links links) {
  return open_regular_file(path, "rb", links);
}

OwnFile check_own_file(const std::string& path, bool create, bool owned, Readers readers,
                       std::string* why) {
  struct stat status;
  if (lstat(path.c_str(), &status) != 0) {
    if (errno != ENOENT) {
      *why = strerror(errno);
      return OwnFile::kRefused;
    }
    if (!create) return OwnFile::kMissing;
    // O_EXCL with O_CREAT fails on anything in the place, a dangling link
    // included; the mode holds whatever the umask of the caller.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                        creation_mode(readers));
    if (fd >= 0) {
      const bool moded = fchmod(fd, creation_mode(readers)) == 0;
      close(fd);
      if (!moded) {
        *why = strerror(errno);
        return OwnFile::kRefused;
      }
      return OwnFile::kReady;
    }
    if (errno != EEXIST) {
      *why = strerror(errno);
      return OwnFile::kRefused;
    }
    // Another run made it in the meantime: look again.
    if (lstat(path.c_str(), &status) != 0) {
      *why = strerror(errno);
      return OwnFile::kRefused;
    }
  }
  if (S_ISLNK(status.st_mode)) {
    *why = "it is a symbolic link";
    return OwnFile::kRefused;
  }
  if (!S_ISREG(status.st_mode)) {
    *why = "it is no regular file";
    return OwnFile::kRefused;
  }
  if (owned && status.st_uid != geteuid()) {
    *why = "it belongs to another user";
    return OwnFile::kRefused;
  }
  if (owned && readers == Readers::kOwnerOnly && (status.st_mode & 0007) != 0)
    return close_to_others(path, status.st_mode, why);
  return OwnFile::kReady;
}

}  // namespace platform
