#include "response_list.h"

#include <gtest/gtest.h>

#include "base_dir.h"

namespace {

// Paths as the processor writes them, with the system's separator.
std::string in(const std::string& dir, const char* name) { return shared_file_path(dir, name); }
const std::string kPacket = in("/fido", "FE0A1B2C.PKT");

TEST(ResponseListTest, TheListKeepsItsLinesAndNamesThePacket) {
  ResponseListRewrite r;
  ASSERT_TRUE(rewrite_response_list(
      "-" + kPacket + "\r\n+/pub/README.TXT\r\n+MAGIC/FILES.LST\r\n=/pub/X\r\n", "/fido", &r));
  EXPECT_EQ(kPacket, r.Packet);
  EXPECT_EQ("-" + kPacket + "\r\n+/pub/README.TXT\r\n+MAGIC/FILES.LST\r\n=/pub/X\r\n", r.Text);
  EXPECT_TRUE(r.LeftOut.empty());
}

TEST(ResponseListTest, PathsWithBlanksAreLeftOut) {
  ResponseListRewrite r;
  ASSERT_TRUE(rewrite_response_list(
      "-" + kPacket + "\r\n+/pub/my files/A.ZIP\r\n+/pub/B.ZIP\r\n+/pub/tab\there\r\n", "/fido",
      &r));
  EXPECT_EQ("-" + kPacket + "\r\n+/pub/B.ZIP\r\n", r.Text);
  EXPECT_EQ((std::vector<std::string>{"/pub/my files/A.ZIP", "/pub/tab\there"}), r.LeftOut);

  // A base directory with a blank: even the packet cannot go.
  const std::string with_blank = in("/my fido", "FE0A1B2C.PKT");
  ASSERT_TRUE(rewrite_response_list("-" + with_blank + "\r\n+/pub/B.ZIP\r\n", "/my fido", &r));
  EXPECT_EQ(with_blank, r.Packet);
  EXPECT_EQ("+/pub/B.ZIP\r\n", r.Text);
  EXPECT_EQ(std::vector<std::string>{with_blank}, r.LeftOut);
}

// binkd reads an empty line as an entry without a path.  "-\n\n" once ended
// the bridge.
TEST(ResponseListTest, EmptyLinesAreDropped) {
  ResponseListRewrite r;
  ASSERT_TRUE(
      rewrite_response_list("-" + kPacket + "\r\n\r\n\n+/pub/B.ZIP\r\n\r", "/fido", &r));
  EXPECT_EQ("-" + kPacket + "\r\n+/pub/B.ZIP\r\n", r.Text);
  EXPECT_TRUE(r.LeftOut.empty());
  EXPECT_FALSE(rewrite_response_list("-\n\n", "", &r));
}

// The mailer erases what the first line names: only a reply packet in the
// base directory may stand there.
TEST(ResponseListTest, AnythingButAPacketInTheBaseDirectoryIsRefused) {
  for (const std::string& list :
       {std::string(), std::string("\r\n"), std::string("+/pub/README.TXT\r\n"),
        "-" + in("/fido", "FENWA002.PKT"), std::string("-/etc/passwd\r\n"),
        "-" + in(in("/fido", "sub"), "FE0A1B2C.PKT"), "-" + in(in("/fido", ".."), "FE0A1B2C.PKT"),
        "-" + in("/fido", "fe0a1b2c.PKT"), "-" + in("/fido", "FE0A1B2C.PKT.old"),
        "-" + in("/fido", "FE0A1B2C.pkt"), "-" + in("/fidonet", "FE0A1B2C.PKT"),
        "+" + kPacket}) {
    ResponseListRewrite r;
    EXPECT_FALSE(rewrite_response_list(list, "/fido", &r)) << list;
  }
  ResponseListRewrite r;
  EXPECT_TRUE(rewrite_response_list("-" + kPacket, "/fido", &r));
  EXPECT_EQ("-" + kPacket, r.Text);  // kept as it came, without a line end
}

}  // namespace
