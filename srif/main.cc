#include "bridge.h"
#include "version.h"

int main(int argc, char** argv) {
  const ProgramAbout about{"fenwasrif", kVersionText, "[--binkd-config BINKD-CONFIG] SRIF-FILE",
                           "Answers a file request of an SRIF mailer such as binkd through "
                           "fenwaos2."};
  if (answer_help_or_version(argc, argv, about)) return 0;
  return run_bridge(argc, argv);
}
