// The time stamp of log lines, shared by the request processor and the
// SRIF bridge, which write into the same log.
#ifndef FENWA_COMMON_LOG_STAMP_H_
#define FENWA_COMMON_LOG_STAMP_H_

#include <string>

// "Jan" to "Dec" for months 0 to 11, as the log and the reply write them.
const char* month_name(int month);

// The 24-character stamp of the current local time: "Wed Jan  5 09:08:07 2000".
std::string log_stamp();

// The head of a log line in the shape of binkd's log, for logs that runs
// side by side share: |mark|, the day, month and local time, and the
// process id in brackets, each followed by a blank:
// "? 05 Jan 09:08:07 [4711] ".
std::string shared_log_line_head(char mark);

#endif  // FENWA_COMMON_LOG_STAMP_H_
