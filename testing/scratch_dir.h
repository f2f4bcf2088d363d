// A scratch directory for one test.
#ifndef FENWA_TESTING_SCRATCH_DIR_H_
#define FENWA_TESTING_SCRATCH_DIR_H_

#include <string>

#include "platform.h"

// A fresh directory under $TMPDIR (or /tmp), removed with everything in it
// when the object goes.  When it cannot be made, the test fails there and
// the constructor throws: a test that went on with "/" or "" as its
// directory would write, and remove, in the wrong place.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const {
    return path_ + platform::kPathSeparator + name;
  }

 private:
  std::string path_;
};

#endif  // FENWA_TESTING_SCRATCH_DIR_H_
