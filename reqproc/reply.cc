#include "reply.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <random>
#include <vector>

#include "base_dir.h"
#include "directory.h"
#include "log_stamp.h"
#include "platform.h"
#include "response_file.h"
#include "text.h"
#include "version.h"

namespace {

constexpr int kPacketNameTries = 100;
constexpr long kOldPacketSeconds = 24L * 60 * 60;

[[noreturn]] void packet_write_failed(RunContext& ctx) {
  fatal_write_error(ctx, "Reply-Packet", ctx.ReplyPath, platform::last_error());
}

void put_byte(RunContext& ctx, int byte) {
  errno = 0;
  if (std::fputc(byte, ctx.Reply) == EOF) packet_write_failed(ctx);
}

void put_zero_bytes(RunContext& ctx, int count) {
  for (int i = 0; i < count; ++i) put_byte(ctx, 0);
}

void put_string_with_nul(RunContext& ctx, const std::string& text) {
  put_text(ctx, text);
  put_byte(ctx, 0);
}

void write_packet_header(RunContext& ctx, const platform::LocalTime& now) {
  const FidoAddress& own = ctx.OwnAddress;
  const FidoAddress& remote = ctx.RemoteAddress;
  put_word(ctx, own.node);
  put_word(ctx, remote.node);
  put_word(ctx, static_cast<std::uint16_t>(now.year));
  put_word(ctx, static_cast<std::uint16_t>(now.month));
  put_word(ctx, static_cast<std::uint16_t>(now.day));
  put_word(ctx, static_cast<std::uint16_t>(now.hour));
  put_word(ctx, static_cast<std::uint16_t>(now.minute));
  put_word(ctx, static_cast<std::uint16_t>(now.second));
  put_word(ctx, 0);  // baud
  put_word(ctx, 2);  // packet type
  put_word(ctx, own.net);
  put_word(ctx, remote.net);
  put_byte(ctx, 0xFF);  // product code, low byte
  put_byte(ctx, 0);     // major revision
  put_zero_bytes(ctx, 8);  // password
  put_word(ctx, own.zone);
  put_word(ctx, remote.zone);
  put_word(ctx, 0);  // auxiliary net
  put_byte(ctx, 0x00);  // capability word, byte-swapped copy
  put_byte(ctx, 0x01);
  put_byte(ctx, 0);     // product code, high byte
  put_byte(ctx, 0x41);  // minor revision
  put_word(ctx, 1);     // capability word: type 2+
  put_word(ctx, own.zone);
  put_word(ctx, remote.zone);
  put_word(ctx, own.point);
  put_word(ctx, remote.point);
  put_zero_bytes(ctx, 4);  // product data
}

std::string to_name(const std::string& remote_name) {
  std::string name = without_control_bytes(remote_name).substr(0, kMaxPackedName);
  for (char& c : name)
    if (c == '_') c = ' ';
  return name;
}

// The caller's first name, as far as the first "_".
std::string greeting_name(const std::string& remote_name) {
  const std::string name = without_control_bytes(remote_name);
  return name.substr(0, name.find('_'));
}

void write_message_header(RunContext& ctx, const platform::LocalTime& now) {
  const FidoAddress& own = ctx.OwnAddress;
  const FidoAddress& remote = ctx.RemoteAddress;
  put_word(ctx, 2);  // message type
  put_word(ctx, own.node);
  put_word(ctx, remote.node);
  put_word(ctx, own.net);
  put_word(ctx, remote.net);
  put_word(ctx, 1);  // attribute: private
  put_word(ctx, 0);  // cost
  std::string date = format("%02d %s %02d  %02d:%02d:%02d", now.day % 100, month_name(now.month),
                            now.year % 100, now.hour % 100, now.minute % 100, now.second % 100);
  put_string_with_nul(ctx, date);
  put_string_with_nul(ctx, to_name(ctx.RemoteName));
  put_string_with_nul(ctx, ctx.SysopName.substr(0, kMaxPackedName));
  put_string_with_nul(ctx, "Your request");
}

void write_control_lines_and_greeting(RunContext& ctx) {
  const FidoAddress& own = ctx.OwnAddress;
  const FidoAddress& remote = ctx.RemoteAddress;
  put_text(ctx, format("\x01INTL %u:%u/%u %u:%u/%u\r\n", remote.zone, remote.net, remote.node,
                       own.zone, own.net, own.node));
  put_text(ctx, format("\x01PID: FENWA %s\r\n", ctx.Build.VersionText));
  if (remote.point != 0) put_text(ctx, format("\x01TOPT %u\r\n", remote.point));
  put_text(ctx, "\r\nHello " + greeting_name(ctx.RemoteName));
  put_text(ctx, format(",\r\n\r\nthe following is a result of your filerequest at %u:%u/%u.%u:\r\n\r\n",
                       own.zone, own.net, own.node, own.point));
}

void write_footer(RunContext& ctx, bool with_empty_line) {
  put_text(ctx, format("\r\nRegards\r\n   %s\r\n\r\n", ctx.SysopName.c_str()));
  put_text(ctx, std::string(kCreditLine) + "\r\n");
  if (with_empty_line) put_text(ctx, "\r\n");
  put_text(ctx, format("--- FENWA %s\r\n", ctx.Build.VersionText));
}

void write_packet_end(RunContext& ctx) {
  put_zero_bytes(ctx, 3);  // end of text, then the two-byte packet end
  put_byte(ctx, 0x20);
}

// The refusal is an answer of its own: the response list names the packet
// that says why, and no file.
[[noreturn]] void refuse_for_speed(RunContext& ctx) {
  put_text(ctx, "Your request was refused because your connect-speed is too slow.\r\n\r\n");
  write_log(ctx, "? Refused because of speed\n", false);
  write_footer(ctx, false);
  write_packet_end(ctx);
  start_response_file(ctx);
  end_run(ctx, "   FENWA down.\n\n");
}

// A random number for a packet name; the clock where the system offers
// no random source.
unsigned random_number() {
  try {
    static std::random_device device;
    return device();
  } catch (const std::exception&) {
    static unsigned counter = 0;
    return static_cast<unsigned>(
        std::chrono::high_resolution_clock::now().time_since_epoch().count() + ++counter * 7919);
  }
}

// Runs side by side must never share a packet: each creates one of its own
// under a random name, only where nothing is yet.
std::FILE* create_packet(RunContext& ctx) {
  for (int i = 0; i < kPacketNameTries; ++i) {
    const std::string name = reply_packet_name(random_number());
    ctx.ReplyPath = shared_file_path(ctx.BaseDir, name.c_str());
    errno = 0;
    if (std::FILE* packet = platform::create_new_file(ctx.ReplyPath)) return packet;
    if (errno != EEXIST) break;
  }
  return nullptr;
}

// A mailer that does not remove what it sent leaves the packets behind;
// a day after their run nobody sends them any more.
void remove_old_packets(const std::string& base_dir) {
  std::vector<std::string> names;
  platform::DirectorySearch search(base_dir);
  platform::DirectoryEntry entry;
  while (search.next(&entry))
    if (is_reply_packet_name(entry.Name)) names.push_back(entry.Name);
  for (const std::string& name : names)
    platform::remove_if_older_than(shared_file_path(base_dir, name.c_str()), kOldPacketSeconds);
}

}  // namespace

void put_word(RunContext& ctx, std::uint16_t value) {
  put_byte(ctx, value % 256);
  put_byte(ctx, value / 256);
}

void put_spaces(RunContext& ctx, int count) {
  for (int i = 0; i < count; ++i) put_byte(ctx, ' ');
}

void put_text(RunContext& ctx, const std::string& text) {
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), ctx.Reply) != text.size()) packet_write_failed(ctx);
}

std::string without_control_bytes(std::string_view text) {
  std::string kept;
  for (char c : text) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7F) kept.push_back(c);
  }
  return kept;
}

void start_reply(RunContext& ctx) {
  remove_old_packets(ctx.BaseDir);
  ctx.Reply = create_packet(ctx);
  if (!ctx.Reply) fatal_error(ctx, "*** FATAL ***: Could not create Reply-Packet " + ctx.ReplyPath);
  ctx.ReplyCreated = true;
  const platform::LocalTime now = platform::local_now();
  write_packet_header(ctx, now);
  write_message_header(ctx, now);
  write_control_lines_and_greeting(ctx);
  if (ctx.Minbps > ctx.Speed) refuse_for_speed(ctx);
}

void finish_reply(RunContext& ctx) {
  write_footer(ctx, true);
  write_packet_end(ctx);
}
