/*
 * Builds the bytes of the reply netmail. reply_start writes the packet header, the message header,
 * the control lines, the greeting and the header text, and reply_end writes the footer, the credit
 * line, the tear line and the closing zero bytes; the result lines go between the two. Every
 * templated text is expanded with reply_values from the same parties and the same clock reading.
 * Passing one `now` to both calls therefore keeps the header dates and the date placeholder in
 * step.
 */
#include "reply.h"

#include <cstdint>

#include "log_stamp.h"
#include "text.h"
#include "version.h"

namespace {

void put_byte(std::string& packet, int byte) { packet.push_back(static_cast<char>(byte)); }

// A 16-bit number, low byte first.
void put_word(std::string& packet, unsigned value) {
  // For example, 40000 (0x9C40) is written as 0x40 then 0x9C. Values above 65535 keep only their
  // low 16 bits.
  put_byte(packet, static_cast<int>(value % 256));
  put_byte(packet, static_cast<int>((value / 256) % 256));
}

void put_zero_bytes(std::string& packet, int count) { packet.append(count, '\0'); }

void put_string_with_nul(std::string& packet, const std::string& text) {
  packet += text;
  put_byte(packet, 0);
}

void put_packet_header(std::string& p, const ReplyParties& parties,
                       const platform::LocalTime& now) {
  const FidoAddress& own = parties.Own;
  const FidoAddress& remote = parties.Remote;
  put_word(p, own.node);
  put_word(p, remote.node);
  put_word(p, static_cast<std::uint16_t>(now.year));
  put_word(p, static_cast<std::uint16_t>(now.month));
  put_word(p, static_cast<std::uint16_t>(now.day));
  put_word(p, static_cast<std::uint16_t>(now.hour));
  put_word(p, static_cast<std::uint16_t>(now.minute));
  put_word(p, static_cast<std::uint16_t>(now.second));
  put_word(p, 0);  // baud
  put_word(p, 2);  // packet type
  put_word(p, own.net);
  put_word(p, remote.net);
  put_byte(p, 0xFF);  // product code, low byte
  put_byte(p, 0);     // major revision
  put_zero_bytes(p, 8);  // password
  put_word(p, own.zone);
  put_word(p, remote.zone);
  put_word(p, 0);  // auxiliary net
  // Read low byte first, these two bytes give 0x0100: the capability word 1 written below, with
  // its bytes swapped.
  put_byte(p, 0x00);  // capability word, byte-swapped copy
  put_byte(p, 0x01);
  put_byte(p, 0);     // product code, high byte
  put_byte(p, 0x41);  // minor revision
  put_word(p, 1);     // capability word: type 2+
  put_word(p, own.zone);
  put_word(p, remote.zone);
  put_word(p, own.point);
  put_word(p, remote.point);
  put_zero_bytes(p, 4);  // product data
}

std::string to_name(const std::string& remote_name) {
  // Control bytes are removed before the cut to 35, so they never take up room in the field.
  // Underscores become blanks only afterwards. For example, "J\x01o\x1B_M\xFCller" becomes "Jo
  // M\xFCller".
  std::string name = without_control_bytes(remote_name).substr(0, kMaxPackedName);
  for (char& c : name)
    if (c == '_') c = ' ';
  return name;
}

// The caller's first name, as far as the first "_".
std::string greeting_name(const std::string& remote_name) {
  const std::string name = without_control_bytes(remote_name);
  // This is not cut to any length. With no "_", find gives npos and the whole name is kept; an
  // empty name gives an empty greeting name.
  return name.substr(0, name.find('_'));
}

std::string address_text(const FidoAddress& a) {
  // Always prints all four parts, so a node address shows ".0" for point 0, as in "2:241/5.0".
  return format("%u:%u/%u.%u", a.zone, a.net, a.node, a.point);
}

std::string words(const ReplyParties& parties, ReplyText which, const platform::LocalTime& now) {
  return expand_reply_text(*parties.Words, which, reply_values(parties, now));
}

void put_message_header(std::string& p, const ReplyParties& parties,
                        const platform::LocalTime& now) {
  const FidoAddress& own = parties.Own;
  const FidoAddress& remote = parties.Remote;
  put_word(p, 2);  // message type
  put_word(p, own.node);
  put_word(p, remote.node);
  put_word(p, own.net);
  put_word(p, remote.net);
  put_word(p, 1);  // attribute: private
  put_word(p, 0);  // cost
  // Each field is taken modulo 100 so that it prints as two digits, which keeps the date text at
  // 19 characters. For example, year 2024 is written as 24.
  put_string_with_nul(p, format("%02d %s %02d  %02d:%02d:%02d", now.day % 100,
                                month_name(now.month), now.year % 100, now.hour % 100,
                                now.minute % 100, now.second % 100));
  put_string_with_nul(p, to_name(parties.RemoteName));
  // Template words are stripped and cut as well, because a template line could hold control bytes
  // or run past the field limits.
  put_string_with_nul(
      p, without_control_bytes(words(parties, ReplyText::kFromName, now)).substr(0, kMaxPackedName));
  put_string_with_nul(
      p, without_control_bytes(words(parties, ReplyText::kSubject, now)).substr(0, kMaxSubject));
}

void put_control_lines_and_greeting(std::string& p, const ReplyParties& parties,
                                    const platform::LocalTime& now) {
  const FidoAddress& own = parties.Own;
  const FidoAddress& remote = parties.Remote;
  // The destination address comes first and the origin second, without points; the points follow
  // in the FMPT and TOPT lines when they are not zero.
  p += format("\x01INTL %u:%u/%u %u:%u/%u\r\n", remote.zone, remote.net, remote.node, own.zone,
              own.net, own.node);
  p += "\x01PID: FENWA " + parties.VersionText + "\r\n";
  const std::string charset = reply_charset_kludge(parties.Words->Charset);
  // Some charsets give no kludge text, and for those no line is written.
  if (!charset.empty()) p += "\x01" + charset + "\r\n";
  // "\x01" stands alone: "\x01F" would be one byte, 0x1F.
  if (own.point != 0) p += format("\x01" "FMPT %u\r\n", own.point);
  if (remote.point != 0) p += format("\x01TOPT %u\r\n", remote.point);
  p += "\r\n" + words(parties, ReplyText::kGreeting, now) + "\r\n\r\n";
  p += words(parties, ReplyText::kHeader, now) + "\r\n\r\n";
}

}  // namespace

ReplyValues reply_values(const ReplyParties& parties, const platform::LocalTime& now) {
  ReplyValues values;
  values[ReplyValue::kCallerName] = to_name(parties.RemoteName);
  values[ReplyValue::kCallerFirstName] = greeting_name(parties.RemoteName);
  values[ReplyValue::kCallerAddress] = address_text(parties.Remote);
  values[ReplyValue::kNodeAddress] = address_text(parties.Own);
  values[ReplyValue::kSysopName] = parties.SysopName;
  // The moduli fix the widths: year 2024, month 3 and day 7 give "2024-03-07".
  values[ReplyValue::kDate] = format("%04d-%02d-%02d", now.year % 10000, now.month % 100,
                                     now.day % 100);
  return values;
}

std::string slow_speed_text(const ReplyParties& parties, const platform::LocalTime& now) {
  return words(parties, ReplyText::kSlowSpeed, now) + "\r\n\r\n";
}

std::string reply_start(const ReplyParties& parties, const platform::LocalTime& now) {
  std::string packet;
  put_packet_header(packet, parties, now);
  put_message_header(packet, parties, now);
  put_control_lines_and_greeting(packet, parties, now);
  return packet;
}

std::string reply_end(const ReplyParties& parties, const platform::LocalTime& now,
                      bool with_empty_line) {
  // The blank lines before the footer and after it separate it from the result lines and from the
  // credit line.
  std::string p = "\r\n" + words(parties, ReplyText::kFooter, now) + "\r\n\r\n";
  p += std::string(kCreditLine) + "\r\n";
  if (with_empty_line) p += "\r\n";
  p += "--- FENWA " + parties.VersionText + "\r\n";
  put_zero_bytes(p, 3);  // end of text, then the two-byte packet end
  put_byte(p, 0x20);
  return p;
}

std::string without_control_bytes(std::string_view text) {
  std::string kept;
  for (char c : text) {
    const unsigned char byte = static_cast<unsigned char>(c);
    // Bytes from 0x20 to 0x7E and from 0x80 to 0xFF are kept. Dropped bytes leave no gap, so
    // "A\x1B[2J" becomes "A[2J".
    if (byte >= 0x20 && byte != 0x7F) kept.push_back(c);
  }
  return kept;
}
