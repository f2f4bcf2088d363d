// Fills a request store with made-up requests, for the benchmark and the
// browser test of fenwastat:
//   fill_request_store STORE COUNT DAYS CALLERS
// The newest requests fall on today (UTC).  The store is made by the
// store's own code; the rows go in through statements prepared once, in
// one transaction, as the store's recording would write them, because
// recording a million requests one by one takes minutes.
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "report.h"
#include "sample_requests.h"
#include "sqlite_statement.h"

namespace {

// A statement run once per row, its values given in a chain.
class Insert {
 public:
  Insert(sqlite3* db, const char* sql) : statement_(db, sql) {}
  Insert& put(int index, std::int64_t value) {
    statement_.bind(index, value);
    return *this;
  }
  Insert& put(int index, const std::string& text) {
    statement_.bind_or_null(index, text);
    return *this;
  }
  bool run() {
    const bool ok = statement_.step() == SQLITE_DONE;
    statement_.reset();
    return ok;
  }

 private:
  SqliteStatement statement_;
};

bool fill(sqlite3* db, const SampleShape& shape) {
  Insert request(db, "INSERT INTO requests (time, sysop, address, secured, listed, caller_ip, "
                     "rule, files, kb, bytes) VALUES (?1, ?2, ?3, ?4, NULL, NULL, NULL, ?5, ?6, ?7)");
  Insert address(db, "INSERT OR IGNORE INTO caller_addresses (request_id, address) VALUES (?1, ?2)");
  Insert name(db, "INSERT INTO requested_names (request_id, line, name, result, files) "
                  "VALUES (?1, ?2, ?3, ?4, ?5)");
  Insert file(db, "INSERT INTO sent_files (request_id, line, path, bytes) VALUES (?1, ?2, ?3, ?4)");
  Insert denial(db, "INSERT INTO denials (request_id, line, file, count, kind, detail) "
                    "VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
  for (std::int64_t n = 0; n < shape.count; ++n) {
    const RequestRecord r = sample_request(n, shape);
    std::int64_t kb = 0, bytes = 0;
    for (const RecordedFile& f : r.Files) {
      kb += static_cast<std::int64_t>(f.Bytes / 1024);
      bytes += static_cast<std::int64_t>(f.Bytes);
    }
    if (!request.put(1, r.Time).put(2, r.Sysop).put(3, r.Address).put(4, r.Secured ? 1 : 0)
             .put(5, static_cast<std::int64_t>(r.Files.size())).put(6, kb).put(7, bytes).run())
      return false;
    const std::int64_t id = sqlite3_last_insert_rowid(db);
    for (const std::string& a : r.Addresses)
      if (!address.put(1, id).put(2, a).run()) return false;
    for (std::size_t i = 0; i < r.Names.size(); ++i)
      if (!name.put(1, id).put(2, static_cast<std::int64_t>(i + 1)).put(3, r.Names[i].Name)
               .put(4, r.Names[i].Result).put(5, std::int64_t{r.Names[i].Files}).run())
        return false;
    for (const RecordedFile& f : r.Files)
      if (!file.put(1, id).put(2, std::int64_t{f.Line}).put(3, f.Path)
               .put(4, static_cast<std::int64_t>(f.Bytes)).run())
        return false;
    for (const RecordedDenial& d : r.Denials)
      if (!denial.put(1, id).put(2, std::int64_t{d.Line}).put(3, d.File)
               .put(4, std::int64_t{d.Count}).put(5, d.Kind).put(6, d.Detail).run())
        return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: fill_request_store STORE COUNT DAYS CALLERS\n");
    return 2;
  }
  SampleShape shape;
  shape.count = std::atoll(argv[2]);
  shape.today = day_of(static_cast<std::int64_t>(std::time(nullptr)));
  shape.days = std::atoi(argv[3]);
  shape.callers = std::atoi(argv[4]);
  if (shape.count < 1 || shape.days < 1 || shape.callers < 1) {
    std::fprintf(stderr, "fill_request_store: COUNT, DAYS and CALLERS are at least 1\n");
    return 2;
  }
  RequestStore store;
  std::string error;
  if (!store.open(argv[1], 10000, &error) || !store.begin(&error)) {
    std::fprintf(stderr, "fill_request_store: %s\n", error.c_str());
    return 1;
  }
  sqlite3_exec(store.handle(), "PRAGMA cache_size=-262144", nullptr, nullptr, nullptr);
  if (!fill(store.handle(), shape)) {
    std::fprintf(stderr, "fill_request_store: %s\n", sqlite3_errmsg(store.handle()));
    return 1;
  }
  if (!store.commit(&error)) {
    std::fprintf(stderr, "fill_request_store: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
