#include "fifo_guard.h"

#include <chrono>

#include <fcntl.h>
#include <unistd.h>

FifoGuard::FifoGuard(const std::string& path, unsigned grace_ms) : path_(path) {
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
