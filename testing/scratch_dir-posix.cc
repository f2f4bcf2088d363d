#include "scratch_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include <ftw.h>
#include <sys/stat.h>

namespace {

int remove_entry(const char* path, const struct stat*, int, struct FTW*) {
  std::remove(path);
  return 0;  // go on: leave what cannot go, remove the rest
}

}  // namespace

ScratchDir::ScratchDir() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/fenwa-test-XXXXXX";
  if (!mkdtemp(&pattern[0])) {
    const std::string message =
        "cannot make a scratch directory " + pattern + ": " + std::strerror(errno);
    ADD_FAILURE() << message;
    throw std::runtime_error(message);
  }
  path_ = pattern;
}

ScratchDir::~ScratchDir() {
  // Depth first, links not followed: only what lies inside goes.
  nftw(path_.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
}
