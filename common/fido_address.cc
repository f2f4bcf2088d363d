/*
 * Parses FidoNet addresses and address parts with two cursor helpers, take_number and take_char,
 * that advance the position only on success, and compares or chooses among the node's own
 * addresses.
 */
#include "fido_address.h"

#include <algorithm>
#include <cstdint>

namespace {

bool take_number(std::string_view text, std::size_t* pos, std::uint16_t* value) {
  std::size_t i = *pos;
  unsigned long number = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    number = number * 10 + static_cast<unsigned>(text[i] - '0');
    // This stops at the first digit that takes the value past 65535, so "65536" fails; leading
    // zeros pass, and "007" gives 7.
    if (number > 65535) return false;
    ++i;
  }
  if (i == *pos) return false;
  *value = static_cast<std::uint16_t>(number);
  *pos = i;
  return true;
}

bool take_char(std::string_view text, std::size_t* pos, char c) {
  if (*pos >= text.size() || text[*pos] != c) return false;
  ++*pos;
  return true;
}

}  // namespace

bool parse_address_part(std::string_view text, std::uint16_t* part) {
  std::size_t pos = 0;
  std::uint16_t value = 0;
  if (!take_number(text, &pos, &value) || pos != text.size()) return false;
  *part = value;
  return true;
}

bool parse_fido_address(std::string_view text, FidoAddress* address) {
  // Everything from the first '@' on is ignored unchecked; without '@', find gives npos and the
  // whole text is kept.
  const std::string_view numbers = text.substr(0, text.find('@'));
  FidoAddress a;
  std::size_t pos = 0;
  if (!take_number(numbers, &pos, &a.zone) || !take_char(numbers, &pos, ':') ||
      !take_number(numbers, &pos, &a.net) || !take_char(numbers, &pos, '/') ||
      !take_number(numbers, &pos, &a.node))
    return false;
  // The point stays 0 when absent, but a '.' must be followed by a number, so "2:241/5." fails.
  if (take_char(numbers, &pos, '.') && !take_number(numbers, &pos, &a.point)) return false;
  if (pos != numbers.size()) return false;
  *address = a;
  return true;
}

bool is_own_address(const FidoAddress& address, const FidoAddress& main,
                    const std::vector<FidoAddress>& further) {
  const auto same = [&address](const FidoAddress& own) {
    return own.zone == address.zone && own.net == address.net && own.node == address.node &&
           own.point == address.point;
  };
  return same(main) || std::any_of(further.begin(), further.end(), same);
}

// With main 2:241/5 and further {1:50/1, 1:40/9}, caller 1:40/3 gets 1:40/9 by zone and net;
// caller 1:99/1 gets 1:50/1, the first in zone 1.
FidoAddress own_address_for(const FidoAddress& caller, const FidoAddress& main,
                            const std::vector<FidoAddress>& further) {
  std::vector<FidoAddress> own{main};
  own.insert(own.end(), further.begin(), further.end());
  for (const FidoAddress& a : own)
    if (a.zone == caller.zone && a.net == caller.net) return a;
  for (const FidoAddress& a : own)
    if (a.zone == caller.zone) return a;
  return main;
}
