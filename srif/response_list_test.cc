#include "response_list.h"

#include <gtest/gtest.h>

namespace {

const char kProcessorPacket[] = "/fido/FENWA002.PKT";
const char kPacket[] = "/fido/0A1B2C3D.PKT";

TEST(ResponseListTest, ThePacketLineNamesTheRunsOwnPacket) {
  ResponseListRewrite r;
  ASSERT_TRUE(rewrite_response_list(
      "-/fido/FENWA002.PKT\r\n+/pub/README.TXT\r\n+MAGIC/FILES.LST\r\n=/pub/X\r\n",
      kProcessorPacket, kPacket, &r));
  EXPECT_EQ("-/fido/0A1B2C3D.PKT\r\n+/pub/README.TXT\r\n+MAGIC/FILES.LST\r\n=/pub/X\r\n", r.Text);
  EXPECT_TRUE(r.LeftOut.empty());
}

TEST(ResponseListTest, PathsWithBlanksAreLeftOut) {
  ResponseListRewrite r;
  ASSERT_TRUE(rewrite_response_list(
      "-/fido/FENWA002.PKT\r\n+/pub/my files/A.ZIP\r\n+/pub/B.ZIP\r\n+/pub/tab\there\r\n",
      kProcessorPacket, kPacket, &r));
  EXPECT_EQ("-/fido/0A1B2C3D.PKT\r\n+/pub/B.ZIP\r\n", r.Text);
  EXPECT_EQ((std::vector<std::string>{"/pub/my files/A.ZIP", "/pub/tab\there"}), r.LeftOut);

  // A base directory with a blank: even the packet cannot go.
  ASSERT_TRUE(rewrite_response_list("-/my fido/FENWA002.PKT\r\n+/pub/B.ZIP\r\n",
                                    "/my fido/FENWA002.PKT", "/my fido/0A1B2C3D.PKT", &r));
  EXPECT_EQ("+/pub/B.ZIP\r\n", r.Text);
  EXPECT_EQ(std::vector<std::string>{"/my fido/0A1B2C3D.PKT"}, r.LeftOut);
}

TEST(ResponseListTest, ARefusedCallerGetsThePacketAlone) {
  ResponseListRewrite r;
  ASSERT_TRUE(rewrite_response_list("", kProcessorPacket, kPacket, &r));
  EXPECT_EQ("-/fido/0A1B2C3D.PKT\r\n", r.Text);
}

// binkd reads an empty line as an entry without a path.
TEST(ResponseListTest, EmptyLinesAreDropped) {
  ResponseListRewrite r;
  ASSERT_TRUE(rewrite_response_list("-/fido/FENWA002.PKT\r\n\r\n\n+/pub/B.ZIP\r\n\r", kProcessorPacket,
                                    kPacket, &r));
  EXPECT_EQ("-/fido/0A1B2C3D.PKT\r\n+/pub/B.ZIP\r\n", r.Text);
  EXPECT_TRUE(r.LeftOut.empty());
  ASSERT_TRUE(rewrite_response_list("-\n\n", "", kPacket, &r));
  EXPECT_EQ("-/fido/0A1B2C3D.PKT\r\n", r.Text);
}

TEST(ResponseListTest, AnotherFirstLineIsRefused) {
  ResponseListRewrite r;
  EXPECT_FALSE(rewrite_response_list("+/pub/README.TXT\r\n", kProcessorPacket, kPacket, &r));
  EXPECT_FALSE(rewrite_response_list("-/other/FENWA002.PKT\r\n", kProcessorPacket, kPacket, &r));
}

}  // namespace
