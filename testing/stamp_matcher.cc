#include "stamp_matcher.h"

#include <cstddef>

namespace {

// The shape of a stamp, one character class a byte: 'A' a capital, 'a' a
// small letter, '9' a digit, '_' a blank or a digit (the day of the month),
// anything else itself.
constexpr char kShape[] = "Aaa Aaa _9 99:99:99 9999";
constexpr std::size_t kLength = sizeof kShape - 1;

bool fits(char c, char shape) {
  switch (shape) {
    case 'A': return c >= 'A' && c <= 'Z';
    case 'a': return c >= 'a' && c <= 'z';
    case '9': return c >= '0' && c <= '9';
    case '_': return c == ' ' || (c >= '0' && c <= '9');
    default: return c == shape;
  }
}

bool stamp_at(const std::string& text, std::size_t at) {
  if (text.size() - at < kLength) return false;
  for (std::size_t i = 0; i < kLength; ++i)
    if (!fits(text[at + i], kShape[i])) return false;
  return true;
}

}  // namespace

std::string unstamp(const std::string& log) {
  std::string result;
  result.reserve(log.size());
  for (std::size_t at = 0; at < log.size();) {
    if (stamp_at(log, at)) {
      result += "<stamp>";
      at += kLength;
    } else {
      result += log[at++];
    }
  }
  return result;
}
