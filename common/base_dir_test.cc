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

TEST(BaseDirTest, ReplyPacketNames) {
  EXPECT_EQ("FE00002A.PKT", reply_packet_name(42));
  EXPECT_EQ("FEFFFFFF.PKT", reply_packet_name(0xFFFFFFFF));
  EXPECT_TRUE(is_reply_packet_name(reply_packet_name(0xABCDEF)));
  for (const char* other : {"FENWA002.PKT", "0A1B2C3D.PKT", "fe0a1b2c.PKT", "FE0A1B2C.pkt",
                            "FE0A1B2G.PKT", "FE0A1B2C.PKT.old", "FE0A1B2.PKT"})
    EXPECT_FALSE(is_reply_packet_name(other)) << other;
}

}  // namespace
