// Console input for the configuration editor: keys and entry lines.  Each
// operating system has its own keyboard-*.cc behind this header;
// keyboard.cc holds what they share.
#ifndef FENWA_COMMON_KEYBOARD_H_
#define FENWA_COMMON_KEYBOARD_H_

#include <string>

namespace platform {

// One key without echo and without Enter; -1 at the end of input.
int read_key();
// One entry line without its line end; false at the end of input.
bool read_line(std::string* line);
// Drops input that is waiting from an earlier entry.
void discard_pending_input();

// Appends to |line| the bytes |read_byte| returns, up to the line feed,
// which is taken but not kept, nor a carriage return before it: scripts
// written on other systems end their lines in CR LF.  Reads nothing past
// the line feed, so what follows stays for the next entry.  False when the
// input ended before any byte; a last line without its line feed counts.
bool read_line_by_bytes(int (*read_byte)(), std::string* line);

}  // namespace platform

#endif  // FENWA_COMMON_KEYBOARD_H_
