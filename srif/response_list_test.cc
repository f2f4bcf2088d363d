#include "response_list.h"

#include <gtest/gtest.h>

namespace {

TEST(ResponseListTest, TheListKeepsItsLinesAndNamesThePacket) {
  ResponseListRewrite r;
  ASSERT_TRUE(rewrite_response_list(
      "-/fido/FE0A1B2C.PKT\r\n+/pub/README.TXT\r\n+MAGIC/FILES.LST\r\n=/pub/X\r\n", "/fido", &r));
  EXPECT_EQ("/fido/FE0A1B2C.PKT", r.Packet);
  EXPECT_EQ("-/fido/FE0A1B2C.PKT\r\n+/pub/README.TXT\r\n+MAGIC/FILES.LST\r\n=/pub/X\r\n", r.Text);
  EXPECT_TRUE(r.LeftOut.empty());
}

TEST(ResponseListTest, PathsWithBlanksAreLeftOut) {
  ResponseListRewrite r;
  ASSERT_TRUE(rewrite_response_list(
      "-/fido/FE0A1B2C.PKT\r\n+/pub/my files/A.ZIP\r\n+/pub/B.ZIP\r\n+/pub/tab\there\r\n", "/fido",
      &r));
  EXPECT_EQ("-/fido/FE0A1B2C.PKT\r\n+/pub/B.ZIP\r\n", r.Text);
  EXPECT_EQ((std::vector<std::string>{"/pub/my files/A.ZIP", "/pub/tab\there"}), r.LeftOut);

  // A base directory with a blank: even the packet cannot go.
  ASSERT_TRUE(rewrite_response_list("-/my fido/FE0A1B2C.PKT\r\n+/pub/B.ZIP\r\n", "/my fido", &r));
  EXPECT_EQ("/my fido/FE0A1B2C.PKT", r.Packet);
  EXPECT_EQ("+/pub/B.ZIP\r\n", r.Text);
  EXPECT_EQ(std::vector<std::string>{"/my fido/FE0A1B2C.PKT"}, r.LeftOut);
}

// binkd reads an empty line as an entry without a path.  "-\n\n" once ended
// the bridge.
TEST(ResponseListTest, EmptyLinesAreDropped) {
  ResponseListRewrite r;
  ASSERT_TRUE(
      rewrite_response_list("-/fido/FE0A1B2C.PKT\r\n\r\n\n+/pub/B.ZIP\r\n\r", "/fido", &r));
  EXPECT_EQ("-/fido/FE0A1B2C.PKT\r\n+/pub/B.ZIP\r\n", r.Text);
  EXPECT_TRUE(r.LeftOut.empty());
  EXPECT_FALSE(rewrite_response_list("-\n\n", "", &r));
}

// The mailer erases what the first line names: only a reply packet in the
// base directory may stand there.
TEST(ResponseListTest, AnythingButAPacketInTheBaseDirectoryIsRefused) {
  for (const char* list : {"", "\r\n", "+/pub/README.TXT\r\n", "-/fido/FENWA002.PKT\r\n",
                           "-/etc/passwd\r\n", "-/fido/sub/FE0A1B2C.PKT\r\n",
                           "-/fido/../etc/FE0A1B2C.PKT\r\n", "-/fido/fe0a1b2c.PKT\r\n",
                           "-/fido/FE0A1B2C.PKT.old\r\n", "-/fido/FE0A1B2C.pkt\r\n",
                           "-/fidonet/FE0A1B2C.PKT\r\n", "+/fido/FE0A1B2C.PKT\r\n"}) {
    ResponseListRewrite r;
    EXPECT_FALSE(rewrite_response_list(list, "/fido", &r)) << list;
  }
  ResponseListRewrite r;
  EXPECT_TRUE(rewrite_response_list("-/fido/FE0A1B2C.PKT", "/fido", &r));
  EXPECT_EQ("-/fido/FE0A1B2C.PKT", r.Text);  // kept as it came, without a line end
}

}  // namespace
