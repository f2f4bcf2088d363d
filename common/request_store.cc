#include "request_store.h"

#include <sqlite3.h>

#include <algorithm>
#include <memory>

#include "config.h"
#include "platform.h"
#include "regular_file.h"
#include "sqlite_statement.h"
#include "text.h"

const char kRequestStoreFileName[] = "FENWA.DB";

const char kRequestStoreSchema[] = R"(CREATE TABLE requests (
  id INTEGER PRIMARY KEY,
  time INTEGER NOT NULL,
  sysop TEXT NOT NULL,
  address TEXT NOT NULL,
  secured INTEGER NOT NULL,
  listed INTEGER,
  caller_ip TEXT,
  rule TEXT,
  files INTEGER NOT NULL,
  kb INTEGER NOT NULL,
  bytes INTEGER NOT NULL
);
CREATE INDEX requests_by_time ON requests(time);
CREATE TABLE caller_addresses (
  request_id INTEGER NOT NULL,
  address TEXT NOT NULL,
  PRIMARY KEY (request_id, address)
) WITHOUT ROWID;
CREATE INDEX caller_addresses_by_address ON caller_addresses(address, request_id);
CREATE TABLE requested_names (
  request_id INTEGER NOT NULL,
  line INTEGER NOT NULL,
  name TEXT NOT NULL,
  result TEXT NOT NULL,
  files INTEGER NOT NULL,
  PRIMARY KEY (request_id, line)
) WITHOUT ROWID;
CREATE TABLE sent_files (
  request_id INTEGER NOT NULL,
  line INTEGER NOT NULL,
  path TEXT NOT NULL,
  bytes INTEGER NOT NULL
);
CREATE INDEX sent_files_by_request ON sent_files(request_id);
CREATE TABLE denials (
  request_id INTEGER NOT NULL,
  line INTEGER NOT NULL,
  file TEXT,
  count INTEGER NOT NULL,
  kind TEXT NOT NULL,
  detail TEXT
);
CREATE INDEX denials_by_request ON denials(request_id);
)";

const char* const kNameResults[] = {"found",         "not found", "denied",      "secured only",
                                    "not available", "refused",   "metacommand", nullptr};

const char* const kDenialKinds[] = {"files",   "kb",   "minutes",      "quota files", "quota kb",
                                    "deny",    "secured only", "password", "held back",   nullptr};

namespace {

// What recording a request runs, prepared once for every request that one
// connection records.
constexpr const char* kRecordStatements[] = {
    "INSERT INTO requests (time, sysop, address, secured, listed, caller_ip, rule, files, kb,"
    " bytes) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)",
    "INSERT OR IGNORE INTO caller_addresses (request_id, address) VALUES (?1, ?2)",
    "INSERT INTO requested_names (request_id, line, name, result, files)"
    " VALUES (?1, ?2, ?3, ?4, ?5)",
    "INSERT INTO sent_files (request_id, line, path, bytes) VALUES (?1, ?2, ?3, ?4)",
    "INSERT INTO denials (request_id, line, file, count, kind, detail)"
    " VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
};

}  // namespace

std::string address_text(const FidoAddress& address) {
  return format("%u:%u/%u.%u", address.zone, address.net, address.node, address.point);
}

struct RequestStore::Recording {
  explicit Recording(sqlite3* db)
      : request(db, kRecordStatements[0]),
        address(db, kRecordStatements[1]),
        name(db, kRecordStatements[2]),
        file(db, kRecordStatements[3]),
        denial(db, kRecordStatements[4]) {}
  SqliteStatement request, address, name, file, denial;
};

RequestStore::RequestStore() = default;

RequestStore::~RequestStore() {
  if (in_transaction_) rollback();
  recording_.reset();
  sqlite3_close_v2(db_);
}

bool RequestStore::execute(const char* sql, std::string* error) {
  return sqlite_execute(db_, sql, "cannot run SQL", error);
}

namespace {

// The files SQLite keeps beside the store while it is in use, and the
// journal it would roll back from when one is found before the store uses
// its write-ahead log.
const char* const kCompanionSuffixes[] = {"-wal", "-shm", "-journal"};

// Whether the store at |path| and its companions may be opened: regular
// files, no links, and with |owned| the running user's own.  A companion
// that is missing is made by SQLite with the store's own mode and owner.
platform::OwnFile check_store_files(const std::string& path, bool create, bool owned,
                                    std::string* error) {
  std::string why;
  const platform::OwnFile store =
      platform::check_own_file(path, create, owned, platform::Readers::kOwnerOnly, &why);
  if (store == platform::OwnFile::kRefused) *error = "cannot open: " + why;
  if (store != platform::OwnFile::kReady) return store;
  for (const char* suffix : kCompanionSuffixes) {
    if (platform::check_own_file(path + suffix, false, owned, platform::Readers::kOwnerOnly,
                                 &why) == platform::OwnFile::kRefused) {
      *error = format("cannot open its %s file: %s", suffix, why.c_str());
      return platform::OwnFile::kRefused;
    }
  }
  return platform::OwnFile::kReady;
}

bool is_busy(int code) {
  return (code & 0xff) == SQLITE_BUSY || (code & 0xff) == SQLITE_LOCKED;
}

// How long one wait between tries of what SQLite does not wait for lasts.
constexpr int kRetryStepMs = 5;

}  // namespace

bool RequestStore::connect(const std::string& path, int flags, int wait_ms, std::string* error) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, flags | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_NOMUTEX,
                      nullptr) != SQLITE_OK) {
    *error = sqlite_error(db, "cannot open");
    sqlite3_close_v2(db);
    return false;
  }
  db_ = db;
  wait_ms_ = wait_ms;
  // Before the first statement: even reading the version waits for a run
  // that is making the store.
  sqlite3_busy_timeout(db_, wait_ms);
  sqlite3_extended_result_codes(db_, 1);
  return true;
}

bool RequestStore::check_version(std::int64_t* found, std::string* error) {
  // The first statement reads the file: a file that is no database fails here.
  if (!read_version(found, error)) return false;
  if (*found > kRequestStoreVersion) {
    *error = format("version %lld is newer than this program knows (%d)",
                    static_cast<long long>(*found), kRequestStoreVersion);
    return false;
  }
  return true;
}

bool RequestStore::open(const std::string& path, int wait_ms, std::string* error) {
  if (check_store_files(path, true, true, error) != platform::OwnFile::kReady) return false;
  if (!connect(path, SQLITE_OPEN_READWRITE, wait_ms, error)) return false;
  // A run is one short connection, and closing it must not sync the store
  // each time: the write-ahead log stays, with its index, which a reader
  // who may not create files beside the store (fenwastat run by another
  // user) needs.  SQLite's own checkpoints would let it grow for ever: a
  // connection that finds a log left by another counts none of it as
  // copied, copies all of it again and never empties it, and every run
  // reads all of it when it opens the store.  The commit that takes the
  // log past kWalCheckpointPages empties it into the store instead.
  sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  sqlite3_wal_hook(db_, &RequestStore::after_commit, this);

  std::int64_t found = 0;
  if (!check_version(&found, error)) return false;
  // A crash must never corrupt the store, and a run that loses its last
  // transaction to a power cut loses nothing a caller relies on: a
  // write-ahead log synced at checkpoints is enough, and cheap.
  if (!execute("PRAGMA synchronous=NORMAL", error)) return false;
  if (found == 0 && !create_schema(error)) return false;
  return true;
}

RequestStore::Opened RequestStore::open_to_read(const std::string& path, int wait_ms,
                                                std::string* error) {
  switch (check_store_files(path, false, false, error)) {
    case platform::OwnFile::kMissing:
      return Opened::kMissing;
    case platform::OwnFile::kRefused:
      return Opened::kFailed;
    case platform::OwnFile::kReady:
      break;
  }
  return connect(path, SQLITE_OPEN_READONLY, wait_ms, error) ? Opened::kOpened : Opened::kFailed;
}

// Switching to the log takes the store whole for a moment, and SQLite
// fails that at once when another run reads it, rather than wait as for
// every other lock: this waits as long as the others do.
bool RequestStore::use_wal(std::string* error) {
  for (int waited = 0;; waited += kRetryStepMs) {
    SqliteStatement mode(db_, "PRAGMA journal_mode=WAL");
    const int step = mode.ok() ? mode.step() : sqlite3_errcode(db_);
    if (step == SQLITE_ROW && mode.text(0) == "wal") return true;
    // Another mode read back: the switch found the store busy.
    if ((step != SQLITE_ROW && !is_busy(step)) || waited >= wait_ms_) {
      *error = step == SQLITE_ROW ? "cannot run SQL: the store stayed busy"
                                  : sqlite_error(db_, "cannot run SQL");
      return false;
    }
    platform::sleep_ms(kRetryStepMs);
  }
}

// Another run's reader or writer may hold the log: then this run does not
// wait, and a later commit empties it.
int RequestStore::after_commit(void* store, sqlite3* db, const char* name, int pages) {
  if (pages < kWalCheckpointPages) return SQLITE_OK;
  sqlite3_busy_timeout(db, 0);
  sqlite3_wal_checkpoint_v2(db, name, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
  sqlite3_busy_timeout(db, static_cast<RequestStore*>(store)->wait_ms_);
  return SQLITE_OK;
}

bool RequestStore::read_version(std::int64_t* version, std::string* error) {
  SqliteStatement pragma(db_, "PRAGMA user_version");
  if (!pragma.ok() || pragma.step() != SQLITE_ROW) {
    *error = sqlite_error(db_, "cannot read");
    return false;
  }
  *version = pragma.integer(0);
  return true;
}

bool RequestStore::create_schema(std::string* error) {
  // WAL mode sticks to the file: set once, when the store is made.
  if (!use_wal(error)) return false;
  if (!begin(error)) return false;
  // Another run may have made it while this one waited for the lock.
  std::int64_t found = 0;
  if (!read_version(&found, error)) {
    rollback();
    return false;
  }
  if (found != 0) {
    rollback();
    return true;
  }
  const std::string set_version = format("PRAGMA user_version=%d", kRequestStoreVersion);
  if (!execute(kRequestStoreSchema, error) || !execute(set_version.c_str(), error)) {
    rollback();
    return false;
  }
  return commit(error);
}

bool RequestStore::begin(std::string* error) {
  if (!execute("BEGIN IMMEDIATE", error)) return false;
  in_transaction_ = true;
  return true;
}

bool RequestStore::commit(std::string* error) {
  if (!execute("COMMIT", error)) {
    rollback();
    return false;
  }
  in_transaction_ = false;
  return true;
}

void RequestStore::rollback() {
  if (db_ && !sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  in_transaction_ = false;
}

bool RequestStore::usage(const std::string& address, std::int64_t since, Usage* usage,
                         std::string* error) {
  SqliteStatement count(db_,
                        "SELECT COALESCE(SUM(r.files), 0), COALESCE(SUM(r.kb), 0),"
                        " COALESCE(MIN(CASE WHEN r.files > 0 OR r.kb > 0 THEN r.time END), 0)"
                        " FROM caller_addresses a JOIN requests r ON r.id = a.request_id"
                        " WHERE a.address = ?1 AND r.time >= ?2");
  count.bind(1, address);
  count.bind(2, since);
  if (!count.next_row("cannot count", error)) {
    if (error->empty()) *error = "cannot count: no sum";
    return false;
  }
  usage->Files = count.integer(0);
  usage->Kb = count.integer(1);
  usage->Oldest = count.integer(2);
  return true;
}


bool RequestStore::record(const RequestRecord& record, std::string* error) {
  const bool own_transaction = !in_transaction_;
  if (own_transaction && !begin(error)) return false;
  if (!record_rows(record, error)) {
    if (own_transaction) rollback();
    return false;
  }
  if (own_transaction) return commit(error);
  return true;
}

bool RequestStore::record_rows(const RequestRecord& record, std::string* error) {
  static const char kWhat[] = "cannot record";
  if (!recording_) recording_ = std::make_unique<Recording>(db_);
  Recording& r = *recording_;

  std::int64_t kb = 0;
  std::int64_t bytes = 0;
  for (const RecordedFile& file : record.Files) {
    kb += static_cast<std::int64_t>(file.Bytes / 1024);
    bytes += static_cast<std::int64_t>(file.Bytes);
  }
  r.request.bind(1, record.Time);
  r.request.bind(2, record.Sysop);
  r.request.bind(3, record.Address);
  r.request.bind(4, record.Secured ? 1 : 0);
  if (record.Listed >= 0) r.request.bind(5, record.Listed ? 1 : 0);
  r.request.bind_or_null(6, record.CallerIp);
  r.request.bind_or_null(7, record.Rule);
  r.request.bind(8, static_cast<std::int64_t>(record.Files.size()));
  r.request.bind(9, kb);
  r.request.bind(10, bytes);
  if (!r.request.run(kWhat, error)) return false;
  const std::int64_t id = sqlite3_last_insert_rowid(db_);

  std::vector<std::string> addresses = record.Addresses;
  if (std::find(addresses.begin(), addresses.end(), record.Address) == addresses.end())
    addresses.insert(addresses.begin(), record.Address);
  for (const std::string& text : addresses) {
    r.address.bind(1, id);
    r.address.bind(2, text);
    if (!r.address.run(kWhat, error)) return false;
  }
  for (std::size_t i = 0; i < record.Names.size(); ++i) {
    r.name.bind(1, id);
    r.name.bind(2, static_cast<std::int64_t>(i + 1));
    r.name.bind(3, record.Names[i].Name);
    r.name.bind(4, record.Names[i].Result);
    r.name.bind(5, std::int64_t{record.Names[i].Files});
    if (!r.name.run(kWhat, error)) return false;
  }
  for (const RecordedFile& sent : record.Files) {
    r.file.bind(1, id);
    r.file.bind(2, std::int64_t{sent.Line});
    r.file.bind(3, sent.Path);
    r.file.bind(4, static_cast<std::int64_t>(sent.Bytes));
    if (!r.file.run(kWhat, error)) return false;
  }
  for (const RecordedDenial& denied : record.Denials) {
    r.denial.bind(1, id);
    r.denial.bind(2, std::int64_t{denied.Line});
    r.denial.bind_or_null(3, denied.File);
    r.denial.bind(4, std::int64_t{denied.Count});
    r.denial.bind(5, denied.Kind);
    r.denial.bind_or_null(6, denied.Detail);
    if (!r.denial.run(kWhat, error)) return false;
  }
  return true;
}

bool RequestStore::remove_older(std::int64_t before, int max_requests, int* removed,
                                std::string* error) {
  static const char kWhat[] = "cannot remove old requests";
  *removed = 0;
  // The oldest requests first, found through the index by time, a bounded
  // number per run: a store left alone for years is trimmed over many
  // runs, never by one long one, and a store with nothing to remove costs
  // one look into the index and no write lock.
  std::vector<std::int64_t> old;
  {
    SqliteStatement oldest(db_, "SELECT id FROM requests WHERE time < ?1 ORDER BY time LIMIT ?2");
    oldest.bind(1, before);
    oldest.bind(2, std::int64_t{max_requests});
    while (oldest.next_row(kWhat, error)) old.push_back(oldest.integer(0));
    if (!error->empty()) return false;
  }
  if (old.empty()) return true;
  if (!begin(error)) return false;
  static const char* const kRemovals[] = {
      "DELETE FROM caller_addresses WHERE request_id = ?1",
      "DELETE FROM requested_names WHERE request_id = ?1",
      "DELETE FROM sent_files WHERE request_id = ?1",
      "DELETE FROM denials WHERE request_id = ?1",
      "DELETE FROM requests WHERE id = ?1",
  };
  int count = 0;  // of the last table, the requests themselves
  for (const char* removal_sql : kRemovals) {
    SqliteStatement removal(db_, removal_sql);
    count = 0;
    for (std::int64_t id : old) {
      removal.bind(1, id);
      if (!removal.run(kWhat, error)) {
        rollback();
        return false;
      }
      // Another run may have removed it meanwhile.
      count += sqlite3_changes(db_);
    }
  }
  if (!commit(error)) return false;
  *removed = count;
  return true;
}
