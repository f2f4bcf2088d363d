// Start-up of the request processor: arguments, WQ, the caller's session
// information, the configuration, the log and the limits of the session.
#ifndef FENWA_REQPROC_STARTUP_H_
#define FENWA_REQPROC_STARTUP_H_

#include <cstdint>

#include "session.h"

// Runs the request processor; gives the exit code.
int run_request_processor(int argc, char** argv, const BuildFlavor& build);

// Argument 1: leading blanks and a sign are accepted, no digits give 0, and
// the value is reduced modulo 65536.
std::uint16_t parse_speed(const char* text);

#endif  // FENWA_REQPROC_STARTUP_H_
