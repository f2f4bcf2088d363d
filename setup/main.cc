// The configuration editor kltset2: the menu, or with --show or --set as
// its first argument the fields of FENWA.CNF by name.  Other arguments are
// ignored, but for a sole --help or --version.
#include <cstdio>
#include <string>
#include <vector>

#include "base_dir.h"
#include "commands.h"
#include "editor.h"
#include "version.h"

int main(int argc, char** argv) {
  const ProgramAbout about{"kltset2", kVersionText, "[--show | --set NAME=VALUE...]",
                           "Edits the configuration file FENWA.CNF through a menu, or shows or "
                           "sets its fields by name."};
  std::string base_problem;
  if (!take_base_option(&argc, argv, &base_problem)) {
    std::fprintf(stderr, "kltset2: %s\n", base_problem.c_str());
    return 2;
  }
  if (answer_help_or_version(argc, argv, about)) return 0;
  if (is_field_command(argc, argv))
    return run_field_command(std::vector<std::string>(argv + 1, argv + argc));
  return run_config_editor();
}
