// fenwastat's command line.
#ifndef FENWA_STAT_OPTIONS_H_
#define FENWA_STAT_OPTIONS_H_

#include <string>
#include <vector>

// Exit codes.
constexpr int kExitDone = 0;
constexpr int kExitNoStore = 1;    // no request was recorded yet: there is no store
constexpr int kExitUsage = 2;      // a bad command line, or no WQ
constexpr int kExitFailed = 3;     // the store cannot be read, or the page not written

struct StatOptions {
  int days = 0;             // 0: every day recorded
  std::string caller_mask;  // empty: every caller
  std::string csv_table;    // a word of kTableNames: that table as CSV
  std::string html_file;    // the page to write instead of the console report
  bool names_only = false;  // files by name, without the server's paths
};

// Reads |args| (the arguments behind the program's name) into |options|;
// false with the problem in |*problem|.
bool parse_options(const std::vector<std::string>& args, StatOptions* options,
                   std::string* problem);

#endif  // FENWA_STAT_OPTIONS_H_
