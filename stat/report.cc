/*
 * Turns stored values into the report's words: a UTC day number from a time, a date from a day
 * number, a file's name from its path, and labels for why a file was not got.
 */
#include "report.h"

#include <cstdio>

#include "limit_kinds.h"
#include "request_store.h"

std::int64_t day_of(std::int64_t time) {
  // Rounds toward minus infinity. C++ division truncates, so without the correction a time one
  // second before 1970 would give day 0; with it, day -1.
  std::int64_t day = time / kSecondsPerDay;
  if (time % kSecondsPerDay < 0) --day;
  return day;
}

// The proleptic Gregorian calendar from a count of days since 1970-01-01
// (H. Hinnant's civil_from_days); the C library's gmtime is not the same
// on every system for times before 1970 or beyond 2038.
std::string day_text(std::int64_t day) {
  // Day 20000 comes out as 2024-10-04, as the output tests show.
  const std::int64_t z = day + 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t day_of_era = z - era * 146097;
  const std::int64_t year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const std::int64_t day_of_year =
      day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const std::int64_t shifted_month = (5 * day_of_year + 2) / 153;
  const std::int64_t day_of_month = day_of_year - (153 * shifted_month + 2) / 5 + 1;
  const std::int64_t month = shifted_month < 10 ? shifted_month + 3 : shifted_month - 9;
  const std::int64_t year = year_of_era + era * 400 + (month <= 2 ? 1 : 0);
  char text[80];
  std::snprintf(text, sizeof text, "%04lld-%02lld-%02lld", static_cast<long long>(year),
                static_cast<long long>(month), static_cast<long long>(day_of_month));
  return text;
}

// Results found in kNameResults, such as "not found", stay as they are. Any other reason is a
// refusal, so "quota kb" becomes "denied: kilobytes quota".
std::string missed_label(const std::string& why) {
  for (const char* const* result = kNameResults; *result; ++result)
    if (why == *result) return why;
  return "denied: " + refusal_label(why);
}

std::string file_name_of(const std::string& path) {
  // Either separator counts: "/srv/files/NODELIST.Z42" gives "NODELIST.Z42", and a path ending in
  // a separator gives empty.
  const std::size_t last = path.find_last_of("/\\");
  return last == std::string::npos ? path : path.substr(last + 1);
}

std::string refusal_label(const std::string& kind) {
  // Limit kinds are tried first, skipping kNone. An unknown word comes back unchanged, so it still
  // shows in the report.
  for (const LimitKind& limit : kLimitKinds)
    if (limit.Kind != Limit::kNone && kind == limit.StoreWord) return limit.ReportLabel;
  static const struct {
    const char* kind;
    const char* label;
  } kLabels[] = {
      {"deny", "caller denied"},        {"secured only", "secured only"},
      {"password", "password"},         {"held back", "held back by time"},
  };
  for (const auto& l : kLabels)
    if (kind == l.kind) return l.label;
  return kind;
}
