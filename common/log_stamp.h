// The time stamp of log lines, shared by the request processor and the
// SRIF bridge, which write into the same log.
#ifndef FENWA_COMMON_LOG_STAMP_H_
#define FENWA_COMMON_LOG_STAMP_H_

#include <string>

// "Jan" to "Dec" for months 0 to 11, as the log and the reply write them.
const char* month_name(int month);

// The 24-character stamp of the current local time: "Wed Jan  5 09:08:07 2000".
std::string log_stamp();

#endif  // FENWA_COMMON_LOG_STAMP_H_
