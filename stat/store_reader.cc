#include "store_reader.h"

#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <map>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "id_set.h"
#include "request_store.h"
#include "sqlite_statement.h"
#include "store_guard.h"

namespace {

// A processor recording a request holds the store for milliseconds; a
// reader waits for such a moment rather than fail.
constexpr int kBusyWaitMs = 5000;
// The store is read through a memory map: no copy into a page cache and no
// system call per page.
constexpr const char* kMapStore = "PRAGMA mmap_size=1073741824";

struct CallerTotals {
  std::int64_t requests = 0, files = 0, kb = 0;
  std::int64_t latest = 0;  // the id of its latest request, for the sysop name
};

// Every table in one pass over each table of the store, summed here rather
// than by SQL's GROUP BY: a store of a million requests is read in about a
// second this way, against several times that with sorting.  The test of
// this unit holds the plain SQL that these passes must agree with.
class Reader {
 public:
  Reader(sqlite3* db, const ReportQuery& query) : db_(db), query_(query) {}

  bool read(Report* report) {
    if (!check_version() || !execute("BEGIN")) return false;
    const bool ok = check_store_schema(db_, &error_) && choose_callers() &&
                    read_requests(report) && read_sysops(report) && read_sent_files(report) &&
                    read_denials(report) && read_missed(report);
    execute("COMMIT");
    return ok;
  }
  const std::string& error() const { return error_; }

 private:
  bool fail(const char* what) {
    error_ = sqlite_error(db_, what);
    return false;
  }
  bool execute(const char* sql) { return sqlite_execute(db_, sql, "SQL failed", &error_); }

  bool check_version() {
    SqliteStatement version(db_, "PRAGMA user_version");
    if (!version.next_row("cannot read the store", &error_)) return fail("cannot read the store");
    const std::int64_t found = version.integer(0);
    if (found < 1) {
      error_ = "it is no request store (no version recorded)";
      return false;
    }
    if (found > kRequestStoreVersion) {
      error_ = "a newer FENWA wrote it (store version " + std::to_string(found) +
               "; this program reads up to " + std::to_string(kRequestStoreVersion) + ")";
      return false;
    }
    return true;
  }

  std::int64_t today() const { return day_of(query_.now); }

  // Runs |sql| with |bind| applied and hands each row to |row|.
  template <typename BindFunction, typename RowFunction>
  bool each_row(const std::string& sql, BindFunction bind, RowFunction row) {
    SqliteStatement statement(db_, sql);
    if (!statement.ok()) return fail("cannot read the requests");
    bind(statement);
    while (statement.next_row("cannot read the requests", &error_)) row(statement);
    return error_.empty();
  }

  // With a mask: the requests of a caller one of whose addresses it takes.
  // The addresses are few and indexed: the mask looks at each once.
  bool choose_callers() {
    if (!query_.caller) return true;
    std::vector<std::string> taken;
    if (!each_row("SELECT DISTINCT address FROM caller_addresses", [](SqliteStatement&) {},
                  [&](SqliteStatement& s) {
                    std::string address = s.text(0);
                    if (query_.caller(address)) taken.push_back(address);
                  }))
      return false;
    for (const std::string& address : taken)
      if (!each_row("SELECT request_id FROM caller_addresses WHERE address = ?1",
                    [&](SqliteStatement& s) { s.bind(1, address); },
                    [&](SqliteStatement& s) { by_caller_.insert(s.integer(0)); }))
        return false;
    return true;
  }

  bool read_requests(Report* report) {
    std::map<std::int64_t, DayRow> days;
    std::int64_t first_time = 0, last_time = 0;
    const std::int64_t first_day = today() - query_.days + 1;
    const bool ok = each_row(
        std::string("SELECT id, time, address, files, kb FROM requests") +
            (query_.days > 0 ? " WHERE time >= ?1" : ""),
        [&](SqliteStatement& s) { s.bind(1, first_day * kSecondsPerDay); },
        [&](SqliteStatement& s) {
          const std::int64_t id = s.integer(0);
          if (query_.caller && by_caller_.count(id) == 0) return;
          const std::int64_t time = s.integer(1), files = s.integer(3), kb = s.integer(4);
          if (report->Requests == 0 || time < first_time) first_time = time;
          if (report->Requests == 0 || time > last_time) last_time = time;
          ++report->Requests;
          report->Files += files;
          report->Kb += kb;
          DayRow& day = days[day_of(time)];
          ++day.Requests;
          day.Files += files;
          day.Kb += kb;
          CallerTotals& caller = callers_[s.text(2)];
          ++caller.requests;
          caller.files += files;
          caller.kb += kb;
          caller.latest = std::max(caller.latest, id);
          taken_.add(id);
        });
    if (!ok) return false;
    taken_.seal();
    const bool any = report->Requests > 0;
    report->FirstDay = query_.days > 0 ? first_day : any ? day_of(first_time) : today();
    report->FirstDay = std::max(report->FirstDay, today() - kMostDays + 1);
    report->LastDay = std::max(today(), any ? day_of(last_time) : today());
    report->LastDay = std::min(report->LastDay, report->FirstDay + kMostDays - 1);
    // Every day of the span gets a row, those without requests too, so
    // that the chart's days are evenly spaced.
    for (std::int64_t day = report->FirstDay; day <= report->LastDay; ++day) {
      const auto found = days.find(day);
      report->Days.push_back(found == days.end() ? DayRow{day, 0, 0, 0} : found->second);
      report->Days.back().Day = day;
    }
    return true;
  }

  // The callers that took most, with the sysop name of each one's latest
  // request.
  bool read_sysops(Report* report) {
    for (const auto& [address, totals] : callers_)
      report->TopCallers.push_back({address, "", totals.requests, totals.files, totals.kb});
    std::sort(report->TopCallers.begin(), report->TopCallers.end(),
              [](const CallerRow& a, const CallerRow& b) {
                if (a.Kb != b.Kb) return a.Kb > b.Kb;
                if (a.Files != b.Files) return a.Files > b.Files;
                if (a.Requests != b.Requests) return a.Requests > b.Requests;
                return a.Address < b.Address;
              });
    if (report->TopCallers.size() > static_cast<std::size_t>(kTopRows))
      report->TopCallers.resize(kTopRows);
    for (CallerRow& row : report->TopCallers)
      if (!each_row("SELECT sysop FROM requests WHERE id = ?1",
                    [&](SqliteStatement& s) { s.bind(1, callers_[row.Address].latest); },
                    [&](SqliteStatement& s) { row.Sysop = s.text(0); }))
        return false;
    return true;
  }

  // The rows of |table| that belong to the requests taken: the ids lie
  // between the first and the last taken, and the index by request finds
  // that range without reading the rest.
  template <typename RowFunction>
  bool each_taken_row(const std::string& columns, const char* table, RowFunction row,
                      const char* condition = "") {
    if (taken_.empty()) return true;
    return each_row(
        "SELECT request_id, " + columns + " FROM " + table +
            " WHERE request_id BETWEEN ?1 AND ?2" + condition,
        [&](SqliteStatement& s) {
          s.bind(1, taken_.first());
          s.bind(2, taken_.last());
        },
        [&](SqliteStatement& s) {
          if (taken_.contains(s.integer(0))) row(s);
        });
  }

  bool read_sent_files(Report* report) {
    std::unordered_map<std::string, FileRow> files;
    if (!each_taken_row("path, bytes", "sent_files", [&](SqliteStatement& s) {
          FileRow& file = files[query_.names_only ? file_name_of(s.text(1)) : s.text(1)];
          ++file.Times;
          file.Kb += s.integer(2) / 1024;
        }))
      return false;
    for (auto& [path, row] : files) {
      row.Path = path;
      report->TopFiles.push_back(row);
    }
    const auto before = [](const FileRow& a, const FileRow& b) {
      if (a.Times != b.Times) return a.Times > b.Times;
      if (a.Kb != b.Kb) return a.Kb > b.Kb;
      return a.Path < b.Path;
    };
    const std::size_t kept = std::min(report->TopFiles.size(), static_cast<std::size_t>(kTopRows));
    std::partial_sort(report->TopFiles.begin(),
                      report->TopFiles.begin() + static_cast<std::ptrdiff_t>(kept),
                      report->TopFiles.end(), before);
    report->TopFiles.resize(kept);
    return true;
  }

  bool read_denials(Report* report) {
    std::map<std::string, std::int64_t> counted;
    if (!each_taken_row("kind, count", "denials",
                        [&](SqliteStatement& s) { counted[s.text(1)] += s.integer(2); }))
      return false;
    for (const char* const* kind = kDenialKinds; *kind; ++kind) {
      report->Refused.push_back({*kind, counted[*kind]});
      counted.erase(*kind);
    }
    for (const auto& [kind, files] : counted) report->Refused.push_back({kind, files});
    return true;
  }

  // The names asked for and not got, with the kind of the denial that
  // refused a denied one (the first recorded for its line).
  bool read_missed(Report* report) {
    std::map<std::pair<std::string, std::string>, std::int64_t> missed;
    if (!each_taken_row(
            "name, CASE result WHEN 'denied' THEN coalesce((SELECT kind FROM denials d "
            "WHERE d.request_id = n.request_id AND d.line = n.line ORDER BY d.rowid LIMIT 1), result) "
            "ELSE result END",
            "requested_names n",
            [&](SqliteStatement& s) { ++missed[{s.text(1), s.text(2)}]; },
            " AND result NOT IN ('found', 'metacommand')"))
      return false;
    for (const auto& [key, times] : missed)
      report->TopMissed.push_back({key.first, key.second, times});
    const std::size_t kept =
        std::min(report->TopMissed.size(), static_cast<std::size_t>(kTopRows));
    std::partial_sort(report->TopMissed.begin(),
                      report->TopMissed.begin() + static_cast<std::ptrdiff_t>(kept),
                      report->TopMissed.end(), [](const MissedRow& a, const MissedRow& b) {
                        if (a.Times != b.Times) return a.Times > b.Times;
                        if (a.Name != b.Name) return a.Name < b.Name;
                        return a.Why < b.Why;
                      });
    report->TopMissed.resize(kept);
    return true;
  }

  sqlite3* db_;
  const ReportQuery& query_;
  std::unordered_set<std::int64_t> by_caller_;
  std::unordered_map<std::string, CallerTotals> callers_;
  IdSet taken_;
  std::string error_;
};

}  // namespace

StoreReadResult read_report(const std::string& path, const ReportQuery& query, Report* report,
                            std::string* error) {
  // The files are looked at before SQLite opens them: a link, a FIFO or a
  // device from elsewhere is refused without waiting on it.
  switch (check_store_files(path, error)) {
    case StoreFiles::kMissing:
      return StoreReadResult::kMissing;
    case StoreFiles::kRefused:
      return StoreReadResult::kFailed;
    case StoreFiles::kRegular:
      break;
  }
  RequestStore store;
  switch (store.open_to_read(path, kBusyWaitMs, error)) {
    case RequestStore::Opened::kMissing:
      return StoreReadResult::kMissing;
    case RequestStore::Opened::kFailed:
      return StoreReadResult::kFailed;
    case RequestStore::Opened::kOpened:
      break;
  }
  guard_connection(store.handle());
  sqlite3_exec(store.handle(), kMapStore, nullptr, nullptr, nullptr);  // without it only slower
  Reader reader(store.handle(), query);
  Report read;
  if (!reader.read(&read)) {
    *error = reader.error();
    return StoreReadResult::kFailed;
  }
  *report = read;
  return StoreReadResult::kRead;
}
