// What fenwastat checks before it reads a store that another user may have
// written (the base directory is the mailer's user's): a FIFO in the
// store's place would stall the open for good, a link would show the
// reader's rights to whatever it leads to, and a view, a virtual table or
// a computed column under a table's name would run whatever its maker
// wrote, a recursive view without end.  Only the store's own tables, as
// tables, are read, and no value longer than any the processor writes.
#ifndef FENWA_STAT_STORE_GUARD_H_
#define FENWA_STAT_STORE_GUARD_H_

#include <string>

struct sqlite3;

enum class StoreFiles {
  kRegular,  // the store is a regular file, and so are its companions if there
  kMissing,  // nothing at the path, not even a link
  kRefused,  // the reason is in |*error|
};

// The store at |path| and its write-ahead log and shared-memory file
// beside it: each must be missing or a regular file that is no link.
// Nothing is opened.
StoreFiles check_store_files(const std::string& path, std::string* error);

// Limits the connection for reading a store from elsewhere: values no
// longer than kLongestValue, no function of the schema that is not
// harmless, the schema unchangeable.
void guard_connection(sqlite3* db);

// The longest text or blob read from the store; the processor writes
// names, paths and rule texts far shorter.
constexpr int kLongestValue = 1 << 20;

// True when every table fenwastat reads is a plain table of stored
// columns; otherwise |*error| names the first that is not.
bool check_store_schema(sqlite3* db, std::string* error);

#endif  // FENWA_STAT_STORE_GUARD_H_
