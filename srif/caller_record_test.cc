/*
 * Checks the caller record by decoding it back: blanks become underscores, the address survives,
 * and a long name is cut to 80 bytes with the rest of its field zero-filled.
 */
#include "caller_record.h"

#include <gtest/gtest.h>

namespace {

// The processor's own reader is the judge of the record.
TEST(CallerRecordTest, TheProcessorReadsBackNameAndAddress) {
  FidoAddress caller;
  caller.zone = 2;
  caller.net = 240;
  caller.node = 40000;
  caller.point = 7;
  std::string record = encode_caller_record("Cal Q Ler", caller);
  ASSERT_EQ(kSessionRecordSize, record.size());
  SessionInfo info = decode_session_record(record);
  EXPECT_EQ("Cal_Q_Ler", info.RemoteName);
  EXPECT_EQ(2, info.RemoteAddress.zone);
  EXPECT_EQ(240, info.RemoteAddress.net);
  EXPECT_EQ(40000, info.RemoteAddress.node);
  EXPECT_EQ(7, info.RemoteAddress.point);
  // 40000 is 0x9C40, so byte 320 holds 0x40 and byte 321 holds 0x9C.
  EXPECT_EQ('\x40', record[320]);  // low byte first
  EXPECT_EQ('\x9C', record[321]);
}

TEST(CallerRecordTest, ALongNameIsCutToItsField) {
  std::string name(79, 'N');
  FidoAddress caller;
  caller.zone = 1;
  // Names of 79, 80, 81 and 300 bytes straddle the 80-byte cut, and the empty name checks the
  // other end.
  for (std::string sysop : {name, name + "X", name + "XY", std::string(300, 'Z'), std::string()}) {
    std::string record = encode_caller_record(sysop, caller);
    ASSERT_EQ(kSessionRecordSize, record.size());
    std::string expected = sysop.substr(0, 80);
    EXPECT_EQ(expected.size(), static_cast<unsigned char>(record[81]));
    EXPECT_EQ(expected, decode_session_record(record).RemoteName);
    // After the name, its field stays zero up to offset 316, that is 82 + 234.
    EXPECT_EQ(std::string(234 - expected.size(), '\0'), record.substr(82 + expected.size(), 234 - expected.size()));
    EXPECT_EQ(1, decode_session_record(record).RemoteAddress.zone);
  }
}

}  // namespace
