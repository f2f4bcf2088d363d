#include "base_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

#ifndef _WIN32  // setenv(); the programs' test in man/ runs on Windows too
// An empty WQ would put every shared file into the root directory.
TEST(BaseDirTest, AnEmptyWqCountsAsUnset) {
  struct Case {
    const char* wq;  // nullptr: not set
    bool found;
  } cases[] = {{nullptr, false}, {"", false}, {"/var/spool/ftn", true}, {"base", true}, {" ", true}};
  for (const Case& c : cases) {
    if (c.wq)
      setenv("WQ", c.wq, 1);
    else
      unsetenv("WQ");
    std::string base_dir = "untouched";
    EXPECT_EQ(c.found, lookup_base_dir(&base_dir)) << (c.wq ? c.wq : "unset");
    EXPECT_EQ(c.found ? c.wq : "untouched", base_dir);
  }
  unsetenv("WQ");
}
#endif  // _WIN32

}  // namespace
