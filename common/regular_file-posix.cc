#include "regular_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

std::FILE* open_regular_file(const std::string& path, Links links) {
  // O_NONBLOCK lets a FIFO without a writer open at once instead of
  // waiting for one; O_NOCTTY keeps a terminal from becoming ours.
  int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  if (links == Links::kRefuse) flags |= O_NOFOLLOW;
  const int fd = open(path.c_str(), flags);
  if (fd < 0) return nullptr;
  struct stat status;
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    const int saved = S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
    close(fd);
    errno = saved;
    return nullptr;
  }
  std::FILE* f = fdopen(fd, "rb");
  if (!f) close(fd);
  return f;
}

}  // namespace platform
