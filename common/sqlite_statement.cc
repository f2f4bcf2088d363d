/*
 * Wraps SQLite's C calls so that every failure comes back as false, with a message from
 * sqlite_error: the caller's words for the action, then SQLite's own. A SqliteStatement prepares
 * its SQL once, is bound and stepped, and is reset to run again. Its destructor finalizes it. A
 * failed prepare leaves stmt_ null, which run and next_row report as a failure instead of
 * stepping.
 */
#include "sqlite_statement.h"

#include <sqlite3.h>

std::string sqlite_error(sqlite3* db, const char* what) {
  return std::string(what) + ": " + (db ? sqlite3_errmsg(db) : "out of memory");
}

bool sqlite_execute(sqlite3* db, const char* sql, const char* what, std::string* error) {
  if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK) return true;
  *error = sqlite_error(db, what);
  return false;
}

SqliteStatement::SqliteStatement(sqlite3* db, const char* sql) : db_(db) {
  if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) stmt_ = nullptr;
}

SqliteStatement::~SqliteStatement() { sqlite3_finalize(stmt_); }

void SqliteStatement::bind(int index, std::int64_t value) {
  sqlite3_bind_int64(stmt_, index, value);
}

void SqliteStatement::bind(int index, const std::string& text) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes, so |text| may end before the statement is
  // stepped.
  sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

void SqliteStatement::bind_or_null(int index, const std::string& text) {
  if (text.empty())
    sqlite3_bind_null(stmt_, index);
  else
    bind(index, text);
}

int SqliteStatement::step() { return sqlite3_step(stmt_); }

void SqliteStatement::reset() {
  sqlite3_reset(stmt_);
  // sqlite3_reset keeps the bound values, and clearing them makes the next run start with every
  // parameter NULL.
  sqlite3_clear_bindings(stmt_);
}

bool SqliteStatement::run(const char* what, std::string* error) {
  const bool done = stmt_ && step() == SQLITE_DONE;
  if (!done) *error = sqlite_error(db_, what);
  reset();
  return done;
}

bool SqliteStatement::next_row(const char* what, std::string* error) {
  const int step_result = stmt_ ? step() : SQLITE_ERROR;
  if (step_result == SQLITE_ROW) return true;
  if (step_result != SQLITE_DONE) *error = sqlite_error(db_, what);
  return false;
}

std::int64_t SqliteStatement::integer(int column) { return sqlite3_column_int64(stmt_, column); }

std::string SqliteStatement::text(int column) {
  const unsigned char* bytes = sqlite3_column_text(stmt_, column);
  if (!bytes) return std::string();
  // The length comes from sqlite3_column_bytes, so a NUL byte inside the value does not cut it
  // short.
  return std::string(reinterpret_cast<const char*>(bytes),
                     static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
}
