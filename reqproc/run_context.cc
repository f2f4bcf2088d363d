#include "run_context.h"

#include <cstdlib>

#include "log_stamp.h"

void write_log(RunContext& ctx, const std::string& text, bool stamp) {
  if (!ctx.Log) return;
  if (stamp) {
    std::string s = log_stamp() + " ";
    std::fwrite(s.data(), 1, s.size(), ctx.Log);
  }
  std::fwrite(text.data(), 1, text.size(), ctx.Log);
}

void close_all_files(RunContext& ctx) {
  std::fflush(stdout);
  for (std::FILE** f : {&ctx.Reply, &ctx.ResponseFile, &ctx.Log}) {
    if (*f) std::fclose(*f);
    *f = nullptr;
  }
}

void fatal_error(RunContext& ctx, const std::string& message) {
  std::printf("%s\n\n", message.c_str());
  write_log(ctx, "? ", false);
  write_log(ctx, message, true);
  close_all_files(ctx);
  std::exit(50);
}

void end_run(RunContext& ctx) {
  write_log(ctx, "--- ", false);
  write_log(ctx, "   FENWA down.\n", true);
  close_all_files(ctx);
  std::exit(0);
}
