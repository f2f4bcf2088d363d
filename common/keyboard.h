// What the keyboard readers of every system share.
#ifndef FENWA_COMMON_KEYBOARD_H_
#define FENWA_COMMON_KEYBOARD_H_

#include <string>

namespace platform {

// Appends to |line| the bytes |read_byte| returns, up to the line feed,
// which is taken but not kept, nor a carriage return before it: scripts
// written on other systems end their lines in CR LF.  Reads nothing past
// the line feed, so what follows stays for the next entry.  False when the
// input ended before any byte; a last line without its line feed counts.
bool read_line_by_bytes(int (*read_byte)(), std::string* line);

}  // namespace platform

#endif  // FENWA_COMMON_KEYBOARD_H_
