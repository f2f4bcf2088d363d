// Starting a program under test as a user would: with or without a base
// directory, and with what it printed read back from text mode.
#ifndef FENWA_TESTING_PROGRAM_RUN_H_
#define FENWA_TESTING_PROGRAM_RUN_H_

#include <string>

#include "process.h"

// WQ set to |*base_dir|; nullptr leaves it unset, as on a machine where
// no one named a base directory.
void set_base_dir(ProcessLaunch* launch, const std::string* base_dir);

// Runs |launch|; its standard output and error come back with the system's
// line ends taken back to "\n" (from_text_mode), so that one expectation
// serves every system.
ProcessResult run_text_mode(const ProcessLaunch& launch);

#endif  // FENWA_TESTING_PROGRAM_RUN_H_
