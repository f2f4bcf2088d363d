/*
 * Strips the base-directory option, answers help or version, and otherwise runs the bridge on the
 * remaining arguments.
 */
#include <cstdio>
#include <string>

#include "base_dir.h"
#include "bridge.h"
#include "version.h"

int main(int argc, char** argv) {
  const ProgramAbout about{"fenwasrif", kVersionText, "[--binkd-config BINKD-CONFIG] SRIF-FILE",
                           "Answers a file request of an SRIF mailer such as binkd through "
                           "fenwaos2."};
  std::string base_problem;
  // A bad base option ends the run with status 2 before help or version is looked at.
  if (!take_base_option(&argc, argv, &base_problem)) {
    std::fprintf(stderr, "fenwasrif: %s\n", base_problem.c_str());
    return 2;
  }
  if (answer_help_or_version(argc, argv, about)) return 0;
  return run_bridge(argc, argv);
}
