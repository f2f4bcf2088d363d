// A prepared SQLite statement that is finalized however the function that
// made it ends.  The request store and its readers share it.
#ifndef FENWA_COMMON_SQLITE_STATEMENT_H_
#define FENWA_COMMON_SQLITE_STATEMENT_H_

#include <cstdint>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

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
  std::int64_t integer(int column);
  // NULL reads as empty text.
  std::string text(int column);

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

#endif  // FENWA_COMMON_SQLITE_STATEMENT_H_
