/*
 * Writes the response list through ctx.ResponseFile, a replacing file that reaches its path only
 * on commit. start_response_file opens it with the reply line, list_for_sending adds one line per
 * file, and the run ends in put_response_file_in_place or leave_empty_response_file; a failed
 * write ends the run through fatal_write_error.
 */
#include "response_file.h"

#include <cstdio>

namespace {

void write_line(RunContext& ctx, const std::string& line) {
  ctx.ResponseFile.write(line);
  if (!ctx.ResponseFile.ok())
    fatal_write_error(ctx, "RequestResponseFile", ctx.ResponseFilePath, ctx.ResponseFile.error());
}

// Before the arguments are checked there is no list to leave.
bool put_empty_list_in_place(RunContext& ctx, std::string* error) {
  if (ctx.ResponseFilePath.empty()) return true;
  platform::ReplacingFile empty;
  if (empty.create(ctx.ResponseFilePath) && empty.commit()) return true;
  *error = empty.error();
  return false;
}

}  // namespace

void start_response_file(RunContext& ctx) {
  if (!ctx.ResponseFile.create(ctx.ResponseFilePath)) {
    write_log(ctx, "? ERROR opening RR-File\n\n", false);
    fatal_error(ctx, "*** FATAL ***: Could not open RequestResponseFile");
  }
  ctx.ResponseFileStarted = true;
  write_line(ctx, "-" + ctx.ReplyPath + "\r\n");
}

void list_for_sending(RunContext& ctx, const std::string& path) {
  write_line(ctx, "+" + path + "\r\n");
}

bool put_response_file_in_place(RunContext& ctx, std::string* error) {
  if (!ctx.ResponseFileStarted) return put_empty_list_in_place(ctx, error);
  // Cleared before the commit, so any later call leaves an empty list instead of committing again.
  ctx.ResponseFileStarted = false;
  if (ctx.ResponseFile.commit()) return true;
  *error = ctx.ResponseFile.error();
  return false;
}

void leave_empty_response_file(RunContext& ctx) {
  ctx.ResponseFile.abandon();
  ctx.ResponseFileStarted = false;
  std::string ignored;
  if (!put_empty_list_in_place(ctx, &ignored)) std::remove(ctx.ResponseFilePath.c_str());
}
