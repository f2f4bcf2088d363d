#include <cstdlib>

#include "index_builder.h"
#include "version.h"

int main(int argc, char** argv) {
  const ProgramAbout about{"kltidx2", kVersionText,
                           "[--check | --if-changed] [--quiet] DIRECTORY-FILE ALIAS-FILE SECURE-DIRECTORY-FILE",
                           "Builds the name index and the directory index from the lists."};
  if (answer_help_or_version(argc, argv, about)) return 0;
  std::exit(run_index_builder(argc, argv));
}
