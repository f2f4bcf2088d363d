/*
 * Builds the fixed-size session record for the request processor. The record is a zero-filled
 * block holding a length-prefixed sysop name and the caller's four address numbers as 16-bit
 * words.
 */
#include "session_record.h"

namespace {

constexpr std::size_t kNameLengthOffset = 81;
constexpr std::size_t kNameOffset = 82;
constexpr std::size_t kAddressOffset = 316;

// Writes |value| low byte first, so zone 2 becomes the bytes 2, 0. The four address words fill the
// last eight bytes, from 316 to 323.
void put_word(std::string* record, std::size_t offset, std::uint16_t value) {
  (*record)[offset] = static_cast<char>(value % 256);
  (*record)[offset + 1] = static_cast<char>(value / 256);
}

}  // namespace

std::string encode_session_record(const std::string& sysop, const FidoAddress& address) {
  std::string record(kSessionRecordSize, '\0');
  std::string name = sysop.substr(0, kSessionNameCapacity);
  for (char& c : name)
    if (c == ' ') c = '_';
  record[kNameLengthOffset] = static_cast<char>(name.size());
  record.replace(kNameOffset, name.size(), name);
  put_word(&record, kAddressOffset, address.zone);
  put_word(&record, kAddressOffset + 2, address.net);
  put_word(&record, kAddressOffset + 4, address.node);
  put_word(&record, kAddressOffset + 6, address.point);
  return record;
}
