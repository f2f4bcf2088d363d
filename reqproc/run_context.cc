#include "run_context.h"

#include <cstdarg>
#include <cstdlib>

#include "platform.h"

namespace {
const char* const kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
}  // namespace

std::string format(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  va_list copy;
  va_copy(copy, args);
  int length = std::vsnprintf(nullptr, 0, fmt, copy);
  va_end(copy);
  std::string out(length > 0 ? length : 0, '\0');
  if (length > 0) std::vsnprintf(&out[0], out.size() + 1, fmt, args);
  va_end(args);
  return out;
}

const char* month_name(int month) { return kMonths[((month % 12) + 12) % 12]; }

std::string log_stamp() {
  platform::LocalTime t = platform::local_now();
  return format("%s %s %2d %02d:%02d:%02d %04d", kWeekdays[t.weekday % 7], month_name(t.month),
                t.day, t.hour, t.minute, t.second, t.year);
}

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
