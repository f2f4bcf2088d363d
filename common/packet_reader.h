// The request processor's reply as a reader sees it: a type-2+ packet
// (FSC-0039) holding one packed message, taken apart field by field.
// Whoever shows or checks a reply reads it here.
#ifndef FENWA_COMMON_PACKET_READER_H_
#define FENWA_COMMON_PACKET_READER_H_

#include <cstdint>
#include <string>
#include <vector>

struct ReplyPacket {
  // The packet header, the message header and the message's texts were all
  // there, each text ended by its NUL.
  bool valid = false;
  // Packet header, in the order of the bytes.
  std::uint16_t orig_node = 0, dest_node = 0, year = 0, month = 0, day = 0, hour = 0,
                minute = 0, second = 0, baud = 0, packet_type = 0, orig_net = 0, dest_net = 0;
  std::uint8_t product_low = 0, major_revision = 0, product_high = 0, minor_revision = 0;
  std::uint16_t orig_zone = 0, dest_zone = 0, aux_net = 0, capability_copy = 0, capability = 0,
                orig_zone2 = 0, dest_zone2 = 0, orig_point = 0, dest_point = 0;
  // Packed-message header.
  std::uint16_t message_type = 0, msg_orig_node = 0, msg_dest_node = 0, msg_orig_net = 0,
                msg_dest_net = 0, attribute = 0, cost = 0;
  std::string date, to, from, subject, text;
  std::vector<std::string> lines;  // |text| split at CR LF
  std::string tail;                // the bytes behind the text's NUL
};

// Never fails: a packet cut short yields what it holds, |valid| false.
ReplyPacket read_reply_packet(const std::string& bytes);

#endif  // FENWA_COMMON_PACKET_READER_H_
