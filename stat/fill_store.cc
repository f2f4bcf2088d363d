// Fills a request store with made-up requests, for the benchmarks and the
// browser test of fenwastat:
//   fill_request_store STORE COUNT DAYS CALLERS
// The newest requests fall on today (UTC).  They go in through the store's
// own recording, in one transaction, so that a filled store holds exactly
// what the processor would have written.
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "report.h"
#include "sample_requests.h"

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
  std::string error;
  if (!record_samples(argv[1], shape, &error)) {
    std::fprintf(stderr, "fill_request_store: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
