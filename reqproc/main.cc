// Entry point of both builds of the request processor; the build system
// sets FENWA_PROGRAM_NAME, FENWA_VERSION_TEXT and FENWA_BUSY_WAIT.
#include <cstdio>
#include <string>

#include "base_dir.h"
#include "startup.h"
#include "version.h"

int main(int argc, char** argv) {
  const ProgramAbout about{FENWA_PROGRAM_NAME, FENWA_VERSION_TEXT,
                           "SPEED KIND RESPONSE-LIST UNUSED REQUEST-LIST SESSION-INFO",
                           "Answers one file request; the mailer starts it for each."};
  std::string base_problem;
  if (!take_base_option(&argc, argv, &base_problem)) {
    std::fprintf(stderr, "%s: %s\n", FENWA_PROGRAM_NAME, base_problem.c_str());
    return 2;
  }
  if (answer_help_or_version(argc, argv, about)) return 0;
  const BuildFlavor build{FENWA_VERSION_TEXT, FENWA_BUSY_WAIT != 0};
  return run_request_processor(argc, argv, build);
}
