// A prepared SQLite statement that is finalized however the function that
// made it ends, and the one way the request store, the processor, fenwastat
// and the test filler tell an SQLite failure: false, with |*error| saying
// what could not be done and SQLite's own words ("cannot record: disk I/O
// error").
#ifndef FENWA_COMMON_SQLITE_STATEMENT_H_
#define FENWA_COMMON_SQLITE_STATEMENT_H_

#include <cstdint>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

// "|what|: SQLite's words for the last failure on |db|".
std::string sqlite_error(sqlite3* db, const char* what);

// Runs |sql|, statements without rows; false with sqlite_error(db, what).
bool sqlite_execute(sqlite3* db, const char* sql, const char* what, std::string* error);

class SqliteStatement {
 public:
  // On a failure ok() is false and sqlite3_errmsg(db) says why.
  SqliteStatement(sqlite3* db, const char* sql);
  SqliteStatement(sqlite3* db, const std::string& sql) : SqliteStatement(db, sql.c_str()) {}
  ~SqliteStatement();
  SqliteStatement(const SqliteStatement&) = delete;
  SqliteStatement& operator=(const SqliteStatement&) = delete;

  bool ok() const { return stmt_ != nullptr; }
  void bind(int index, std::int64_t value);
  // Caller text goes in as a bound value, never into the SQL text.
  void bind(int index, const std::string& text);
  // Empty text is stored as NULL: the column has no value.
  void bind_or_null(int index, const std::string& text);
  // SQLITE_ROW, SQLITE_DONE or an error code.
  int step();
  // Ready to run again, with every parameter unbound.
  void reset();
  // Runs a statement that gives no rows to its end and makes it ready to
  // run again; false with sqlite_error(db, what) when that failed.
  bool run(const char* what, std::string* error);
  // The next row; false at the end, and on a failure, which |*error| then
  // tells (left alone at the end).
  bool next_row(const char* what, std::string* error);
  std::int64_t integer(int column);
  // NULL reads as empty text.
  std::string text(int column);

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
};

#endif  // FENWA_COMMON_SQLITE_STATEMENT_H_
