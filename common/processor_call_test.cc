#include "processor_call.h"

#include <gtest/gtest.h>

namespace {

TEST(ProcessorCallTest, TheReplyPacketIsTheOneTheResponseListNames) {
  struct Case {
    const char* what;
    std::string response_list, packet;
  } cases[] = {
      {"absolute path", "-/base/0000A1B2.PKT\r\n+/pub/A\r\n", "/base/0000A1B2.PKT"},
      {"packet alone", "-/base/FENWA002.PKT\r\n", "/base/FENWA002.PKT"},
      {"relative path", "-../base/X.PKT\r\n", "/work/../base/X.PKT"},
      {"no response list", "", "/base/FENWA002.PKT"},
      {"first line a file to send", "+/pub/A\r\n", "/base/FENWA002.PKT"},
      {"first line without its end", "-/base/X.PKT", "/base/FENWA002.PKT"},
      {"empty path", "-\r\n", "/base/FENWA002.PKT"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.packet, reply_packet_path(c.response_list, "/base", "/work")) << c.what;
}

}  // namespace
