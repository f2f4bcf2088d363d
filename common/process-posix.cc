#include "process.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// A descriptor that closes itself.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() { close(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  bool open() const { return fd_ >= 0; }
  void reset(int fd) {
    close();
    fd_ = fd;
  }
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

// Keeps a new descriptor off 0, 1 and 2, which a process started with
// them closed hands out first: the child's dup2 onto those numbers would
// otherwise overwrite one pipe with another.
int above_standard(int fd) {
  if (fd < 0 || fd > 2) return fd;
  int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
  ::close(fd);
  return moved;
}

bool make_pipe(Fd* read_end, Fd* write_end) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return false;
  read_end->reset(above_standard(ends[0]));
  write_end->reset(above_standard(ends[1]));
  return read_end->open() && write_end->open();
}

std::vector<std::string> changed_environment(const ProcessLaunch& launch) {
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e) env.push_back(*e);
  for (const auto& change : launch.env_changes) {
    const std::string prefix = change.first + "=";
    std::vector<std::string> kept;
    for (std::string& entry : env)
      if (entry.compare(0, prefix.size(), prefix) != 0) kept.push_back(std::move(entry));
    env.swap(kept);
    if (change.second) env.push_back(prefix + *change.second);
  }
  return env;
}

std::vector<char*> pointers_to(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  pointers.reserve(strings.size() + 1);
  for (std::string& s : strings) pointers.push_back(&s[0]);
  pointers.push_back(nullptr);
  return pointers;
}

// The descriptors a child gets in place of its standard ones; -1 keeps
// the parent's.  |report| carries the error of a failed chdir or exec back.
struct ChildEnds {
  int input = -1, output = -1, error = -1, report = -1;
};

// Runs in the child between fork and exec: only async-signal-safe calls,
// since another thread of the parent may have held a lock at the fork.
[[noreturn]] void become_program(const ProcessLaunch& launch, const ChildEnds& ends, char** argv,
                                 char** envp) {
  const int from[] = {ends.input, ends.output, ends.error};
  bool ready = true;
  for (int target = 0; target < 3 && ready; ++target)
    ready = from[target] < 0 || dup2(from[target], target) >= 0;
  if (ready && (launch.working_directory.empty() || chdir(launch.working_directory.c_str()) == 0))
    execve(launch.program.c_str(), argv, envp);
  int error = errno;
  ssize_t ignored = write(ends.report, &error, sizeof error);
  (void)ignored;
  _exit(127);
}

// Zero once the child has exec'd (the pipe closes unwritten), else the
// child's error number.
int start_error_from(int report) {
  int error = 0;
  ssize_t got;
  do got = read(report, &error, sizeof error);
  while (got < 0 && errno == EINTR);
  return got > 0 ? error : 0;
}

// Feeds |input| and drains standard output and error at the same time
// until all three pipes are closed.
void exchange(const std::string& input, Fd* to_child, Fd* from_out, Fd* from_err,
              ProcessResult* result) {
  // A child that ends without reading all of its input must not take this
  // process with it through SIGPIPE: block it in this thread while writing
  // and take back the signal a failed write raised.
  sigset_t pipe_only, old_mask;
  sigemptyset(&pipe_only);
  sigaddset(&pipe_only, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_only, &old_mask);
  bool broken_pipe = false;

  std::size_t fed = 0;
  if (to_child->open()) {
    fcntl(to_child->get(), F_SETFL, O_NONBLOCK);
    if (input.empty()) to_child->close();
  }
  char buffer[65536];
  while (to_child->open() || from_out->open() || from_err->open()) {
    struct pollfd watched[3];
    Fd* owners[3];
    nfds_t count = 0;
    for (Fd* fd : {to_child, from_out, from_err}) {
      if (!fd->open()) continue;
      watched[count] = {fd->get(), static_cast<short>(fd == to_child ? POLLOUT : POLLIN), 0};
      owners[count++] = fd;
    }
    if (poll(watched, count, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (nfds_t i = 0; i < count; ++i) {
      if (watched[i].revents == 0) continue;
      Fd* fd = owners[i];
      if (fd == to_child) {
        ssize_t n = write(fd->get(), input.data() + fed, input.size() - fed);
        if (n > 0) fed += static_cast<std::size_t>(n);
        if (n < 0 && errno == EPIPE) broken_pipe = true;
        if ((n < 0 && errno != EAGAIN && errno != EINTR) || fed == input.size()) fd->close();
        continue;
      }
      ssize_t n = read(fd->get(), buffer, sizeof buffer);
      if (n > 0) {
        (fd == from_out ? result->out : result->err).append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
        fd->close();
      }
    }
  }
  to_child->close();
  from_out->close();
  from_err->close();

  if (broken_pipe) {
    sigset_t pending;
    sigpending(&pending);
    const struct timespec no_wait = {0, 0};
    if (sigismember(&pending, SIGPIPE)) sigtimedwait(&pipe_only, nullptr, &no_wait);
  }
  pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
}

// Zero once the child's end is known and stored in |result|, else the
// error of waitpid.
int wait_for(pid_t pid, ProcessResult* result) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return errno;
  }
  result->exited = WIFEXITED(status);
  if (result->exited)
    result->exit_code = WEXITSTATUS(status);
  else if (WIFSIGNALED(status))
    result->signal = WTERMSIG(status);
  return 0;
}

std::string directory_of(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

const char kProgramSuffix[] = "";

int ProcessResult::status() const {
  if (!started) return -1;
  return exited ? exit_code : 128 + signal;
}

ProcessResult run_process(const ProcessLaunch& launch) {
  ProcessResult result;
  std::vector<std::string> arg_strings{launch.program};
  arg_strings.insert(arg_strings.end(), launch.args.begin(), launch.args.end());
  std::vector<char*> argv = pointers_to(arg_strings);
  std::vector<std::string> env_strings = changed_environment(launch);
  std::vector<char*> envp = pointers_to(env_strings);

  Fd child_in, to_child, from_out, child_out, from_err, child_err, report_read, report_write;
  bool ready = make_pipe(&report_read, &report_write);
  if (launch.input_from == ProcessLaunch::Input::kNull)
    child_in.reset(above_standard(open("/dev/null", O_RDONLY | O_CLOEXEC)));
  else if (launch.input_from == ProcessLaunch::Input::kBytes)
    ready = ready && make_pipe(&child_in, &to_child);
  if (launch.capture_output)
    ready = ready && make_pipe(&from_out, &child_out) && make_pipe(&from_err, &child_err);
  if (!ready || (launch.input_from == ProcessLaunch::Input::kNull && !child_in.open())) {
    result.start_error = errno;
    return result;
  }

  // What this process has buffered goes out before anything of the child.
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid < 0) {
    result.start_error = errno;
    return result;
  }
  if (pid == 0) {
    become_program(launch, {child_in.get(), child_out.get(), child_err.get(), report_write.get()},
                   argv.data(), envp.data());
  }
  child_in.close();
  child_out.close();
  child_err.close();
  report_write.close();

  const int exec_error = start_error_from(report_read.get());
  if (exec_error == 0) exchange(launch.input, &to_child, &from_out, &from_err, &result);
  to_child.close();
  from_out.close();
  from_err.close();
  const int wait_error = wait_for(pid, &result);
  if (exec_error != 0 || wait_error != 0) {
    ProcessResult failed;
    failed.start_error = exec_error != 0 ? exec_error : wait_error;
    return failed;
  }
  result.started = true;
  return result;
}

std::string absolute_path(const std::string& path) {
  if (path.empty() || path[0] == '/') return path;
  char cwd[PATH_MAX];
  if (!getcwd(cwd, sizeof cwd)) return path;
  return std::string(cwd) + "/" + path;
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
