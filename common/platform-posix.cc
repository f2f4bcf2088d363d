/*
 * Implements the platform layer on POSIX with thin calls on the C library and system calls,
 * sharing no state between functions. Failures come back as a null pointer or false, with errno
 * left by the failing call for last_error to word. File contents stay byte for byte as written,
 * whatever the mode letters say. file_is_missing, create_new_file and remove_if_older_than look at
 * a link itself and never at what it points to.
 */
#include "platform.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace platform {

const char kPathSeparator = '/';
const char kTextLineEnd[] = "\n";

bool is_absolute_path(const std::string& path) { return !path.empty() && path[0] == '/'; }

std::FILE* open_file(const std::string& path, const char* mode) {
  // POSIX has one kind of file: "t" and "b" both mean "as it is".
  std::string posix_mode;
  // Drops every 't' and 'b', so "rt" becomes "r" and "a+b" becomes "a+".
  for (const char* p = mode; *p; ++p)
    if (*p != 't' && *p != 'b') posix_mode += *p;
  return std::fopen(path.c_str(), posix_mode.c_str());
}

bool sync_file(std::FILE* f) {
  // fflush moves the stdio buffer into the kernel, and fsync then pushes the kernel's copy to the
  // disk; fsync is skipped once fflush has failed.
  return std::fflush(f) == 0 && fsync(fileno(f)) == 0;
}

bool file_is_missing(const std::string& path) {
  struct stat status;
  // errno is read only after lstat failed; ENOTDIR covers a path whose directory part is a file,
  // and lstat makes a dangling link count as present.
  return lstat(path.c_str(), &status) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

std::FILE* create_new_file(const std::string& path) {
  // O_EXCL with O_CREAT fails with EEXIST on anything in the place, and O_NOFOLLOW refuses a link;
  // 0644 is still narrowed by the umask.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return nullptr;
  std::FILE* f = fdopen(fd, "wb");
  // The empty file just created is removed again, and fdopen's errno is put back over whatever
  // close or unlink left.
  if (!f) {
    const int saved = errno;
    close(fd);
    unlink(path.c_str());
    errno = saved;
  }
  return f;
}

bool replace_file(const std::string& from, const std::string& to) {
  return std::rename(from.c_str(), to.c_str()) == 0;
}

bool remove_if_older_than(const std::string& path, long seconds) {
  struct stat status;
  if (lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
  // A modification time in the future gives a negative difference, so such a file stays.
  if (std::difftime(std::time(nullptr), status.st_mtime) < static_cast<double>(seconds)) return false;
  return unlink(path.c_str()) == 0;
}

// With errno zero the words for EIO come back instead of those for no error.
std::string last_error() { return std::strerror(errno ? errno : EIO); }

const char* get_env(const char* name) { return std::getenv(name); }

bool set_env(const char* name, const char* value) { return setenv(name, value, 1) == 0; }

unsigned process_id() { return static_cast<unsigned>(getpid()); }

LocalTime local_now() {
  std::time_t now = std::time(nullptr);
  std::tm tm_now{};
  localtime_r(&now, &tm_now);
  LocalTime t;
  // tm_year counts from 1900; tm_mon already runs 0 to 11 as LocalTime wants.
  t.year = tm_now.tm_year + 1900;
  t.month = tm_now.tm_mon;
  t.day = tm_now.tm_mday;
  t.hour = tm_now.tm_hour;
  t.minute = tm_now.tm_min;
  t.second = tm_now.tm_sec;
  t.weekday = tm_now.tm_wday;
  return t;
}

void sleep_ms(unsigned ms) {
  struct timespec wait;
  wait.tv_sec = ms / 1000;
  wait.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
  // nanosleep writes the time still left back into wait, so a sleep cut short by a signal goes on
  // for the rest only.
  while (nanosleep(&wait, &wait) != 0) {
  }
}

void busy_wait_ms(unsigned ms) {
  struct timespec start, now;
  clock_gettime(CLOCK_MONOTONIC, &start);
  for (;;) {
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Signed arithmetic absorbs the nanosecond borrow: from 5.900 s to 6.100 s gives 1000 +
    // (100000000 - 900000000) / 1000000 = 200 ms.
    long long elapsed = (now.tv_sec - start.tv_sec) * 1000LL +
                        (now.tv_nsec - start.tv_nsec) / 1000000LL;
    if (elapsed >= ms) return;
  }
}

}  // namespace platform
