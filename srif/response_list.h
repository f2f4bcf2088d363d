// The response list as the mailer gets it: the processor's list with the
// reply packet under its own name, and without what the mailer would send
// wrongly.
#ifndef FENWA_SRIF_RESPONSE_LIST_H_
#define FENWA_SRIF_RESPONSE_LIST_H_

#include <string>
#include <vector>

struct ResponseListRewrite {
  std::string Text;                    // the list for the mailer
  std::vector<std::string> LeftOut;   // paths taken out, for the log
};

// Rewrites |processor_list|, whose first line must be "-" followed by
// |processor_packet|, so that this line names |packet| instead.  Lines end
// in CR LF and otherwise keep their bytes.  binkd cuts a path at its first
// blank and would send the wrong file or none, so a line whose path holds a
// blank or a tab is left out and listed in |LeftOut|.  An empty
// |processor_list| (the processor refused the caller before it listed
// anything) gives the packet line alone.  False when the first line is
// not the expected one.
bool rewrite_response_list(const std::string& processor_list, const std::string& processor_packet,
                           const std::string& packet, ResponseListRewrite* result);

#endif  // FENWA_SRIF_RESPONSE_LIST_H_
