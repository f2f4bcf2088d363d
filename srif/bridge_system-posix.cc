#include "bridge_system.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string temp_root() {
  const char* tmp = std::getenv("TMPDIR");
  return absolute_path(tmp && *tmp ? tmp : "/tmp");
}

std::string directory_of(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool write_all(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

void sleep_briefly() {
  struct timespec wait = {0, 50 * 1000000L};
  nanosleep(&wait, nullptr);
}

}  // namespace

std::string absolute_path(const std::string& path) {
  if (path.empty() || path[0] == '/') return path;
  char cwd[PATH_MAX];
  if (!getcwd(cwd, sizeof cwd)) return path;
  return std::string(cwd) + "/" + path;
}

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

bool own_directory(const char* argv0, std::string* directory) {
  char buffer[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n > 0) {
    buffer[n] = '\0';
    *directory = directory_of(buffer);
    return true;
  }
  if (!argv0 || !std::strchr(argv0, '/') || !realpath(argv0, buffer)) return false;
  *directory = directory_of(buffer);
  return true;
}

RunResult run_program(const std::string& program, const std::vector<std::string>& args,
                      const std::string& working_directory, int* exit_code) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  // The child reports a failed chdir or exec through this pipe; a
  // successful exec closes it unwritten.
  int report[2];
  if (pipe(report) != 0) return RunResult::kCannotStart;
  fcntl(report[0], F_SETFD, FD_CLOEXEC);
  fcntl(report[1], F_SETFD, FD_CLOEXEC);
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid < 0) {
    close(report[0]);
    close(report[1]);
    return RunResult::kCannotStart;
  }
  if (pid == 0) {
    close(report[0]);
    if (chdir(working_directory.c_str()) == 0) execv(program.c_str(), argv.data());
    int error = errno;
    ssize_t ignored = write(report[1], &error, sizeof error);
    (void)ignored;
    _exit(127);
  }
  close(report[1]);
  int child_error = 0;
  ssize_t got;
  do got = read(report[0], &child_error, sizeof child_error);
  while (got < 0 && errno == EINTR);
  close(report[0]);

  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return RunResult::kCannotStart;
  }
  if (got > 0) return RunResult::kCannotStart;
  if (!WIFEXITED(status)) return RunResult::kKilled;
  *exit_code = WEXITSTATUS(status);
  return RunResult::kExited;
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

bool write_file_atomically(const std::string& path, const std::string& bytes) {
  std::string temp = path + ".XXXXXX";
  int fd = mkstemp(&temp[0]);
  if (fd < 0) return false;
  // mkstemp makes the file private; the mailer may read it as another user.
  bool ok = write_all(fd, bytes) && fchmod(fd, 0644) == 0 && fsync(fd) == 0;
  ok = close(fd) == 0 && ok;
  if (ok) ok = rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) unlink(temp.c_str());
  return ok;
}
