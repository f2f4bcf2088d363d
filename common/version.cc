/*
 * Defines the version and credit texts all programs share, and answers a lone --help or --version
 * argument on standard output. The caller ends the program when true comes back.
 */
#include "version.h"

#include <cstdio>
#include <cstring>

const char kVersionText[] = "0.995OS2";
const char kCreditLine[] = "FENWA file-request tools - free software for FidoNet nodes";

bool answer_help_or_version(int argc, char** argv, const ProgramAbout& about) {
  // Only a sole argument counts. Any other count, or any other sole argument, is left to the
  // program's own parser.
  if (argc != 2) return false;
  if (std::strcmp(argv[1], "--version") == 0) {
    std::printf("%s %s\n", about.Name, about.Version);
  } else if (std::strcmp(argv[1], "--help") == 0) {
    // An empty Arguments drops the blank, so the line reads "usage: NAME" with no trailing space.
    std::printf("usage: %s%s%s\n"
                "       %s --help | --version\n"
                "%s\n"
                "The environment variable WQ, or --base DIR before the other arguments,\n"
                "names the base directory.\n"
                "See %s(1).\n",
                about.Name, *about.Arguments ? " " : "", about.Arguments, about.Name,
                about.Purpose, about.Name);
  } else {
    return false;
  }
  // Flushed before true returns, so the text is written before the program exits.
  std::fflush(stdout);
  return true;
}
