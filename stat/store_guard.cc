/*
 * Guards fenwastat's read of a store in three steps that read_report runs in order.
 * check_store_files looks at the store and its -wal and -shm files by their link status before
 * anything opens them. guard_connection then sets limits on the opened connection.
 * check_store_schema asks sqlite_master and table_xinfo whether each of the five tables read is a
 * plain table.
 */
#include "store_guard.h"

#include <sqlite3.h>

#include "file_status.h"
#include "sqlite_statement.h"

namespace {

// The tables the report reads.
const char* const kReadTables[] = {"requests", "caller_addresses", "requested_names", "sent_files",
                                   "denials"};

// Why the file at |path| may not be read, or "" when it may.
std::string refusal(const std::string& path) {
  switch (platform::link_status(path).Kind) {
    case platform::FileKind::kMissing:
    case platform::FileKind::kRegular:
      // A missing companion is allowed; a missing store itself is already caught earlier, in
      // check_store_files.
      return "";
    case platform::FileKind::kLink:
      return "is a symbolic link";
    default:
      return "is not a regular file";
  }
}

bool fail(sqlite3* db, std::string* error) {
  *error = std::string("cannot read the store's schema: ") + sqlite3_errmsg(db);
  return false;
}

// True when |table| of the store is a plain table whose columns are all
// stored: no view, no virtual table, no generated column.
bool is_plain_table(sqlite3* db, const char* table, std::string* error) {
  SqliteStatement entry(db, "SELECT type, sql FROM sqlite_master WHERE name = ?1");
  if (!entry.ok()) return fail(db, error);
  entry.bind(1, std::string(table));
  const int step = entry.step();
  if (step != SQLITE_ROW && step != SQLITE_DONE) return fail(db, error);
  if (step == SQLITE_DONE) {
    *error = std::string("it has no table \"") + table + "\": it is no request store";
    return false;
  }
  const std::string type = entry.text(0);
  const std::string sql = entry.text(1);
  // A virtual table is listed with type "table", so only its CREATE text tells it apart; "CREATE
  // VIRTUAL TABLE" is exactly 20 characters long.
  if (type != "table" || sql.compare(0, 20, "CREATE VIRTUAL TABLE") == 0) {
    *error = std::string("\"") + table + "\" is a " +
             (type == "table" ? std::string("virtual table") : type) +
             ", not a table of the request store";
    return false;
  }
  // table_xinfo, unlike table_info, also lists generated columns, which the test of column 6
  // needs.
  SqliteStatement columns(db, std::string("PRAGMA table_xinfo(\"") + table + "\")");
  if (!columns.ok()) return fail(db, error);
  int row;
  while ((row = columns.step()) == SQLITE_ROW) {
    // Column 6 is "hidden": 0 for a stored column, 2 or 3 for a generated one.
    if (columns.integer(6) != 0) {
      *error = std::string("\"") + table + "\" has a computed column \"" + columns.text(1) +
               "\": it is no table of the request store";
      return false;
    }
  }
  // The loop also stops on an error; only reaching SQLITE_DONE means that every column was seen.
  return row == SQLITE_DONE || fail(db, error);
}

}  // namespace

StoreFiles check_store_files(const std::string& path, std::string* error) {
  // A dangling link has the link status kLink, not kMissing, so it is refused rather than taken
  // for an absent store.
  if (platform::link_status(path).Kind == platform::FileKind::kMissing) return StoreFiles::kMissing;
  std::string why = refusal(path);
  if (!why.empty()) {
    *error = "it " + why;
    return StoreFiles::kRefused;
  }
  for (const char* suffix : {"-wal", "-shm"}) {
    why = refusal(path + suffix);
    if (!why.empty()) {
      *error = "its " + std::string(suffix + 1) + " file " + path + suffix + " " + why;
      return StoreFiles::kRefused;
    }
  }
  return StoreFiles::kRegular;
}

void guard_connection(sqlite3* db) {
  // A longer text or blob then fails its read with SQLite's "string or blob too big" instead of
  // being loaded.
  sqlite3_limit(db, SQLITE_LIMIT_LENGTH, kLongestValue);
  sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
  sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
}

bool check_store_schema(sqlite3* db, std::string* error) {
  for (const char* table : kReadTables)
    if (!is_plain_table(db, table, error)) return false;
  return true;
}
