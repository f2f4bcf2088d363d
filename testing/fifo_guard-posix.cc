#include "fifo_guard.h"

#include <chrono>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Only a FIFO can hold a reader up; opening anything else for writing
// (a link to /dev/zero, say) would be taken for a reader let go.
bool is_fifo(const std::string& path) {
  struct stat status;
  return stat(path.c_str(), &status) == 0 && S_ISFIFO(status.st_mode);
}

}  // namespace

FifoGuard::FifoGuard(const std::string& path, unsigned grace_ms) : path_(path) {
  if (!is_fifo(path)) return;
  thread_ = std::thread([this, grace_ms] {
    const auto step = std::chrono::milliseconds(20);
    const auto start = std::chrono::steady_clock::now();
    while (!done_ && std::chrono::steady_clock::now() - start < std::chrono::milliseconds(grace_ms))
      std::this_thread::sleep_for(step);
    while (!done_) {
      // Opening for writing without blocking succeeds only when a reader
      // holds the FIFO open.
      const int fd = open(path_.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) {
        unblocked_ = true;
        close(fd);
      }
      std::this_thread::sleep_for(step);
    }
  });
}

FifoGuard::~FifoGuard() { had_to_unblock(); }

bool FifoGuard::had_to_unblock() {
  done_ = true;
  if (thread_.joinable()) thread_.join();
  return unblocked_;
}
