/*
 * Checks decode_session_record on hand-built blocks, short ones and out-of-range lengths included,
 * and that encode_session_record's output reads back. record() writes the length byte, the name
 * and the address bytes at their offsets, then cuts the block to |size|, as a short file would be.
 */
#include "session_record.h"

#include <gtest/gtest.h>

namespace {

std::string record(const std::string& name, int length, std::size_t size) {
  std::string bytes(324, '\0');
  // The length byte is set apart from the name, so a test can give one longer or shorter than the
  // name.
  bytes[81] = static_cast<char>(length);
  bytes.replace(82, name.size(), name);
  const unsigned char address[] = {2, 0, 240, 0, 0x40, 0x9C, 7, 0};
  for (int i = 0; i < 8; ++i) bytes[316 + i] = static_cast<char>(address[i]);
  bytes.resize(size);
  return bytes;
}

TEST(SessionInfoTest, ReadsNameAndAddressWithinTheFile) {
  SessionInfo full = decode_session_record(record("Joe_Sample", 10, 324));
  EXPECT_EQ("Joe_Sample", full.RemoteName);
  EXPECT_EQ(2, full.RemoteAddress.zone);
  EXPECT_EQ(240, full.RemoteAddress.net);
  EXPECT_EQ(40000, full.RemoteAddress.node);
  EXPECT_EQ(7, full.RemoteAddress.point);

  // A length of 3 takes only the first 3 bytes of the name.
  EXPECT_EQ("Joe", decode_session_record(record("Joe_Sample", 3, 324)).RemoteName);
  EXPECT_EQ("", decode_session_record(record("Joe", 0, 324)).RemoteName);
  EXPECT_EQ(std::string(80, 'N'), decode_session_record(record(std::string(80, 'N'), 80, 324)).RemoteName);
  // A length above 80 never reads past the name field.
  EXPECT_EQ(std::string(80, 'N'),
            decode_session_record(record(std::string(80, 'N') + "XYZ", 200, 324)).RemoteName);

  // 85 bytes keep only offsets 82 to 84 of the name, so a length of 50 yields "Joe"; the address
  // lies past the end and reads as 0.
  SessionInfo short_file = decode_session_record(record("Joe", 50, 85));
  EXPECT_EQ("Joe", short_file.RemoteName);
  EXPECT_EQ(0, short_file.RemoteAddress.zone);
  // 319 bytes keep offsets 316 to 318: the zone whole, the net only its low byte, the node not at
  // all.
  SessionInfo cut_address = decode_session_record(record("Joe", 3, 319));
  EXPECT_EQ(2, cut_address.RemoteAddress.zone);
  EXPECT_EQ(240, cut_address.RemoteAddress.net & 0xFF);
  EXPECT_EQ(0, cut_address.RemoteAddress.node);
  EXPECT_EQ("", decode_session_record("").RemoteName);
}

TEST(SessionInfoTest, EncodedRecordsReadBack) {
  const FidoAddress caller{2, 240, 40000, 7};
  // The empty name and an 80-byte name try both ends of the field.
  for (const std::string& name : {std::string("Joe_Sample"), std::string(), std::string(80, 'N')}) {
    std::string record = encode_session_record(name, caller);
    ASSERT_EQ(kSessionRecordSize, record.size());
    SessionInfo info = decode_session_record(record);
    EXPECT_EQ(name, info.RemoteName);
    EXPECT_EQ(40000, info.RemoteAddress.node);
    EXPECT_EQ(7, info.RemoteAddress.point);
  }
}

}  // namespace
