/*
 * Takes a reply packet apart in byte order: a cursor walks the packet header, then one packed
 * message with its NUL-ended texts, and whatever follows the message text is kept as the tail. The
 * cursor's ok flag is shared by every read, so a read past the end, a password byte that is not
 * zero, or a text without its NUL marks the result invalid, while the fields read so far are still
 * returned.
 */
#include "packet_reader.h"

namespace {

// Little-endian words and NUL-ended texts, read from the front; reading
// past the end yields zeros and marks the packet cut short.
struct Cursor {
  // Held by reference: the packet bytes must outlive the cursor.
  const std::string& bytes;
  std::size_t pos = 0;
  // Cleared by any short read and never set back, so one failure marks the whole packet.
  bool ok = true;

  std::uint8_t byte() {
    if (pos >= bytes.size()) {
      ok = false;
      return 0;
    }
    return static_cast<std::uint8_t>(bytes[pos++]);
  }
  std::uint16_t word() {
    // The low byte is read in a statement of its own so that the two byte() calls run in order;
    // within one expression their order would not be fixed. Worked: bytes 0x40 0x9C give 0x40 +
    // 256 * 0x9C = 40000.
    std::uint16_t low = byte();
    return static_cast<std::uint16_t>(low + 256 * byte());
  }
  std::string text() {
    std::size_t nul = bytes.find('\0', pos);
    if (nul == std::string::npos) {  // cut short: take what is there
      ok = false;
      std::string rest = pos < bytes.size() ? bytes.substr(pos) : std::string();
      pos = bytes.size();
      return rest;
    }
    std::string t = bytes.substr(pos, nul - pos);
    pos = nul + 1;
    return t;
  }
};

// A trailing CR LF adds no empty last line and an empty text gives no lines, while an empty line
// between two CR LFs is kept.
std::vector<std::string> split_crlf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      if (start < text.size()) lines.push_back(text.substr(start));
      return lines;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
}

void read_packet_header(Cursor& c, ReplyPacket& p) {
  p.orig_node = c.word();
  p.dest_node = c.word();
  p.year = c.word();
  p.month = c.word();
  p.day = c.word();
  p.hour = c.word();
  p.minute = c.word();
  p.second = c.word();
  p.baud = c.word();
  p.packet_type = c.word();
  p.orig_net = c.word();
  p.dest_net = c.word();
  p.product_low = c.byte();
  p.major_revision = c.byte();
  for (int i = 0; i < 8; ++i)  // the password: none
    if (c.byte() != 0) c.ok = false;
  p.orig_zone = c.word();
  p.dest_zone = c.word();
  p.aux_net = c.word();
  p.capability_copy = c.word();
  p.product_high = c.byte();
  p.minor_revision = c.byte();
  p.capability = c.word();
  p.orig_zone2 = c.word();
  p.dest_zone2 = c.word();
  p.orig_point = c.word();
  p.dest_point = c.word();
  for (int i = 0; i < 4; ++i) c.byte();  // product data
}

void read_message(Cursor& c, ReplyPacket& p) {
  p.message_type = c.word();
  p.msg_orig_node = c.word();
  p.msg_dest_node = c.word();
  p.msg_orig_net = c.word();
  p.msg_dest_net = c.word();
  p.attribute = c.word();
  p.cost = c.word();
  p.date = c.text();
  p.to = c.text();
  p.from = c.text();
  p.subject = c.text();
  p.text = c.text();
  p.lines = split_crlf(p.text);
}

}  // namespace

ReplyPacket read_reply_packet(const std::string& bytes) {
  ReplyPacket p;
  Cursor c{bytes};
  read_packet_header(c, p);
  read_message(c, p);
  // After a packet cut short pos sits at the end, so the tail is empty.
  if (c.pos <= bytes.size()) p.tail = bytes.substr(c.pos);
  // 58 bytes is the packet header read above: 24 + 2 + 8 + 8 + 2 + 10 + 4.
  p.valid = c.ok && bytes.size() >= 58;
  return p;
}
