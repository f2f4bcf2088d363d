/*
 * Reads fenwastat's words into a StatOptions. Each of --days, --caller, --csv and --html takes the
 * next word as its value, --names stands alone, and a later repeat replaces an earlier one.
 * Results build in a local copy, so *options changes only on success.
 */
#include "options.h"

#include "report.h"
#include "tables.h"

namespace {

bool parse_days(const std::string& text, int* days) {
  // At most six digits keeps n below 1000000, so it cannot overflow before the range check. A sign
  // fails as a non-digit.
  if (text.empty() || text.size() > 6) return false;
  int n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
  }
  if (n < 1 || n > kMostDays) return false;
  *days = n;
  return true;
}

bool is_table_name(const std::string& word) {
  for (const char* const* name = kTableNames; *name; ++name)
    if (word == *name) return true;
  return false;
}

}  // namespace

bool parse_options(const std::vector<std::string>& args, StatOptions* options,
                   std::string* problem) {
  StatOptions parsed;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& option = args[i];
    if (option == "--names") {
      parsed.names_only = true;
      continue;
    }
    if (option != "--days" && option != "--caller" && option != "--csv" && option != "--html") {
      *problem = "unknown argument \"" + option + "\"";
      return false;
    }
    if (i + 1 == args.size()) {
      *problem = option + " needs a value";
      return false;
    }
    // The next word is taken whatever it is, so in --caller --days the mask becomes "--days".
    const std::string& value = args[++i];
    if (option == "--days") {
      if (!parse_days(value, &parsed.days)) {
        *problem = "--days takes a number of days from 1 to " + std::to_string(kMostDays);
        return false;
      }
    } else if (option == "--caller") {
      parsed.caller_mask = value;
    } else if (option == "--csv") {
      if (!is_table_name(value)) {
        *problem = "--csv takes one of totals, files, missed, callers, days";
        return false;
      }
      parsed.csv_table = value;
    } else {
      if (value.empty()) {
        *problem = "--html needs a file name";
        return false;
      }
      parsed.html_file = value;
    }
  }
  // Checked after the loop, so the order of the two options does not matter.
  if (!parsed.csv_table.empty() && !parsed.html_file.empty()) {
    *problem = "--csv and --html exclude each other";
    return false;
  }
  *options = parsed;
  return true;
}
