/*
 * Builds a reply packet byte by byte, with a distinct value in every header field, and checks that
 * read_reply_packet puts each value in its field, splits the text into lines, keeps the bytes
 * after the text as the tail, and marks packets that are cut short or carry a password invalid.
 */
#include "packet_reader.h"

#include <gtest/gtest.h>

namespace {

// Low byte first, as the reader expects: word(40000) gives 0x40 then 0x9C.
std::string word(unsigned w) { return {static_cast<char>(w & 0xFF), static_cast<char>(w >> 8)}; }

std::string words(std::initializer_list<unsigned> ws) {
  std::string out;
  for (unsigned w : ws) out += word(w);
  return out;
}

// A packet from 2:241/5 to 2:240/40000.7 whose every header field holds a
// value of its own, with |text| as the message text.
std::string sample_packet(const std::string& text) {
  // Twelve words up to the nets, then the product low byte and major revision, then eight zero
  // password bytes.
  std::string p = words({5, 40000, 1995, 11, 24, 23, 59, 58, 9600, 2, 241, 240});
  p += "\xFF\x01" + std::string(8, '\0');
  // Zones, aux net and capability copy, the product high byte and minor revision, capability,
  // second zones and points; the four bytes after them are product data.
  p += words({2, 3, 17, 0x0100}) + "\x02\x41" + words({1, 4, 5, 0, 7});
  p += std::string("ABCD", 4);
  p += words({2, 5, 40000, 241, 240, 1, 9});
  p += std::string("24 Dec 95  23:59:58") + '\0' + "Joe Sample" + '\0' + "Ada" + '\0' +
       "Your request" + '\0' + text + '\0';
  // Two NULs and a blank after the message, kept by the reader as the tail; the length is given
  // because the literal holds NULs.
  return p + std::string("\0\0 ", 3);
}

TEST(PacketReaderTest, EveryFieldInItsPlace) {
  ReplyPacket p = read_reply_packet(sample_packet("\x01INTL x\r\nHello,\r\n\r\nlast"));
  ASSERT_TRUE(p.valid);
  EXPECT_EQ((std::vector<unsigned>{5, 40000, 1995, 11, 24, 23, 59, 58, 9600, 2, 241, 240}),
            (std::vector<unsigned>{p.orig_node, p.dest_node, p.year, p.month, p.day, p.hour,
                                   p.minute, p.second, p.baud, p.packet_type, p.orig_net,
                                   p.dest_net}));
  EXPECT_EQ(0xFF, p.product_low);
  EXPECT_EQ(1, p.major_revision);
  EXPECT_EQ((std::vector<unsigned>{2, 3, 17, 0x0100}),
            (std::vector<unsigned>{p.orig_zone, p.dest_zone, p.aux_net, p.capability_copy}));
  EXPECT_EQ(2, p.product_high);
  EXPECT_EQ(0x41, p.minor_revision);
  EXPECT_EQ((std::vector<unsigned>{1, 4, 5, 0, 7}),
            (std::vector<unsigned>{p.capability, p.orig_zone2, p.dest_zone2, p.orig_point,
                                   p.dest_point}));
  EXPECT_EQ((std::vector<unsigned>{2, 5, 40000, 241, 240, 1, 9}),
            (std::vector<unsigned>{p.message_type, p.msg_orig_node, p.msg_dest_node,
                                   p.msg_orig_net, p.msg_dest_net, p.attribute, p.cost}));
  EXPECT_EQ("24 Dec 95  23:59:58", p.date);
  EXPECT_EQ("Joe Sample", p.to);
  EXPECT_EQ("Ada", p.from);
  EXPECT_EQ("Your request", p.subject);
  EXPECT_EQ("\x01INTL x\r\nHello,\r\n\r\nlast", p.text);
  EXPECT_EQ((std::vector<std::string>{"\x01INTL x", "Hello,", "", "last"}), p.lines);
  EXPECT_EQ(std::string("\0\0 ", 3), p.tail);
}

TEST(PacketReaderTest, ATextEndingInCrLfHasNoEmptyLastLine) {
  EXPECT_EQ((std::vector<std::string>{"a", "b"}), read_reply_packet(sample_packet("a\r\nb\r\n")).lines);
  // An empty text yields no lines at all.
  EXPECT_TRUE(read_reply_packet(sample_packet("")).lines.empty());
}

TEST(PacketReaderTest, WhatIsNotAWholePacket) {
  const std::string whole = sample_packet("text");
  // Every size short of the three tail bytes lacks part of the header or some text's NUL, so each
  // is invalid; once the message is complete the tail may be missing.
  for (std::size_t size = 0; size < whole.size() - 3; ++size)
    EXPECT_FALSE(read_reply_packet(whole.substr(0, size)).valid) << size << " bytes";
  EXPECT_TRUE(read_reply_packet(whole.substr(0, whole.size() - 3)).valid);  // no end marker

  std::string password = whole;
  // Offset 30 lies in the password, bytes 26 to 33, which must all be zero.
  password[30] = 'P';
  EXPECT_FALSE(read_reply_packet(password).valid);
}

}  // namespace
