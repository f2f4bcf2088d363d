#include "processor_input.h"

#include <gtest/gtest.h>

namespace {

// The processor's own reader is the judge of the record.
TEST(SessionRecordTest, TheProcessorReadsBackNameAndAddress) {
  FidoAddress caller;
  caller.zone = 2;
  caller.net = 240;
  caller.node = 40000;
  caller.point = 7;
  std::string record = caller_session_record("Cal Q Ler", caller);
  ASSERT_EQ(kSessionRecordSize, record.size());
  SessionInfo info = decode_session_record(record);
  EXPECT_EQ("Cal_Q_Ler", info.RemoteName);
  EXPECT_EQ(2, info.RemoteAddress.zone);
  EXPECT_EQ(240, info.RemoteAddress.net);
  EXPECT_EQ(40000, info.RemoteAddress.node);
  EXPECT_EQ(7, info.RemoteAddress.point);
  EXPECT_EQ('\x40', record[320]);  // low byte first
  EXPECT_EQ('\x9C', record[321]);
}

TEST(SessionRecordTest, ALongNameIsCutToItsField) {
  std::string name(79, 'N');
  FidoAddress caller;
  caller.zone = 1;
  for (std::string sysop : {name, name + "X", name + "XY", std::string(300, 'Z'), std::string()}) {
    std::string record = caller_session_record(sysop, caller);
    ASSERT_EQ(kSessionRecordSize, record.size());
    std::string expected = sysop.substr(0, 80);
    EXPECT_EQ(expected.size(), static_cast<unsigned char>(record[81]));
    EXPECT_EQ(expected, decode_session_record(record).RemoteName);
    EXPECT_EQ(std::string(234 - expected.size(), '\0'), record.substr(82 + expected.size(), 234 - expected.size()));
    EXPECT_EQ(1, decode_session_record(record).RemoteAddress.zone);
  }
}

TEST(RequestListTest, EveryLineEndsInCrLf) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"README.TXT\n*.ZIP\n", "README.TXT\r\n*.ZIP\r\n"},
      {"README.TXT\r\n*.ZIP\r\n", "README.TXT\r\n*.ZIP\r\n"},
      {"A\r\nB\nC\r\n", "A\r\nB\r\nC\r\n"},
      {"A\nLAST", "A\r\nLAST\r\n"},
      {"\n\n", "\r\n\r\n"},
      {"", ""},
      {"FILE !PASSWORD\n", "FILE !PASSWORD\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.out, with_crlf_line_ends(c.in)) << c.in;
}

}  // namespace
