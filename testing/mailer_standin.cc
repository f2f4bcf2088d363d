/*
 * Plays the mailer for end-to-end tests. It writes the request list and session record into the
 * working directory, runs the processor with its arguments and WQ, then gathers the answer files
 * and what the program printed.
 */
#include "mailer_standin.h"

#include "file_util.h"
#include "platform.h"
#include "process.h"
#include "session_record.h"

ProcessorRun run_request(const std::string& bin_dir, const std::string& base_dir,
                         const std::string& work_dir, const Request& request) {
  const CallFiles files(work_dir);
  write_file(files.request_list, request.request_list);
  if (request.write_session_info) {
    const FidoAddress caller{request.zone, request.net, request.node, request.point};
    write_file(files.session_record, request.session_info.empty()
                                         ? encode_session_record(request.sysop_name, caller)
                                         : request.session_info);
  }
  ProcessLaunch launch;
  launch.program = bin_dir + platform::kPathSeparator + request.program;
  launch.args = request.extra_args.empty()
                  ? processor_arguments(files, request.speed, request.kind)
                  : request.extra_args;
  launch.working_directory = work_dir;
  switch (request.wq) {
    case WqSetting::kBaseDir: launch.set_env("WQ", base_dir); break;
    case WqSetting::kUnset: launch.unset_env("WQ"); break;
    case WqSetting::kEmpty: launch.set_env("WQ", ""); break;
  }
  // These are set after WQ, so an entry named WQ overrides the wq choice.
  for (const auto& variable : request.env) launch.set_env(variable.first, variable.second);
  const ProcessResult ran = run_process(launch);

  ProcessorRun run;
  // Fills the ProcessorAnswer part of run from what the processor left, found through the call
  // files and base_dir.
  static_cast<ProcessorAnswer&>(run) = read_answer(files, base_dir);
  run.exit_code = ran.status();
  run.console = from_text_mode(ran.out);
  run.log = from_text_mode(run.log);
  // Standard error is kept as printed, without from_text_mode.
  run.errors = ran.err;
  return run;
}
