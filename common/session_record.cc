/*
 * Writes and reads the session record at fixed offsets: a one-byte name length at 81, the name
 * from 82, and the zone, net, node and point as two-byte words from 316. encode_session_record
 * fills a zeroed block of kSessionRecordSize bytes, and decode_session_record reads a block of any
 * length, bytes past its end counting as 0, so a record one makes reads back through the other.
 */
#include "session_record.h"

#include <algorithm>

namespace {

constexpr std::size_t kNameLengthOffset = 81;
constexpr std::size_t kNameOffset = 82;
constexpr std::size_t kAddressOffset = 316;

// Low byte first: 5020 is stored as 5020 % 256 = 156, then 5020 / 256 = 19.
void put_word(std::string* record, std::size_t offset, std::uint16_t value) {
  (*record)[offset] = static_cast<char>(value % 256);
  (*record)[offset + 1] = static_cast<char>(value / 256);
}

std::uint16_t word_at(const std::string& bytes, std::size_t offset) {
  // Bytes past the end read as 0, so a cut record yields partial or zero words rather than a read
  // out of range.
  auto byte = [&](std::size_t i) -> unsigned {
    return i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0;
  };
  return static_cast<std::uint16_t>(byte(offset) + 256 * byte(offset + 1));
}

}  // namespace

std::string encode_session_record(const std::string& name, const FidoAddress& address) {
  std::string record(kSessionRecordSize, '\0');
  // Cut to the field, so the name never reaches past offset 82 + 80 and its length fits the one
  // length byte.
  const std::string field = name.substr(0, kSessionNameCapacity);
  record[kNameLengthOffset] = static_cast<char>(field.size());
  record.replace(kNameOffset, field.size(), field);
  put_word(&record, kAddressOffset, address.zone);
  put_word(&record, kAddressOffset + 2, address.net);
  put_word(&record, kAddressOffset + 4, address.node);
  put_word(&record, kAddressOffset + 6, address.point);
  return record;
}

SessionInfo decode_session_record(const std::string& bytes) {
  SessionInfo info;
  std::size_t length =
      kNameLengthOffset < bytes.size() ? static_cast<unsigned char>(bytes[kNameLengthOffset]) : 0;
  length = std::min(length, kSessionNameCapacity);
  // Only when the name field has a byte; the length is cut to the bytes present, so a length of 50
  // in an 85-byte record yields 3 bytes.
  if (bytes.size() > kNameOffset)
    info.RemoteName = bytes.substr(kNameOffset, std::min(length, bytes.size() - kNameOffset));
  // A NUL within the counted length ends the name.
  std::size_t nul = info.RemoteName.find('\0');
  if (nul != std::string::npos) info.RemoteName.resize(nul);
  info.RemoteAddress.zone = word_at(bytes, kAddressOffset);
  info.RemoteAddress.net = word_at(bytes, kAddressOffset + 2);
  info.RemoteAddress.node = word_at(bytes, kAddressOffset + 4);
  info.RemoteAddress.point = word_at(bytes, kAddressOffset + 6);
  return info;
}
