/*
 * Reads an entry line a byte at a time from a caller's byte source, stopping right after its line
 * feed.
 */
#include "keyboard.h"

namespace platform {

bool read_line_by_bytes(int (*read_byte)(), std::string* line) {
  bool got_any = false;
  for (int c; (c = read_byte()) != -1;) {
    got_any = true;
    if (c == '\n') {
      if (!line->empty() && line->back() == '\r') line->pop_back();
      return true;
    }
    line->push_back(static_cast<char>(c));
  }
  return got_any;
}

}  // namespace platform
