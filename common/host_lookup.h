// Internet hosts and addresses, for telling whether a caller's session came
// from the host its nodelist entry names.  The lookup is the system's own
// (getaddrinfo: /etc/hosts, DNS), bounded in time, as a run waits for it
// while its caller waits for the answer.
#ifndef FENWA_COMMON_HOST_LOOKUP_H_
#define FENWA_COMMON_HOST_LOOKUP_H_

#include <string>
#include <vector>

// |text| as an IP address written one way ("127.0.0.1", "2001:db8::1", an
// IPv4 address mapped into IPv6 written as IPv4); false when it is none.
bool normal_ip_address(const std::string& text, std::string* normal);

enum class HostLookup {
  kFound,     // |addresses| holds what the host resolves to
  kNotFound,  // the system knows no address of it
  kTimedOut,  // no answer within the time given
};

// Every address |host| resolves to, each written as normal_ip_address()
// writes it; a literal address resolves to itself.  The lookup is given up
// after |milliseconds| (it goes on in the background until the program
// ends).
HostLookup look_up_host(const std::string& host, int milliseconds,
                        std::vector<std::string>* addresses);

namespace platform {
// The system's lookup, without a bound in time: each address as text.
bool resolve_host(const std::string& host, std::vector<std::string>* addresses);
}  // namespace platform

#endif  // FENWA_COMMON_HOST_LOOKUP_H_
