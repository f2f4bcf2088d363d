// Console key and line input on POSIX.
#include "platform.h"

namespace platform {

int read_key() { return -1; }

bool read_line(std::string*) { return false; }

void discard_pending_input() {}

}  // namespace platform
