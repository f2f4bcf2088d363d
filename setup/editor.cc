/*
 * Runs the interactive editor for FENWA.CNF. run_config_editor finds the path through WQ and loads
 * the record, converting or creating it as needed. It then loops: redraw the menu, read one key,
 * capitalise and echo it, save on '0', edit the field of a listed key, and redraw for any other
 * key. The kMenu table drives both the screen and the editing through accessor function pointers.
 * A bad number or text entry leaves the field as it was.
 */
#include "editor.h"

#include <cstdio>
#include <cstring>

#include "base_dir.h"
#include "keyboard.h"
#include "platform.h"
#include "text.h"
#include "version.h"

namespace {

// Keeps the conversion message in view for a second, because the next screen starts with eleven
// line ends.
constexpr unsigned kConversionPauseMs = 1000;
// Every value of the menu starts in the column after the label.
constexpr std::size_t kLabelWidth = 45;
// The largest 32-bit unsigned value. Number entries stop growing here, so 4294967296 or more
// counts as 4294967295, which gives 65535 modulo 65536.
constexpr std::uint64_t kLargestNumber = 4294967295u;

// One menu line: the key, its label, the field it edits and whether a blank
// line closes its group.  A field is a number or a text, never both.
struct MenuField {
  char key;
  const char* label;
  std::uint16_t* (*number)(ConfigRecord&);
  std::string* (*text)(ConfigRecord&);
  std::size_t text_capacity;
  bool ends_group;
};

// The screen order. Keys are capitals, and run_config_editor capitalises the key typed, so 'a' to
// 'd' choose too. A blank line follows entries 5, 9, C and D. text_capacity counts the NUL byte.
const MenuField kMenu[] = {
    {'1', "1) Name:", nullptr, [](ConfigRecord& r) { return &r.SysopName; }, kSysopNameCapacity,
     false},
    {'2', "2) Zone:", [](ConfigRecord& r) { return &r.OwnAddress.zone; }, nullptr, 0, false},
    {'3', "3) Net:", [](ConfigRecord& r) { return &r.OwnAddress.net; }, nullptr, 0, false},
    {'4', "4) Node:", [](ConfigRecord& r) { return &r.OwnAddress.node; }, nullptr, 0, false},
    {'5', "5) Point:", [](ConfigRecord& r) { return &r.OwnAddress.point; }, nullptr, 0, true},
    {'6', "6) Max. kB to request:", [](ConfigRecord& r) { return &r.Maxkb; }, nullptr, 0, false},
    {'7', "7) Minimum bps to allow requests:", [](ConfigRecord& r) { return &r.Minbps; },
     nullptr, 0, false},
    {'8', "8) Maximum # of files to request:", [](ConfigRecord& r) { return &r.Maxfiles; },
     nullptr, 0, false},
    {'9', "9) Maximum minutes for request:", [](ConfigRecord& r) { return &r.Maxtime; }, nullptr,
     0, true},
    {'A', "A) Max. kB to request (secure):", [](ConfigRecord& r) { return &r.SecureMaxkb; },
     nullptr, 0, false},
    {'B', "B) Maximum # of files to request (secure):",
     [](ConfigRecord& r) { return &r.SecureMaxfiles; }, nullptr, 0, false},
    {'C', "C) Maximum minutes for request (secure):",
     [](ConfigRecord& r) { return &r.SecureMaxtime; }, nullptr, 0, true},
    {'D', "D) Name of Logfile:", nullptr, [](ConfigRecord& r) { return &r.Logfile; },
     kLogfileCapacity, true},
};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Returns null for '0' and for any unlisted key; the caller then only redraws.
const MenuField* find_field(int key) {
  for (const MenuField& field : kMenu)
    if (field.key == key) return &field;
  return nullptr;
}

// |shown| is a copy: the field accessors serve editing as well.
std::string menu_line(const MenuField& field, ConfigRecord& shown) {
  std::string line = field.label;
  // Pads the label with blanks so that its value starts at index 45. A label longer than 45 would
  // be cut.
  line.resize(kLabelWidth, ' ');
  // A file from elsewhere may hold control characters: shown, never obeyed.
  line += field.number ? std::to_string(*field.number(shown)) : printable(*field.text(shown));
  line += field.ends_group ? "\n\n" : "\n";
  return line;
}

int stop(const std::string& message) {
  std::fwrite(message.data(), 1, message.size(), stdout);
  std::fflush(stdout);
  return kExitFatal;
}

ConfigRecord load_configuration(const std::string& path) {
  ConfigRecord record;
  switch (read_config(path, true, &record)) {
    case ConfigReadResult::kRevision9:
      return record;
    case ConfigReadResult::kRevision8:
      std::printf("Converting from Version 8-Config\n");
      std::fflush(stdout);
      platform::sleep_ms(kConversionPauseMs);
      return record;
    default:
      std::printf(".CNF not found or wrong revision, creating new entries\n");
      return new_configuration();
  }
}

// The echo shows the key as typed; a control code is spelled the way a
// terminal spells it, so that the escape that starts a cursor key does not
// swallow the next character printed.
void echo_key(int key) {
  // Codes below 0x20 other than line feed, carriage return and tab, and also DEL, are shown in
  // caret form by XOR with 0x40. For example, escape 0x1B is shown as "^[" and 0x7F as "^?".
  if ((key < 0x20 && key != '\n' && key != '\r' && key != '\t') || key == 0x7F)
    std::printf("^%c\n", key ^ 0x40);
  else
    std::printf("%c\n", key);
}

void edit_field(const MenuField& field, ConfigRecord& record) {
  std::printf("\nEnter the value: ");
  platform::discard_pending_input();
  std::fflush(stdout);
  std::string line;
  // At the end of input the field stays; the menu then ends the run.
  if (!platform::read_line(&line)) return;
  // Cuts to kMaxEntryLength (79) before parsing. A text field then cuts again to its own capacity.
  if (line.size() > kMaxEntryLength) line.resize(kMaxEntryLength);
  // A number that fails to parse and an empty text both leave the field without a message. Only a
  // control character is reported.
  if (field.number)
    parse_number_entry(line, field.number(record));
  else if (take_text_entry(line, field.text_capacity, field.text(record)) ==
           TextEntry::kControlCharacter)
    std::printf("A control character is not taken - the field is left as it was\n");
}

int save(const std::string& path, const ConfigRecord& record) {
  switch (write_config(path, record)) {
    case ConfigWriteResult::kWritten:
      return kExitSaved;
    case ConfigWriteResult::kCannotCreate:
      return stop("*** FATAL ****: Could not open CNF-File\n\n");
    case ConfigWriteResult::kWriteFailed:
      break;
  }
  return stop("*** FATAL ****: Could not write CNF-File\n\n");
}

}  // namespace

std::string menu_screen(const ConfigRecord& record) {
  // Eleven line ends push earlier output up before the banner.
  std::string screen(11, '\n');
  screen += std::string("KLTSETUP V") + kVersionText + " " + kCreditLine + "\n";
  screen += std::string(kLabelWidth, '=') + "\n\n";
  // A copy, because the accessors take a non-const record.
  ConfigRecord shown = record;
  for (const MenuField& field : kMenu) screen += menu_line(field, shown);
  screen += "0) Save changes and exit\n\n";
  screen += "Enter your choice: ";
  return screen;
}

bool parse_number_entry(const std::string& line, std::uint16_t* value) {
  // The first character must be a digit, so a blank, a '+' or a '-' in front means no value.
  if (line.empty() || !is_digit(line[0])) return false;
  std::uint64_t number = 0;
  // Stops at the first non-digit, so "12 34" gives 12. Clamping after each step means the value is
  // at most 4294967295 before the next multiply, which fits 64 bits.
  for (std::size_t i = 0; i < line.size() && is_digit(line[i]); ++i) {
    number = number * 10 + static_cast<unsigned>(line[i] - '0');
    if (number > kLargestNumber) number = kLargestNumber;
  }
  *value = static_cast<std::uint16_t>(number % 65536);
  return true;
}

TextEntry take_text_entry(const std::string& line, std::size_t capacity, std::string* text) {
  // Keeps the text before the first NUL. Without a NUL, find returns npos and substr keeps the
  // whole line.
  std::string taken = line.substr(0, line.find('\0'));
  // Leaves one byte for the NUL: capacity 35 keeps 34 characters. The cut comes before the control
  // check, so a control character beyond the cut does not count.
  if (taken.size() > capacity - 1) taken.resize(capacity - 1);
  if (taken.empty()) return TextEntry::kEmpty;
  if (has_control_character(taken)) return TextEntry::kControlCharacter;
  *text = taken;
  return TextEntry::kTaken;
}

int run_config_editor() {
  std::printf("KLTSETUP V%s/alpha - %s\n\n\n", kVersionText, kCreditLine);
  std::string base_dir;
  if (!lookup_base_dir(&base_dir))
    return stop("Sorry, Environment-String \"WQ\" not detected - read the docs first.\n\n");
  std::printf("Looking for CFG-file and parsing it..\n");
  const std::string path = shared_file_path(base_dir, kConfigFileName);
  if (path.size() > kMaxSharedPath) {
    const std::size_t longest = kMaxSharedPath - 1 - std::strlen(kConfigFileName);
    return stop("*** FATAL ****: Environment-String \"WQ\" too long - at most " +
                std::to_string(longest) + " characters\n\n");
  }
  ConfigRecord record = load_configuration(path);
  for (;;) {
    const std::string screen = menu_screen(record);
    std::fwrite(screen.data(), 1, screen.size(), stdout);
    std::fflush(stdout);
    const int key = platform::read_key();
    // A negative key means end of input. The run ends without writing, with kExitFatal.
    if (key < 0) return stop("\n*** FATAL ****: End of input - CNF-File left as it was\n\n");
    // Goes through unsigned char, so a byte above 127 gives a positive code rather than a negative
    // one.
    const int choice = static_cast<unsigned char>(to_capital(static_cast<char>(key)));
    echo_key(choice);
    if (choice == '0') return save(path, record);
    if (const MenuField* field = find_field(choice)) edit_field(*field, record);
  }
}
