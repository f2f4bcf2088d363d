// Small text helpers that every program shares: capital letters as the
// system compares names, printf into a string, and caller text made safe
// for a log line or a terminal.
#ifndef FENWA_COMMON_TEXT_H_
#define FENWA_COMMON_TEXT_H_

#include <string>
#include <string_view>
#include <vector>

// Turns the letters a to z into capitals and leaves every other byte:
// names are compared this way, and bytes 0x80 to 0xFF of code-page names
// must never change.
inline char to_capital(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
std::string to_capitals(std::string_view text);

// Formats like printf into a std::string.
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// |text| with every byte below 0x20 and the byte 0x7F written as \xNN, so
// that text from outside can neither end a log line nor steer a terminal.
// Bytes 0x80 to 0xFF stay: FidoNet names use code pages there.
std::string printable(std::string_view text);

// Whether |text| holds a byte below 0x20 or the byte 0x7F, the bytes that
// printable() spells out.
bool has_control_character(std::string_view text);

// A blank or a TAB: what separates the words of a setting or a list line.
inline bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The words of |text|, split at runs of blanks and TABs; views into |text|.
std::vector<std::string_view> words_of(std::string_view text);

#endif  // FENWA_COMMON_TEXT_H_
