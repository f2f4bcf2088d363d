#include "fuzz_util.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <unistd.h>

namespace {

std::string input_path;

void remove_input_file() { unlink(input_path.c_str()); }

// A regular file of this process's own, not a link to one: the readers
// under test refuse to follow links (a planted FILES.BBS, say).  Removed
// when the process ends normally.
int make_input_file() {
  const char* dir = std::getenv("TMPDIR");
  std::string name = std::string(dir && *dir ? dir : "/tmp") + "/fenwa-fuzz-input-XXXXXX";
  const int fd = mkstemp(&name[0]);
  if (fd >= 0) {
    input_path = name;
    std::atexit(remove_input_file);
  }
  return fd;
}

}  // namespace

const std::string& input_file(std::string_view bytes) {
  static const int fd = make_input_file();
  if (fd < 0 || ftruncate(fd, 0) != 0 ||
      pwrite(fd, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) {
    std::perror("fenwa fuzz: the input file");
    std::abort();
  }
  return input_path;
}

namespace {

std::string scratch_path;

void remove_scratch_directory() {
  std::error_code ignored;
  std::filesystem::remove_all(scratch_path, ignored);
}

}  // namespace

const std::string& scratch_directory() {
  if (scratch_path.empty()) {
    const char* dir = std::getenv("TMPDIR");
    std::string name = std::string(dir && *dir ? dir : "/tmp") + "/fenwa-fuzz-dir-XXXXXX";
    if (!mkdtemp(&name[0])) {
      std::perror("fenwa fuzz: the scratch directory");
      std::abort();
    }
    scratch_path = name;
    std::atexit(remove_scratch_directory);
  }
  return scratch_path;
}

void fuzz_check_failed(const char* condition, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, condition);
  std::abort();
}
