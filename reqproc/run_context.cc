#include "run_context.h"

#include <cerrno>
#include <cstdlib>

#include "log_stamp.h"
#include "platform.h"
#include "response_file.h"

namespace {

// The log is the operator's record, not part of the answer: when it cannot
// be written, the console says so once and the run goes on without it.
void give_up_log(RunContext& ctx, const std::string& error) {
  std::printf("? Could not write the log %s: %s\n", ctx.LogPath.c_str(), error.c_str());
  ctx.Log = nullptr;
}

void close_log(RunContext& ctx) {
  if (!ctx.Log) return;
  std::FILE* log = ctx.Log;
  errno = 0;
  if (std::fclose(log) != 0) give_up_log(ctx, platform::last_error());
  ctx.Log = nullptr;
}

// Closes the packet; false, with the system's words in |error|, when what
// was written did not reach the file whole.
bool close_reply(RunContext& ctx, std::string* error) {
  if (!ctx.Reply) return true;
  std::FILE* reply = ctx.Reply;
  ctx.Reply = nullptr;
  errno = 0;
  const bool written = std::fflush(reply) == 0 && !std::ferror(reply);
  if (!written) *error = platform::last_error();
  errno = 0;
  if (std::fclose(reply) != 0 && written) {
    *error = platform::last_error();
    return false;
  }
  return written;
}

// The packet and the response list, complete: what the mailer sends.
void deliver_answer(RunContext& ctx) {
  std::fflush(stdout);
  std::string error;
  if (!close_reply(ctx, &error)) fatal_write_error(ctx, "Reply-Packet", ctx.ReplyPath, error);
  if (!put_response_file_in_place(ctx, &error))
    fatal_write_error(ctx, "RequestResponseFile", ctx.ResponseFilePath, error);
}

void report_fatal(RunContext& ctx, const std::string& message) {
  std::printf("%s\n\n", message.c_str());
  write_log(ctx, "? ", false);
  write_log(ctx, message, true);
}

}  // namespace

void write_log(RunContext& ctx, const std::string& text, bool stamp) {
  if (!ctx.Log) return;
  const std::string bytes = stamp ? log_stamp() + " " + text : text;
  errno = 0;
  if (std::fwrite(bytes.data(), 1, bytes.size(), ctx.Log) != bytes.size()) {
    const std::string error = platform::last_error();
    std::fclose(ctx.Log);
    give_up_log(ctx, error);
  }
}

void fatal_error(RunContext& ctx, const std::string& message) {
  report_fatal(ctx, message);
  std::fflush(stdout);
  std::string ignored;
  close_reply(ctx, &ignored);
  if (!put_response_file_in_place(ctx, &ignored)) leave_empty_response_file(ctx);
  close_log(ctx);
  std::exit(50);
}

void fatal_write_error(RunContext& ctx, const std::string& file_kind, const std::string& path,
                       const std::string& error) {
  report_fatal(ctx, "*** FATAL ***: Could not write " + file_kind + " " + path + ": " + error);
  std::fflush(stdout);
  if (ctx.Reply) std::fclose(ctx.Reply);
  ctx.Reply = nullptr;
  if (ctx.ReplyCreated) std::remove(ctx.ReplyPath.c_str());
  leave_empty_response_file(ctx);
  close_log(ctx);
  std::exit(50);
}

void end_without_answer(RunContext& ctx, int exit_code) {
  std::fflush(stdout);
  leave_empty_response_file(ctx);
  close_log(ctx);
  std::exit(exit_code);
}

void end_run(RunContext& ctx, const char* down_text) {
  deliver_answer(ctx);
  write_log(ctx, "--- ", false);
  write_log(ctx, down_text, true);
  close_log(ctx);
  std::exit(0);
}
