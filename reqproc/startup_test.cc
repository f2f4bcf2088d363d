#include "startup.h"

#include <gtest/gtest.h>

namespace {

TEST(ParseSpeedTest, LikeTheMailerWritesIt) {
  struct Case {
    const char* text;
    std::uint16_t speed;
  } cases[] = {{"9600", 9600}, {"  2400", 2400}, {"+300", 300}, {"abc", 0},
               {"", 0},        {"70000", 4464},  {"65536", 0},  {"33600bps", 33600},
               {"-1", 65535}};
  for (const Case& c : cases) EXPECT_EQ(c.speed, parse_speed(c.text)) << c.text;
}

std::string record(const std::string& name, int length, std::size_t size) {
  std::string bytes(324, '\0');
  bytes[81] = static_cast<char>(length);
  bytes.replace(82, name.size(), name);
  const unsigned char address[] = {2, 0, 240, 0, 0x40, 0x9C, 7, 0};
  for (int i = 0; i < 8; ++i) bytes[316 + i] = static_cast<char>(address[i]);
  bytes.resize(size);
  return bytes;
}

TEST(SessionInfoTest, ReadsNameAndAddressWithinTheFile) {
  SessionInfo full = decode_session_info(record("Joe_Sample", 10, 324));
  EXPECT_EQ("Joe_Sample", full.RemoteName);
  EXPECT_EQ(2, full.RemoteAddress.zone);
  EXPECT_EQ(240, full.RemoteAddress.net);
  EXPECT_EQ(40000, full.RemoteAddress.node);
  EXPECT_EQ(7, full.RemoteAddress.point);

  EXPECT_EQ("Joe", decode_session_info(record("Joe_Sample", 3, 324)).RemoteName);
  EXPECT_EQ("", decode_session_info(record("Joe", 0, 324)).RemoteName);
  EXPECT_EQ(std::string(80, 'N'), decode_session_info(record(std::string(80, 'N'), 80, 324)).RemoteName);
  // A length above 80 never reads past the name field.
  EXPECT_EQ(std::string(80, 'N'),
            decode_session_info(record(std::string(80, 'N') + "XYZ", 200, 324)).RemoteName);

  SessionInfo short_file = decode_session_info(record("Joe", 50, 85));
  EXPECT_EQ("Joe", short_file.RemoteName);
  EXPECT_EQ(0, short_file.RemoteAddress.zone);
  SessionInfo cut_address = decode_session_info(record("Joe", 3, 319));
  EXPECT_EQ(2, cut_address.RemoteAddress.zone);
  EXPECT_EQ(240, cut_address.RemoteAddress.net & 0xFF);
  EXPECT_EQ(0, cut_address.RemoteAddress.node);
  EXPECT_EQ("", decode_session_info("").RemoteName);
}

}  // namespace
