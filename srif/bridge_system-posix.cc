#include "bridge_system.h"

#include "process.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string temp_root() {
  const char* tmp = std::getenv("TMPDIR");
  return absolute_path(tmp && *tmp ? tmp : "/tmp");
}

void sleep_briefly() {
  struct timespec wait = {0, 50 * 1000000L};
  nanosleep(&wait, nullptr);
}

}  // namespace

bool set_environment(const char* name, const std::string& value) {
  return setenv(name, value.c_str(), 1) == 0;
}

PrivateDirectory::~PrivateDirectory() {
  if (path_.empty()) return;
  if (DIR* dir = opendir(path_.c_str())) {
    while (struct dirent* entry = readdir(dir)) {
      std::string name = entry->d_name;
      if (name != "." && name != "..") unlink(file(name).c_str());
    }
    closedir(dir);
  }
  rmdir(path_.c_str());
}

bool PrivateDirectory::create() {
  std::string pattern = temp_root() + "/fenwasrif-XXXXXX";
  if (!mkdtemp(&pattern[0])) return false;
  path_ = pattern;
  return true;
}

bool ExclusiveLock::acquire(const std::string& path, unsigned timeout_ms) {
  release();
  fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd_ < 0) return false;
  struct flock lock;
  std::memset(&lock, 0, sizeof lock);
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  struct timespec start, now;
  clock_gettime(CLOCK_MONOTONIC, &start);
  for (;;) {
    if (fcntl(fd_, F_SETLK, &lock) == 0) return true;
    if (errno != EACCES && errno != EAGAIN && errno != EINTR) break;
    clock_gettime(CLOCK_MONOTONIC, &now);
    long long waited = (now.tv_sec - start.tv_sec) * 1000LL +
                       (now.tv_nsec - start.tv_nsec) / 1000000LL;
    if (waited >= timeout_ms) break;
    sleep_briefly();
  }
  release();
  return false;
}

void ExclusiveLock::release() {
  if (fd_ >= 0) close(fd_);  // closing drops the lock
  fd_ = -1;
}

std::uint32_t run_seed() {
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  std::uint32_t seed = static_cast<std::uint32_t>(now.tv_sec) * 2654435761u;
  seed ^= static_cast<std::uint32_t>(now.tv_nsec);
  seed ^= static_cast<std::uint32_t>(getpid()) * 40503u;
  return seed;
}

bool rename_if_free(const std::string& from, const std::string& to) {
  struct stat info;
  if (lstat(to.c_str(), &info) == 0 || errno != ENOENT) return false;
  return rename(from.c_str(), to.c_str()) == 0;
}
