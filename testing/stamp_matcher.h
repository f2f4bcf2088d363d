// Log lines carry the time of the run; tests compare them without it.
#ifndef FENWA_TESTING_STAMP_MATCHER_H_
#define FENWA_TESTING_STAMP_MATCHER_H_

#include <string>

// |log| with every 24-character time stamp ("Sun Nov 24 23:59:58 1995")
// replaced by "<stamp>".
std::string unstamp(const std::string& log);

#endif  // FENWA_TESTING_STAMP_MATCHER_H_
