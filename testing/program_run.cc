/*
 * Test launch helpers that set or clear WQ, and run a program with both output streams taken back
 * from text mode.
 */
#include "program_run.h"

#include "file_util.h"

void set_base_dir(ProcessLaunch* launch, const std::string* base_dir) {
  if (base_dir)
    launch->set_env("WQ", *base_dir);
  else
    launch->unset_env("WQ");
}

ProcessResult run_text_mode(const ProcessLaunch& launch) {
  ProcessResult r = run_process(launch);
  r.out = from_text_mode(r.out);
  r.err = from_text_mode(r.err);
  return r;
}
