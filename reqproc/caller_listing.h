// What a run learns of its caller beyond what the mailer said: whether each
// of its addresses is listed in the nodelist, with its flags, whether the
// session came from where the nodelist says the node is, the time of day,
// and whether the request is made only of bare wildcards.
//
// A listed address that the session did not prove by its password counts
// as listed only when one of the Internet hosts that its entry names (IBN,
// INA ...: nodelist.h) resolves to the caller's IP address; otherwise it
// counts as unlisted, and the log says why.  A caller ID
// that is no IP address (a modem mailer's phone number) is not checked.
// The lookups of one run take at most kHostLookupMilliseconds together.
#ifndef FENWA_REQPROC_CALLER_LISTING_H_
#define FENWA_REQPROC_CALLER_LISTING_H_

#include <functional>
#include <string>
#include <vector>

#include "caller_rules.h"
#include "host_lookup.h"
#include "request_line.h"

constexpr int kHostLookupMilliseconds = 5000;

// How a run resolves a host; look_up_host() but in tests.
using HostResolver =
    std::function<HostLookup(const std::string& host, int milliseconds,
                             std::vector<std::string>* addresses)>;

// Sets the nodelist facts of |caller| from the NODES.KLT at |nodes_path|.
// Returns the lines the log gets, each ending in "\n".
std::string add_nodelist_facts(const std::string& nodes_path, const HostResolver& resolve,
                               CallerFacts* caller);

// Sets the time and the kind of request.
void add_request_facts(const std::vector<RequestLine>& lines, std::int64_t now,
                       CallerFacts* caller);

#endif  // FENWA_REQPROC_CALLER_LISTING_H_
