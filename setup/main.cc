// The configuration editor kltset2.  It takes no arguments; any given are
// ignored, but for a sole --help or --version.
#include "editor.h"
#include "version.h"

int main(int argc, char** argv) {
  const ProgramAbout about{"kltset2", kVersionText, "",
                           "Edits the configuration file FENWA.CNF through a menu."};
  if (answer_help_or_version(argc, argv, about)) return 0;
  return run_config_editor();
}
