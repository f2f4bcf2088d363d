/*
 * Entry point of kltidx2: takes the base option out of the arguments, answers help or version, and
 * otherwise exits with the index builder's status; a bad base option gives exit status 2.
 */
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base_dir.h"
#include "index_builder.h"
#include "version.h"

int main(int argc, char** argv) {
  const ProgramAbout about{"kltidx2", kVersionText,
                           "[--check | --if-changed] [--quiet] DIRECTORY-FILE ALIAS-FILE SECURE-DIRECTORY-FILE",
                           "Builds the name index and the directory index from the lists."};
  std::string base_problem;
  if (!take_base_option(&argc, argv, &base_problem)) {
    std::fprintf(stderr, "kltidx2: %s\n", base_problem.c_str());
    return 2;
  }
  if (answer_help_or_version(argc, argv, about)) return 0;
  std::exit(run_index_builder(argc, argv));
}
