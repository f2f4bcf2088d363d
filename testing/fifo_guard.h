// For tests that put a FIFO where a program expects a file (POSIX only).
#ifndef FENWA_TESTING_FIFO_GUARD_H_
#define FENWA_TESTING_FIFO_GUARD_H_

#include <atomic>
#include <string>
#include <thread>

// Stands by while a test runs code that must never wait on the FIFO at
// |path|.  Once |grace_ms| have passed, anyone who still opens it for
// reading is let go again and again (a writer comes and goes), so that the
// fault fails the test instead of hanging it.  Give more grace than the
// code may rightly take, so that a reader that merely passes by is not
// taken for one that waits.  A path that is no FIFO when the guard starts
// holds nobody up, and the guard leaves it alone.
class FifoGuard {
 public:
  FifoGuard(const std::string& path, unsigned grace_ms);
  ~FifoGuard();
  FifoGuard(const FifoGuard&) = delete;
  FifoGuard& operator=(const FifoGuard&) = delete;

  // Stops the guard; whether it had to let a reader go.
  bool had_to_unblock();

 private:
  std::string path_;
  std::atomic<bool> done_{false};
  std::atomic<bool> unblocked_{false};
  std::thread thread_;
};

#endif  // FENWA_TESTING_FIFO_GUARD_H_
