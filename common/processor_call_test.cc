/*
 * Checks reply_packet_path against response lists a processor might leave, with "/base" as the
 * base directory and "/work" as the working directory. The separator comes from the platform, so
 * one table serves both platforms; only joined relative paths and the fixed packet contain it.
 */
#include "processor_call.h"

#include <gtest/gtest.h>

#include "platform.h"

namespace {

TEST(ProcessorCallTest, TheReplyPacketIsTheOneTheResponseListNames) {
  const std::string sep(1, platform::kPathSeparator);
  const std::string fixed = "/base" + sep + "FENWA002.PKT";
  struct Case {
    const char* what;
    std::string response_list, packet;
  } cases[] = {
      {"absolute path", "-/base/0000A1B2.PKT\r\n+/pub/A\r\n", "/base/0000A1B2.PKT"},
      {"packet alone", "-/base/FENWA002.PKT\r\n", "/base/FENWA002.PKT"},
      {"relative path", "-../base/X.PKT\r\n", "/work" + sep + "../base/X.PKT"},
      {"no response list", "", fixed},
      {"first line a file to send", "+/pub/A\r\n", fixed},
      {"first line without its end", "-/base/X.PKT", fixed},
      {"empty path", "-\r\n", fixed},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.packet, reply_packet_path(c.response_list, "/base", "/work")) << c.what;
}

}  // namespace
