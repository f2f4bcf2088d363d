// Recorded requests made up for the tests and the benchmark of fenwastat:
// the same number always gives the same request, so a store of a million
// needs no list of them.  Among the callers are hostile ones whose sysop
// names carry markup, a formula, control bytes and code-page letters.
#ifndef FENWA_STAT_SAMPLE_REQUESTS_H_
#define FENWA_STAT_SAMPLE_REQUESTS_H_

#include <cstdint>
#include <string>
#include <vector>

#include "request_store.h"

struct SampleShape {
  std::int64_t count = 100;  // requests 0 to count - 1, oldest first
  std::int64_t today = 0;    // the day of the newest requests
  int days = 7;              // requests fall evenly on today and the days before
  int callers = 12;          // distinct main addresses
};

// The sysop names of the first callers; caller N has name N modulo their
// number, followed by its number when it is past them.
extern const std::vector<std::string> kSampleSysops;

// Request |n| of |shape|'s count: no earlier than request n - 1, of one of
// the callers, asking for one to three names of which some are found, some
// denied and some not found.
RequestRecord sample_request(std::int64_t n, const SampleShape& shape);

// Records every request of |shape| into the store at |path| in one
// transaction, through the store's own recording, creating the store when
// missing; false with |*error|.
bool record_samples(const std::string& path, const SampleShape& shape, std::string* error);

#endif  // FENWA_STAT_SAMPLE_REQUESTS_H_
