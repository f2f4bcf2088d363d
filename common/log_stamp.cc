/*
 * Formats the current local time from platform::local_now into the two log-line stamps, with
 * three-letter English weekday and month names.
 */
#include "log_stamp.h"

#include "platform.h"
#include "text.h"

namespace {
const char* const kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
}  // namespace

// Any int maps into 0 to 11: 13 gives 1, "Feb", and -1 gives ((-1 % 12) + 12) % 12 = 11, "Dec".
const char* month_name(int month) { return kMonths[((month % 12) + 12) % 12]; }

std::string shared_log_line_head(char mark) {
  platform::LocalTime t = platform::local_now();
  return format("%c %02d %s %02d:%02d:%02d [%u] ", mark, t.day, month_name(t.month), t.hour,
                t.minute, t.second, platform::process_id());
}

std::string log_stamp() {
  platform::LocalTime t = platform::local_now();
  return format("%s %s %2d %02d:%02d:%02d %04d", kWeekdays[t.weekday % 7], month_name(t.month),
                t.day, t.hour, t.minute, t.second, t.year);
}
