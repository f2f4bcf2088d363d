// kltset2 without the menu: "--show" prints FENWA.CNF field by field and
// "--set NAME=VALUE ..." changes fields, for scripts and packages.
#ifndef FENWA_SETUP_COMMANDS_H_
#define FENWA_SETUP_COMMANDS_H_

#include <string>
#include <vector>

// Whether the command line asks for one of them: its first argument is
// "--show" or "--set".  Any other command line runs the menu.
bool is_field_command(int argc, char** argv);

// Runs the command of such a command line; returns the exit code: 0 when
// done, kExitFatal (50) for a bad command line, a bad name or value, no
// usable WQ, or a file that cannot be written.
int run_field_command(const std::vector<std::string>& args);

#endif  // FENWA_SETUP_COMMANDS_H_
