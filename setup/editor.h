// The configuration editor: finds FENWA.CNF through WQ, loads, converts or
// starts it, lets the operator change one field per menu choice and writes
// the whole file on the choice that saves.
#ifndef FENWA_SETUP_EDITOR_H_
#define FENWA_SETUP_EDITOR_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "config.h"

// Longest entry that one input line gives; the rest of the line is dropped.
constexpr std::size_t kMaxEntryLength = 79;

// Exit codes.
constexpr int kExitSaved = 0;
constexpr int kExitFatal = 50;

// The menu screen for |record|, from the line ends that push older output
// up to the prompt "Enter your choice: ".
std::string menu_screen(const ConfigRecord& record);

// The number that a number entry gives: the digits at the very start of
// |line|, modulo 65536, with a number beyond 32 bits counting as 4294967295.
// False when |line| does not begin with a digit: the field keeps its value.
bool parse_number_entry(const std::string& line, std::uint16_t* value);

// The text that a text entry gives for a field of |capacity| bytes (its NUL
// included): |line| up to a NUL byte, cut to what the field holds.  When
// nothing is left, or what is left holds a control character (a line feed
// would end the name's line wherever it is shown, an escape steers the
// terminal), the field keeps its value.
enum class TextEntry { kTaken, kEmpty, kControlCharacter };
TextEntry take_text_entry(const std::string& line, std::size_t capacity, std::string* text);

// The whole program; returns its exit code.
int run_config_editor();

#endif  // FENWA_SETUP_EDITOR_H_
