// What fenwastat reports: the requests of a span of days, of all callers
// or of those one mask takes, read from the request store in one read
// transaction, so that every table tells of the same requests.
#ifndef FENWA_STAT_REPORT_H_
#define FENWA_STAT_REPORT_H_

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Days are counted in UTC, as the store keeps its times: day N starts at
// N * 86400 seconds after 1970-01-01 00:00 UTC.
constexpr std::int64_t kSecondsPerDay = std::int64_t{24} * 60 * 60;
std::int64_t day_of(std::int64_t time);
// "2026-12-17"
std::string day_text(std::int64_t day);

// The longest span a report covers: longer ones are typing errors, or a
// clock that was wrong when a request was recorded.
constexpr int kMostDays = 100000;

// How many rows the tables of files and callers hold at most.
constexpr int kTopRows = 20;

struct ReportQuery {
  std::int64_t now = 0;  // seconds; "today" is its day
  int days = 0;          // today and the days before it; 0: every day recorded
  // Takes a request when it takes one of the caller's addresses
  // ("zone:net/node.point"); empty: every request.
  std::function<bool(const std::string& address)> caller;
  // The files by name, without the server's paths: a page or table to hand
  // to others tells nothing of the node's directories.
  bool names_only = false;
};

struct Refusals {
  std::string Kind;  // the store's word for it ("files", "quota kb", ...)
  std::int64_t Files = 0;
};

struct FileRow {
  std::string Path;
  std::int64_t Times = 0;  // how often it was listed to send
  std::int64_t Kb = 0;
};

// A name callers asked for and did not get, and why.
struct MissedRow {
  std::string Name;  // as the caller wrote it
  std::string Why;   // the store's result word, or for "denied" the kind of the denial
  std::int64_t Times = 0;
};

struct CallerRow {
  std::string Address;  // the main address of the caller's requests
  std::string Sysop;    // the sysop name of its latest request
  std::int64_t Requests = 0;
  std::int64_t Files = 0;
  std::int64_t Kb = 0;
};

struct DayRow {
  std::int64_t Day = 0;
  std::int64_t Requests = 0;
  std::int64_t Files = 0;
  std::int64_t Kb = 0;
};

struct Report {
  // The span the report covers, both days included: the days asked for, or
  // from the first request recorded; up to today, or to a later request
  // recorded by a clock set wrong.  At most kMostDays, today included; the
  // totals count every request taken, the days only those of the span.
  std::int64_t FirstDay = 0;
  std::int64_t LastDay = 0;
  std::int64_t Requests = 0;
  std::int64_t Files = 0;  // listed to send, magic targets included
  std::int64_t Kb = 0;
  // Every kind the store knows, in its order, then any other recorded.
  std::vector<Refusals> Refused;
  std::vector<FileRow> TopFiles;      // most often sent first
  std::vector<MissedRow> TopMissed;   // most often asked first
  std::vector<CallerRow> TopCallers;  // most kilobytes first
  std::vector<DayRow> Days;           // every day of the span, in order
};

// The words that describe a kind of refusal in the tables.
std::string refusal_label(const std::string& kind);

// The words that say why a name was not got: "not found", "secured only",
// "denied: kilobytes quota", ...
std::string missed_label(const std::string& why);

// |path| without its directories: the text behind the last "/" or "\\".
std::string file_name_of(const std::string& path);

#endif  // FENWA_STAT_REPORT_H_
