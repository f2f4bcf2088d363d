/*
 * Tests add_nodelist_facts against a nodelist lookup built in a scratch directory. The lookup
 * holds the sample nodelist plus one node whose first host never answers, and names are resolved
 * through a fixed table instead of the system. The table cases check both the Listed value of each
 * address and the exact log text. Another test checks that a missing or damaged lookup leaves the
 * listing unknown, and the last one checks the bare-wildcard flag of add_request_facts.
 */
#include "caller_listing.h"

#include <gtest/gtest.h>

#include <map>

#include "file_util.h"
#include "make_address.h"
#include "sample_nodelist.h"
#include "scratch_dir.h"

namespace {

// The hosts file of the tests: names the system would resolve, and one
// that never answers.
HostLookup fake_lookup(const std::string& host, int, std::vector<std::string>* addresses) {
  static const std::map<std::string, std::vector<std::string>> hosts = {
      {"localhost", {"127.0.0.1", "::1"}},
      {"127.0.0.1", {"127.0.0.1"}},
      {"hub.example", {"192.0.2.100"}},
      {"node5.example", {"192.0.2.5"}},
      {"2001:db8::6", {"2001:db8::6"}},
  };
  addresses->clear();
  // The slow host reports a timeout at once rather than waiting, so the shared deadline is not
  // used up and the next host is still tried.
  if (host == "slow.example") return HostLookup::kTimedOut;
  const auto found = hosts.find(host);
  if (found == hosts.end()) return HostLookup::kNotFound;
  *addresses = found->second;
  return HostLookup::kFound;
}

class CallerListingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<NodeEntry> entries;
    std::vector<NodelistProblem> problems;
    parse_nodelist(kSampleNodelist, &entries, &problems);
    NodeEntry slow;
    slow.Address = address(2, 5020, 77);
    // The host that times out comes first, so the cases for this node show that a timeout does not
    // end the check; the log lists the hosts in this order.
    slow.Flags = "IBN:slow.example,INA:127.0.0.1";
    entries.push_back(slow);
    write_file(nodes_path(), encode_nodes(entries, "/nodelist/NODELIST.352"));
  }
  std::string nodes_path() const { return dir_.file("NODES.KLT"); }

  ScratchDir dir_;
};

TEST_F(CallerListingTest, EachAddressIsListedByTheNodelistAndWhereTheSessionCameFrom) {
  // Each case starts with Listed at 1, so a value left from the mailer would show. A proved
  // address, or a caller ID that is a phone number, skips the host check. The point 2:5020/1.99
  // has no entry and reads not listed, while point 1 of the same node is listed.
  struct Case {
    const char* what;
    std::vector<FidoAddress> addresses;
    bool proved;
    const char* ip;
    std::vector<int> listed;
    const char* log;
  } cases[] = {
      {"a listed node from its host", {address(2, 5020, 1)}, false, "127.0.0.1", {1},
       ": Nodelist /nodelist/NODELIST.352: 2:5020/1 listed (Node).\n"},
      {"from its host by IPv6, as a dual-stack socket gives IPv4", {address(2, 5020, 1)}, false,
       "::ffff:127.0.0.1", {1}, ": Nodelist /nodelist/NODELIST.352: 2:5020/1 listed (Node).\n"},
      {"a stranger claiming a listed node", {address(2, 5020, 1)}, false, "10.9.9.9", {0},
       ": Nodelist /nodelist/NODELIST.352: 2:5020/1 taken as unlisted.\n"
       "? 2:5020/1 is taken as unlisted: the session came from 10.9.9.9, not from its host in "
       "the nodelist (localhost).\n"},
      {"the same with a password", {address(2, 5020, 1)}, true, "10.9.9.9", {1},
       ": Nodelist /nodelist/NODELIST.352: 2:5020/1 listed (Node).\n"},
      {"a modem caller's number", {address(2, 5020, 1)}, false, "+7-495-555-0100", {1},
       ": Nodelist /nodelist/NODELIST.352: 2:5020/1 listed (Node).\n"},
      {"Pvt by its INA", {address(2, 5020, 2)}, false, "127.0.0.1", {1},
       ": Nodelist /nodelist/NODELIST.352: 2:5020/2 listed (Pvt).\n"},
      {"Hold without a host", {address(2, 5020, 3)}, false, "127.0.0.1", {0},
       ": Nodelist /nodelist/NODELIST.352: 2:5020/3 taken as unlisted.\n"
       "? 2:5020/3 is taken as unlisted: the nodelist gives it no Internet host, and the session "
       "came from 127.0.0.1.\n"},
      {"Down", {address(2, 5020, 4)}, false, "127.0.0.1", {0},
       ": Nodelist /nodelist/NODELIST.352: 2:5020/4 listed Down.\n"},
      {"a point of a listed node", {address(2, 5020, 1, 99), address(2, 5020, 1, 1)}, false,
       "127.0.0.1", {0, 1},
       ": Nodelist /nodelist/NODELIST.352: 2:5020/1.99 not listed, 2:5020/1.1 listed (Point).\n"},
      {"a lookup without an answer", {address(2, 5020, 77)}, false, "192.0.2.1", {0},
       ": Nodelist /nodelist/NODELIST.352: 2:5020/77 taken as unlisted.\n"
       "? 2:5020/77 is taken as unlisted: the session came from 192.0.2.1, not from its host in "
       "the nodelist (slow.example, 127.0.0.1); the lookup of slow.example gave no answer "
       "within 5 s.\n"},
      {"the second host answers", {address(2, 5020, 77)}, false, "127.0.0.1", {1},
       ": Nodelist /nodelist/NODELIST.352: 2:5020/77 listed (Node).\n"},
  };
  for (const Case& c : cases) {
    CallerFacts caller;
    for (const FidoAddress& a : c.addresses)
      // What the mailer said of the listing counts for nothing now.
      caller.Addresses.push_back(CallerAddress{a, c.proved, 1, std::nullopt});
    caller.CallerId = c.ip;
    EXPECT_EQ(add_nodelist_facts(nodes_path(), fake_lookup, &caller), c.log) << c.what;
    std::vector<int> listed;
    for (const CallerAddress& a : caller.Addresses) listed.push_back(a.Listed);
    EXPECT_EQ(listed, c.listed) << c.what;
  }
}

TEST_F(CallerListingTest, WithoutAUsableLookupTheListingIsUnknown) {
  // The first pass removes the file and the second writes a text the reader rejects, covering both
  // early returns.
  for (const std::string& text : {std::string(), std::string("FENWA NODES 1 x\n2:1/1.0 Node - -\n")}) {
    if (text.empty())
      std::remove(nodes_path().c_str());
    else
      write_file(nodes_path(), text);
    CallerFacts caller;
    caller.Addresses = {CallerAddress{address(2, 1, 1), false, 1, std::nullopt}};
    const std::string log = add_nodelist_facts(nodes_path(), fake_lookup, &caller);
    EXPECT_EQ(log.substr(0, 2), "? ") << log;
    EXPECT_NE(log.find("whether the caller is listed is not known"), std::string::npos) << log;
    // The reset to -1 survives the early return, in place of the 1 the address started with.
    EXPECT_EQ(caller.Addresses[0].Listed, -1);
  }
}

TEST(RequestFactsTest, ARequestOfBareWildcards) {
  auto lines = [](const std::vector<const char*>& names) {
    std::vector<RequestLine> out;
    for (const char* name : names) {
      RequestLine line;
      line.Name = name;
      out.push_back(line);
    }
    return out;
  };
  struct Case {
    std::vector<RequestLine> request;
    bool bare;
  } cases[] = {
      {lines({"*"}), true},
      {lines({"*.*", "*"}), true},
      {lines({"*.*", "FILES"}), false},
      {lines({"*.ZIP"}), false},
      {lines({}), false},
  };
  for (const Case& c : cases) {
    CallerFacts caller;
    // Time 0 is passed since only BareWildcards is checked.
    add_request_facts(c.request, 0, &caller);
    EXPECT_EQ(caller.BareWildcards, c.bare) << c.request.size();
  }
}

}  // namespace
