/*
 * Fills in what the nodelist and the request tell of a caller. add_nodelist_facts first marks
 * every address unknown and looks all of them up at once. Then, for each listed address that the
 * password did not prove and whose session came from an IP address, HostCheck tests whether a host
 * named by the entry resolves to that IP. It returns one summary line, then one reason line for
 * each address taken as unlisted. add_request_facts sets the minute of the day and whether every
 * request line is a bare wildcard.
 */
#include "caller_listing.h"

#include <chrono>
#include <ctime>

#include "nodelist.h"
#include "text.h"

namespace {

std::string address_text(const FidoAddress& a) {
  // The point is shown only when it is nonzero, as in 2:5020/1 or 2:5020/1.99.
  return a.point ? format("%u:%u/%u.%u", a.zone, a.net, a.node, a.point)
                 : format("%u:%u/%u", a.zone, a.net, a.node);
}

std::string joined(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words) text += (text.empty() ? "" : ", ") + printable(word);
  return text;
}

// Checks the hosts of one listed address against the session's IP
// address; empty when one of them is it, else why the address is taken
// as unlisted.
class HostCheck {
 public:
  // The deadline is set once here, so all lookups made through one HostCheck share
  // kHostLookupMilliseconds, however many addresses are checked.
  HostCheck(const HostResolver& resolve, std::string ip)
      : resolve_(resolve), ip_(std::move(ip)),
        deadline_(std::chrono::steady_clock::now() +
                  std::chrono::milliseconds(kHostLookupMilliseconds)) {}

  std::string mismatch(const NodeEntry& entry) {
    const std::vector<std::string> hosts = entry_hosts(entry);
    if (hosts.empty())
      return "the nodelist gives it no Internet host, and the session came from " + ip_;
    std::string unanswered;
    for (const std::string& host : hosts) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline_ - std::chrono::steady_clock::now());
      std::vector<std::string> addresses;
      // Once the deadline has passed, the resolver is not called and the host counts as timed out.
      const HostLookup result =
          left.count() > 0 ? resolve_(host, static_cast<int>(left.count()), &addresses)
                           : HostLookup::kTimedOut;
      // Only the last host that timed out is kept for the message, and a timeout does not stop the
      // later hosts from being tried.
      if (result == HostLookup::kTimedOut) unanswered = host;
      for (const std::string& address : addresses)
        if (address == ip_) return std::string();
    }
    std::string why = "the session came from " + ip_ + ", not from its host in the nodelist (" +
                      joined(hosts) + ")";
    if (!unanswered.empty())
      why += format("; the lookup of %s gave no answer within %d s", printable(unanswered).c_str(),
                    kHostLookupMilliseconds / 1000);
    return why;
  }

 private:
  const HostResolver& resolve_;
  std::string ip_;
  std::chrono::steady_clock::time_point deadline_;
};

}  // namespace

std::string add_nodelist_facts(const std::string& nodes_path, const HostResolver& resolve,
                               CallerFacts* caller) {
  // Every address is reset before the lookup, so the early returns below leave each Listed at -1,
  // unknown.
  std::vector<FidoAddress> wanted;
  for (CallerAddress& address : caller->Addresses) {
    wanted.push_back(address.Address);
    // What the mailer said counts for nothing beside the nodelist.
    address.Listed = -1;
    address.Entry.reset();
  }
  std::vector<std::optional<NodeEntry>> entries;
  std::string source;
  switch (look_up_nodes(nodes_path, wanted, &entries, &source)) {
    case NodesRead::kRead:
      break;
    case NodesRead::kMissing:
      return "? There is no nodelist lookup " + printable(nodes_path) +
             " (kltidx2 makes it): whether the caller is listed is not known.\n";
    case NodesRead::kDamaged:
      return "? The nodelist lookup " + printable(nodes_path) +
             " is damaged (kltidx2 makes it again): whether the caller is listed is not known.\n";
  }
  std::string ip;
  const bool known_ip = normal_ip_address(caller->CallerId, &ip);
  HostCheck hosts(resolve, ip);
  std::string log, listed;
  for (std::size_t i = 0; i < caller->Addresses.size(); ++i) {
    CallerAddress& address = caller->Addresses[i];
    // entries is read by the same index as Addresses, since wanted was built in that order.
    const std::optional<NodeEntry>& entry = entries[i];
    const std::string shown = address_text(address.Address);
    int is_listed = entry && entry_is_listed(*entry) ? 1 : 0;
    // An address the session proved by its password needs no proof by
    // where the session came from.
    if (is_listed && known_ip && !address.Proved) {
      const std::string why = hosts.mismatch(*entry);
      if (!why.empty()) {
        log += "? " + shown + " is taken as unlisted: " + why + ".\n";
        is_listed = 0;
      }
    }
    address.Listed = is_listed;
    address.Entry = entry;
    // An entry that exists but does not count as listed reads listed Down for a Down node, and
    // taken as unlisted otherwise.
    listed += (listed.empty() ? "" : ", ") + shown + " " +
              (!entry ? "not listed"
               : is_listed ? std::string("listed (") + node_kind_word(entry->Kind) + ")"
               : entry->Kind == NodeKind::kDown ? "listed Down"
                                                : "taken as unlisted");
  }
  return ": Nodelist " + printable(source) + ": " + listed + ".\n" + log;
}

void add_request_facts(const std::vector<RequestLine>& lines, std::int64_t now,
                       CallerFacts* caller) {
  const std::time_t t = static_cast<std::time_t>(now);
  // If localtime fails, MinuteOfDay keeps its value; at 14:35 it becomes 875.
  if (const std::tm* local = std::localtime(&t))
    caller->MinuteOfDay = local->tm_hour * 60 + local->tm_min;
  // An empty request is never bare, and a line flagged TooLong makes the whole request not bare.
  bool bare = !lines.empty();
  for (const RequestLine& line : lines) bare = bare && !line.TooLong && is_bare_wildcard(line.Name);
  caller->BareWildcards = bare;
}
