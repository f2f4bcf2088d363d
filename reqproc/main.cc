// Entry point of both builds of the request processor; the build system
// sets FENWA_VERSION_TEXT and FENWA_BUSY_WAIT.
#include "startup.h"

int main(int argc, char** argv) {
  const BuildFlavor build{FENWA_VERSION_TEXT, FENWA_BUSY_WAIT != 0};
  run_request_processor(argc, argv, build);
}
