// The report as read from a real store, written by the store's own
// recording: against the plain rule (every request looked at in turn,
// here, without SQL), and for the stores that cannot be read.
#include "store_reader.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <map>
#include <set>

#include "caller_facts.h"
#include "caller_rules.h"
#include "fido_address.h"
#include "file_util.h"
#include "request_store.h"
#include "sample_requests.h"
#include "scratch_dir.h"

namespace {

constexpr std::int64_t kToday = 20000;  // 2024-10-04
// 50000 seconds is less than a day, so day_of(kNow) is kToday.
constexpr std::int64_t kNow = kToday * kSecondsPerDay + 50000;

// With an empty mask, no caller filter is set and every request is taken. Otherwise each address
// is parsed and then matched, so an address that does not parse is never taken. A bad mask is
// reported through EXPECT_TRUE, but a query is still returned.
ReportQuery query_of(int days, const std::string& mask) {
  ReportQuery query;
  query.now = kNow;
  query.days = days;
  if (!mask.empty()) {
    AddressMask parsed;
    EXPECT_TRUE(parse_address_mask(mask, &parsed)) << mask;
    query.caller = [parsed](const std::string& text) {
      FidoAddress address;
      return parse_fido_address(text, &address) && mask_takes(parsed, address);
    };
  }
  return query;
}

// The plain rule: every request in turn, taken when it lies in the span
// and one of its addresses is taken; the top rows sorted as documented.
Report plain_report(const std::vector<RequestRecord>& records, const ReportQuery& query) {
  Report report;
  std::map<std::int64_t, DayRow> days;
  std::map<std::string, CallerRow> callers;
  std::map<std::string, std::int64_t> latest;
  std::map<std::string, FileRow> files;
  std::map<std::pair<std::string, std::string>, std::int64_t> missed;
  std::map<std::string, std::int64_t> refused;
  std::int64_t first = 0, last = 0;
  // The records are recorded in vector order, so a later index is a later request, just as a
  // higher id is in the store.
  for (std::size_t id = 0; id < records.size(); ++id) {
    const RequestRecord& r = records[id];
    // The span is compared by day here, while the reader compares times against first_day * 86400.
    // Because day_of rounds down, both agree: with today 20000 and days 7, the first day taken is
    // 19994.
    if (query.days > 0 && day_of(r.Time) < day_of(query.now) - query.days + 1) continue;
    // A request is taken when any one of its addresses is taken, not only its main one.
    if (query.caller && std::none_of(r.Addresses.begin(), r.Addresses.end(), query.caller))
      continue;
    std::int64_t kb = 0;
    for (const RecordedFile& f : r.Files) {
      // Kilobytes are rounded down file by file: two files of 1000 bytes count 0 kilobytes, not
      // the 1 that 2000 bytes would give. The test expects the store's own per-request kb to agree
      // with this.
      kb += static_cast<std::int64_t>(f.Bytes / 1024);
      const std::string key = query.names_only ? file_name_of(f.Path) : f.Path;
      FileRow& row = files[key];
      row.Path = key;
      ++row.Times;
      row.Kb += static_cast<std::int64_t>(f.Bytes / 1024);
    }
    const std::int64_t count = static_cast<std::int64_t>(r.Files.size());
    if (report.Requests == 0 || r.Time < first) first = r.Time;
    if (report.Requests == 0 || r.Time > last) last = r.Time;
    ++report.Requests;
    report.Files += count;
    report.Kb += kb;
    DayRow& day = days[day_of(r.Time)];
    day.Day = day_of(r.Time);
    ++day.Requests;
    day.Files += count;
    day.Kb += kb;
    CallerRow& caller = callers[r.Address];
    caller.Address = r.Address;
    // Records come in order, so the last one seen supplies the sysop; the reader gets the same
    // name from the highest id of each caller.
    caller.Sysop = r.Sysop;  // the later request wins
    ++caller.Requests;
    caller.Files += count;
    caller.Kb += kb;
    // Every denial of a taken request is counted, including one whose line is no name with result
    // "denied", like the extra denial added in sample_store_records.
    for (const RecordedDenial& d : r.Denials) refused[d.Kind] += d.Count;
    // Lines are 1-based positions in Names, the same numbering that each denial records.
    for (std::size_t line = 1; line <= r.Names.size(); ++line) {
      const RecordedName& n = r.Names[line - 1];
      if (n.Result == "found" || n.Result == "metacommand") continue;
      std::string why = n.Result;
      if (why == "denied") {
        // The first denial recorded for that line gives the kind, as ORDER BY rowid LIMIT 1 does
        // in the reader. With no denial for the line, the word stays "denied", as the reader's
        // coalesce leaves it.
        const auto first =
            std::find_if(r.Denials.begin(), r.Denials.end(), [&](const RecordedDenial& d) {
              return d.Line == static_cast<int>(line);
            });
        if (first != r.Denials.end()) why = first->Kind;
      }
      ++missed[{n.Name, why}];
    }
  }
  const std::int64_t today = day_of(query.now);
  // With days 0 and no requests, the span is just today; with days 7, it starts at kToday - 6.
  report.FirstDay = query.days > 0 ? today - query.days + 1
                                   : report.Requests ? day_of(first) : today;
  // A request at -(1 << 60) would put the first day far in the past; the clamp keeps it at today -
  // 99999.
  report.FirstDay = std::max(report.FirstDay, today - kMostDays + 1);
  // The late sample at kToday + 2 pushes LastDay to kToday + 2. A time of 1 << 60 would push it
  // much further, until the cap of FirstDay + kMostDays - 1 stops it.
  report.LastDay = std::max(today, report.Requests ? day_of(last) : today);
  report.LastDay = std::min(report.LastDay, report.FirstDay + kMostDays - 1);
  for (std::int64_t d = report.FirstDay; d <= report.LastDay; ++d)
    report.Days.push_back(days.count(d) ? days[d] : DayRow{d, 0, 0, 0});
  // The list of known kinds ends with a null pointer. Each known kind gets a row even with no
  // denials, and the other kinds follow in map order, so "some later kind" comes after them.
  for (const char* const* kind = kDenialKinds; *kind; ++kind) {
    report.Refused.push_back({*kind, refused[*kind]});
    refused.erase(*kind);
  }
  for (const auto& [kind, n] : refused) report.Refused.push_back({kind, n});
  for (const auto& [path, row] : files) report.TopFiles.push_back(row);
  std::sort(report.TopFiles.begin(), report.TopFiles.end(), [](const FileRow& a, const FileRow& b) {
    // Negating the counts puts the largest first; ties fall back to the path in ascending order.
    return std::make_tuple(-a.Times, -a.Kb, a.Path) < std::make_tuple(-b.Times, -b.Kb, b.Path);
  });
  if (report.TopFiles.size() > kTopRows) report.TopFiles.resize(kTopRows);
  for (const auto& [address, row] : callers) report.TopCallers.push_back(row);
  std::sort(report.TopCallers.begin(), report.TopCallers.end(),
            [](const CallerRow& a, const CallerRow& b) {
              return std::make_tuple(-a.Kb, -a.Files, -a.Requests, a.Address) <
                     std::make_tuple(-b.Kb, -b.Files, -b.Requests, b.Address);
            });
  if (report.TopCallers.size() > kTopRows) report.TopCallers.resize(kTopRows);
  for (const auto& [key, times] : missed) report.TopMissed.push_back({key.first, key.second, times});
  // Sorting by Times alone with a stable sort keeps the map's order for ties, that is by name and
  // then by why. That is the same order the reader's three-key comparison gives.
  std::stable_sort(report.TopMissed.begin(), report.TopMissed.end(),
                   [](const MissedRow& a, const MissedRow& b) { return a.Times > b.Times; });
  if (report.TopMissed.size() > kTopRows) report.TopMissed.resize(kTopRows);
  return report;
}

// Each ASSERT on a size returns from this helper before a loop could index past the end of the
// shorter vector. The test that called it goes on.
void expect_same(const Report& want, const Report& got) {
  EXPECT_EQ(want.FirstDay, got.FirstDay);
  EXPECT_EQ(want.LastDay, got.LastDay);
  EXPECT_EQ(want.Requests, got.Requests);
  EXPECT_EQ(want.Files, got.Files);
  EXPECT_EQ(want.Kb, got.Kb);
  ASSERT_EQ(want.Refused.size(), got.Refused.size());
  for (std::size_t i = 0; i < want.Refused.size(); ++i) {
    EXPECT_EQ(want.Refused[i].Kind, got.Refused[i].Kind);
    EXPECT_EQ(want.Refused[i].Files, got.Refused[i].Files) << want.Refused[i].Kind;
  }
  ASSERT_EQ(want.TopFiles.size(), got.TopFiles.size());
  for (std::size_t i = 0; i < want.TopFiles.size(); ++i) {
    EXPECT_EQ(want.TopFiles[i].Path, got.TopFiles[i].Path) << i;
    EXPECT_EQ(want.TopFiles[i].Times, got.TopFiles[i].Times) << i;
    EXPECT_EQ(want.TopFiles[i].Kb, got.TopFiles[i].Kb) << i;
  }
  ASSERT_EQ(want.TopMissed.size(), got.TopMissed.size());
  for (std::size_t i = 0; i < want.TopMissed.size(); ++i) {
    EXPECT_EQ(want.TopMissed[i].Name, got.TopMissed[i].Name) << i;
    EXPECT_EQ(want.TopMissed[i].Why, got.TopMissed[i].Why) << i;
    EXPECT_EQ(want.TopMissed[i].Times, got.TopMissed[i].Times) << i;
  }
  ASSERT_EQ(want.TopCallers.size(), got.TopCallers.size());
  for (std::size_t i = 0; i < want.TopCallers.size(); ++i) {
    EXPECT_EQ(want.TopCallers[i].Address, got.TopCallers[i].Address) << i;
    EXPECT_EQ(want.TopCallers[i].Sysop, got.TopCallers[i].Sysop) << i;
    EXPECT_EQ(want.TopCallers[i].Requests, got.TopCallers[i].Requests) << i;
    EXPECT_EQ(want.TopCallers[i].Files, got.TopCallers[i].Files) << i;
    EXPECT_EQ(want.TopCallers[i].Kb, got.TopCallers[i].Kb) << i;
  }
  ASSERT_EQ(want.Days.size(), got.Days.size());
  for (std::size_t i = 0; i < want.Days.size(); ++i) {
    EXPECT_EQ(want.Days[i].Day, got.Days[i].Day) << i;
    EXPECT_EQ(want.Days[i].Requests, got.Days[i].Requests) << i;
    EXPECT_EQ(want.Days[i].Files, got.Days[i].Files) << i;
    EXPECT_EQ(want.Days[i].Kb, got.Days[i].Kb) << i;
  }
}

class StoreReaderTest : public ::testing::Test {
 protected:
  void SetUp() override { path_ = dir_.file("FENWA.DB"); }

  // The records are written through the store's own writer, so the reader meets the tables exactly
  // as the processor fills them.
  void record(const std::vector<RequestRecord>& records) {
    RequestStore store;
    std::string error;
    ASSERT_TRUE(store.open(path_, 1000, &error)) << error;
    for (const RequestRecord& r : records) ASSERT_TRUE(store.record(r, &error)) << error;
  }

  // When the read fails, the empty report that comes back makes the comparisons that follow fail
  // as well.
  Report read(const ReportQuery& query) {
    Report report;
    std::string error;
    EXPECT_EQ(StoreReadResult::kRead, read_report(path_, query, &report, &error)) << error;
    return report;
  }

  ScratchDir dir_;
  std::string path_;
};

// Requests over 40 days, of more callers than the tables show, with ties,
// some callers with a second address in another zone, and two requests
// in the future of "now" (a clock set wrong).
std::vector<RequestRecord> sample_store_records() {
  SampleShape shape;
  shape.count = 900;
  shape.today = kToday;
  shape.days = 40;
  shape.callers = 45;
  std::vector<RequestRecord> records;
  for (std::int64_t n = 0; n < shape.count; ++n) records.push_back(sample_request(n, shape));
  // A copy of request 5, moved to two days after today, stands for a clock set wrong. It lengthens
  // the span with days that have requests after today.
  RequestRecord late = sample_request(5, shape);
  late.Time = (kToday + 2) * kSecondsPerDay + 7;
  records.push_back(late);
  // A copy of request 6 carries an extra denial of 4 files, of a kind that is not among
  // kDenialKinds, so Refused gets a row beyond the known kinds.
  RequestRecord newer = sample_request(6, shape);
  newer.Denials.push_back({1, "", 4, "some later kind", ""});
  records.push_back(newer);
  return records;
}

TEST_F(StoreReaderTest, AgreesWithThePlainRule) {
  const std::vector<RequestRecord> records = sample_store_records();
  record(records);
  struct Case {
    int days;
    std::string mask;
  } cases[] = {
      {0, ""},         {1, ""},       {7, ""},          {40, ""},          {400, ""},
      {0, "*"},        {0, "2:5000/*"}, {0, "2:*/*.*"}, {0, "1:*/*"},      {0, "2:5000/3"},
      {0, "2:5000/3.1"}, {7, "1:*/*"}, {0, "3:*/*"},    {0, "*:*/7"},
  };
  for (const Case& c : cases) {
    // All sample paths lie in one directory, so names_only shortens the paths shown without
    // merging any rows.
    for (const bool names_only : {false, true}) {
      SCOPED_TRACE("--days " + std::to_string(c.days) + " --caller " + c.mask +
                   (names_only ? " --names" : ""));
      ReportQuery query = query_of(c.days, c.mask);
      query.names_only = names_only;
      expect_same(plain_report(records, query), read(query));
    }
  }
}

// Times of a clock set wrong, far in the past and the future: counted in
// the totals, and the span stays within its bound.
TEST_F(StoreReaderTest, TimesOfAWrongClock) {
  std::vector<RequestRecord> records = sample_store_records();
  // Time -1 falls in day -1; 1 << 60 and -(1 << 60) lie far beyond any span that is asked for.
  records[3].Time = -1;
  records[4].Time = std::int64_t{1} << 60;
  records[7].Time = -(std::int64_t{1} << 60);
  record(records);
  // With days 0, the span starts at today - 99999 because of the far past time. The far future
  // time would push its end later, but the cap holds it to exactly kMostDays days, ending today.
  for (int days : {0, 3, kMostDays}) {
    SCOPED_TRACE(days);
    const ReportQuery query = query_of(days, "");
    const Report got = read(query);
    expect_same(plain_report(records, query), got);
    EXPECT_LE(got.Days.size(), static_cast<std::size_t>(kMostDays));
  }
}

TEST_F(StoreReaderTest, AStoreWithoutRequestsCoversTheAskedDays) {
  // Recording nothing still creates the store, so the read below finds an empty store, not a
  // missing one.
  record({});
  Report all = read(query_of(0, ""));
  EXPECT_EQ(0, all.Requests);
  EXPECT_EQ(kToday, all.FirstDay);
  EXPECT_EQ(kToday, all.LastDay);
  ASSERT_EQ(1u, all.Days.size());
  EXPECT_TRUE(all.TopFiles.empty());
  EXPECT_TRUE(all.TopCallers.empty());
  // A mask that takes nothing still gives one row for each asked day, here kToday - 6 through
  // kToday.
  Report week = read(query_of(7, "2:*/*"));
  EXPECT_EQ(7u, week.Days.size());
  EXPECT_EQ(kToday - 6, week.FirstDay);
}

// A processor may hold the store's write lock through a whole run: the
// report does not wait for it and shows what was committed before.
TEST_F(StoreReaderTest, ReadsBesideAWriterThatHoldsTheLock) {
  const std::vector<RequestRecord> records = sample_store_records();
  record({records[0], records[1]});
  RequestStore writer;
  std::string error;
  ASSERT_TRUE(writer.open(path_, 1000, &error)) << error;
  // The writer's transaction is still open here, so the third request is not yet committed.
  ASSERT_TRUE(writer.begin(&error)) << error;
  ASSERT_TRUE(writer.record(records[2], &error)) << error;
  // Only the two committed requests are counted; the third is counted once the writer commits.
  EXPECT_EQ(2, read(query_of(0, "")).Requests);
  ASSERT_TRUE(writer.commit(&error)) << error;
  EXPECT_EQ(3, read(query_of(0, "")).Requests);
}

TEST_F(StoreReaderTest, WhatCannotBeReadIsNamedAndNeverCreated) {
  Report report;
  std::string error;
  // A missing path gives kMissing, and the empty directory shows that no store or companion file
  // was created.
  EXPECT_EQ(StoreReadResult::kMissing, read_report(path_, query_of(0, ""), &report, &error));
  EXPECT_FALSE(file_exists(path_));
  EXPECT_TRUE(directory_entries(dir_.path()).empty());

  struct Case {
    const char* what;
    std::string sql;  // run on a fresh SQLite file; empty: write |bytes|
    std::string bytes;
    std::string error;
  } cases[] = {
      {"text", "", "NAMES.KLT;1;20 ;\r\n", "file is not a database"},
      {"no version", "CREATE TABLE t (x)", "",
       "it is no request store (no version recorded)"},
      {"newer", "PRAGMA user_version=2", "",
       "a newer FENWA wrote it (store version 2; this program reads up to 1)"},
  };
  // Each case starts from a removed path and then either writes raw bytes or lets plain SQLite
  // make the file. Version 2 is beyond the version 1 that this reader accepts.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::remove(path_.c_str());
    if (c.sql.empty()) {
      write_file(path_, c.bytes);
    } else {
      sqlite3* db = nullptr;
      ASSERT_EQ(SQLITE_OK, sqlite3_open(path_.c_str(), &db));
      ASSERT_EQ(SQLITE_OK, sqlite3_exec(db, c.sql.c_str(), nullptr, nullptr, nullptr));
      sqlite3_close(db);
    }
    // The file's bytes are compared after the failed read, so a refused store is shown to be left
    // exactly as it was.
    const std::string before = read_file(path_);
    error.clear();
    EXPECT_EQ(StoreReadResult::kFailed, read_report(path_, query_of(0, ""), &report, &error));
    EXPECT_NE(std::string::npos, error.find(c.error)) << error;
    EXPECT_EQ(before, read_file(path_));
  }
}

// A store written by someone else: what stands under a table's name must
// be that table, with stored columns only; no view (a recursive one never
// ends), no virtual table, no computed column; no value beyond what the
// processor writes.  Refused before any row is read, and left as it was.
TEST_F(StoreReaderTest, AStoreWhoseTablesAreNotTablesIsRefused) {
  struct Case {
    const char* what;
    std::string sql;  // run on a store just made by the store's own code
    std::string error;
  } cases[] = {
      {"a recursive view",
       "DROP TABLE denials; CREATE VIEW denials AS WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL "
       "SELECT x + 1 FROM n) SELECT x AS request_id, 'files' AS kind, 1 AS count FROM n",
       "\"denials\" is a view, not a table of the request store"},
      {"a view in the requests' place",
       "DROP TABLE requests; CREATE VIEW requests AS SELECT 1 AS id, 0 AS time, '' AS address, "
       "0 AS files, 0 AS kb, '' AS sysop",
       "\"requests\" is a view, not a table of the request store"},
      {"a computed column",
       "DROP TABLE sent_files; CREATE TABLE sent_files (request_id INTEGER, path TEXT, "
       "bytes INTEGER GENERATED ALWAYS AS (length(zeroblob(1000000000))))",
       "\"sent_files\" has a computed column \"bytes\": it is no table of the request store"},
      {"a missing table", "DROP TABLE caller_addresses",
       "it has no table \"caller_addresses\": it is no request store"},
      {"a value longer than any the processor writes",
       "INSERT INTO requests (id, time, address, secured, files, kb, bytes, sysop) VALUES "
       "(1, 0, '2:1/1.0', 0, 0, 0, 0, zeroblob(2000000))",
       "string or blob too big"},
  };
  // The view and the computed column would each cost without end, or about a gigabyte per row, if
  // they were read, so they must be refused from the schema alone. The last case passes the schema
  // check instead: read_sysops reads the sysop of its only caller, and the length limit fails that
  // read.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::remove(path_.c_str());
    {
      RequestStore store;
      std::string error;
      // The store's own code makes the tables and closes at the end of the block, before plain
      // SQLite changes them.
      ASSERT_TRUE(store.open(path_, 1000, &error)) << error;
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(SQLITE_OK, sqlite3_open(path_.c_str(), &db));
    ASSERT_EQ(SQLITE_OK, sqlite3_exec(db, c.sql.c_str(), nullptr, nullptr, nullptr))
        << sqlite3_errmsg(db);
    sqlite3_close(db);
    const std::string before = read_file(path_);
    Report report;
    std::string error;
    EXPECT_EQ(StoreReadResult::kFailed, read_report(path_, query_of(0, ""), &report, &error));
    EXPECT_NE(std::string::npos, error.find(c.error)) << error;
    EXPECT_EQ(before, read_file(path_));
  }
}

}  // namespace
