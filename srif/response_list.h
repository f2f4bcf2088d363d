// The response list as the mailer gets it: the processor's list, checked
// to begin with the run's own reply packet, without what the mailer would
// send wrongly.
#ifndef FENWA_SRIF_RESPONSE_LIST_H_
#define FENWA_SRIF_RESPONSE_LIST_H_

#include <string>
#include <string_view>
#include <vector>

struct ResponseListRewrite {
  std::string Packet;                // the reply packet the first line names
  std::string Text;                  // the list for the mailer
  std::vector<std::string> LeftOut;  // paths taken out, for the log
};

// The reply packet that the first line of |processor_list| names: "-" and
// a path in |base_dir| of eight hex digits and ".PKT", the name the
// processor gives the packet of its run.  The mailer erases what a "-" line
// names after the session, so nothing else may stand there.  False when
// the first line is anything else.
bool reply_packet_named_in(std::string_view processor_list, const std::string& base_dir,
                           std::string* packet);

// Rewrites |processor_list|, whose first line must name the reply packet as
// reply_packet_named_in() asks.  The lines keep their
// bytes and line ends, but binkd cuts a path at its first blank and would
// send the wrong file or none: a line whose path holds a blank or a tab is
// left out and listed in |LeftOut|.  A line that names nothing is dropped.
// False when the first line is not such a packet.
//
// The bridge starts the processor with FENWA_NO_BLANK_PATHS=1, under which
// it answers such a file "found. Not available." and never lists it; for
// files this is a safety net for a processor run without that setting.
// The reply packet in a base directory whose path holds a blank has no
// other guard.
bool rewrite_response_list(std::string_view processor_list, const std::string& base_dir,
                           ResponseListRewrite* result);

#endif  // FENWA_SRIF_RESPONSE_LIST_H_
