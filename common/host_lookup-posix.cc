/*
 * Writes address text one way through inet_pton and inet_ntop, and lists every address getaddrinfo
 * gives for a host name.
 */
#include "host_lookup.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>

bool normal_ip_address(const std::string& text, std::string* normal) {
  char written[INET6_ADDRSTRLEN];
  in_addr v4;
  if (inet_pton(AF_INET, text.c_str(), &v4) == 1) {
    *normal = inet_ntop(AF_INET, &v4, written, sizeof written);
    return true;
  }
  in6_addr v6;
  if (inet_pton(AF_INET6, text.c_str(), &v6) != 1) return false;
  if (IN6_IS_ADDR_V4MAPPED(&v6)) {
    std::memcpy(&v4, &v6.s6_addr[12], 4);
    *normal = inet_ntop(AF_INET, &v4, written, sizeof written);
  } else {
    *normal = inet_ntop(AF_INET6, &v6, written, sizeof written);
  }
  return true;
}

namespace platform {

bool resolve_host(const std::string& host, std::vector<std::string>* addresses) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  // One socket type, so that getaddrinfo does not list each address once per type.
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &list) != 0) return false;
  for (const addrinfo* at = list; at; at = at->ai_next) {
    char written[INET6_ADDRSTRLEN];
    const void* bytes = nullptr;
    if (at->ai_family == AF_INET)
      bytes = &reinterpret_cast<const sockaddr_in*>(at->ai_addr)->sin_addr;
    else if (at->ai_family == AF_INET6)
      bytes = &reinterpret_cast<const sockaddr_in6*>(at->ai_addr)->sin6_addr;
    // Families other than IPv4 and IPv6 are skipped; |addresses| is appended to, not cleared, and
    // the call still succeeds when nothing is added.
    if (bytes && inet_ntop(at->ai_family, bytes, written, sizeof written))
      addresses->push_back(written);
  }
  freeaddrinfo(list);
  return true;
}

}  // namespace platform
