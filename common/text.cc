/*
 * Implements the shared text helpers: capitals only for a to z, printf into a std::string, the
 * control-byte test and the escaping that goes with it, and splitting at blanks and TABs.
 */
#include "text.h"

#include <cstdarg>
#include <cstdio>

std::string to_capitals(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = to_capital(c);
  return out;
}

std::string format(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  va_list copy;
  va_copy(copy, args);
  // The first pass only measures the result. It uses a copy because a va_list is used up once it
  // has been read.
  int length = std::vsnprintf(nullptr, 0, fmt, copy);
  va_end(copy);
  // A negative length, which marks a formatting error, gives an empty string.
  std::string out(length > 0 ? length : 0, '\0');
  // The size plus one leaves room for the NUL that vsnprintf writes, which the string already
  // keeps past its end.
  if (length > 0) std::vsnprintf(&out[0], out.size() + 1, fmt, args);
  va_end(args);
  return out;
}

bool has_control_character(std::string_view text) {
  for (char c : text) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) return true;
  }
  return false;
}

std::vector<std::string_view> words_of(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && is_blank(text[i])) ++i;
    const std::size_t start = i;
    while (i < text.size() && !is_blank(text[i])) ++i;
    // Blanks at the start or end of the text leave no empty word behind.
    if (i > start) words.push_back(text.substr(start, i - start));
  }
  return words;
}

std::string printable(std::string_view text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7F) {
      out += c;
    } else {
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    }
  }
  return out;
}
