// Reading the request store for a report.  The store is opened read-only:
// fenwastat never creates, changes or locks it against the processor (the
// store's write-ahead log lets a reader and writers work side by side).
#ifndef FENWA_STAT_STORE_READER_H_
#define FENWA_STAT_STORE_READER_H_

#include <string>

#include "report.h"

enum class StoreReadResult {
  kRead,
  kMissing,  // there is no file at the path: no request was recorded yet
  kFailed,   // unreadable, no request store, of a newer version, or SQLite failed
};

// Fills |report| for |query| from the store at |path|; on kFailed, |*error|
// says why.
StoreReadResult read_report(const std::string& path, const ReportQuery& query, Report* report,
                            std::string* error);

#endif  // FENWA_STAT_STORE_READER_H_
