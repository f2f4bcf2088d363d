#include "host_lookup.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

TEST(HostLookupTest, AddressesAreWrittenOneWay) {
  struct Case {
    const char* text;
    const char* normal;  // nullptr: no IP address
  } cases[] = {
      {"127.0.0.1", "127.0.0.1"},
      {"::ffff:127.0.0.1", "127.0.0.1"},  // as a dual-stack socket reports IPv4
      {"2001:DB8:0:0::1", "2001:db8::1"},
      {"::1", "::1"},
      {"localhost", nullptr},
      {"127.0.0.1:24554", nullptr},
      {"", nullptr},
      {"+7-495-555-0100", nullptr},  // a phone number as a modem mailer gives it
  };
  for (const Case& c : cases) {
    std::string normal;
    EXPECT_EQ(normal_ip_address(c.text, &normal), c.normal != nullptr) << c.text;
    if (c.normal) {
      EXPECT_EQ(normal, c.normal) << c.text;
    }
  }
}

TEST(HostLookupTest, ANameAndALiteralAddress) {
  std::vector<std::string> addresses;
  ASSERT_EQ(look_up_host("::ffff:10.1.2.3", 5000, &addresses), HostLookup::kFound);
  EXPECT_EQ(addresses, std::vector<std::string>{"10.1.2.3"});
  // The tests' hosts are names the system's hosts file gives 127.0.0.1.
  ASSERT_EQ(look_up_host("localhost", 5000, &addresses), HostLookup::kFound);
  EXPECT_NE(std::find(addresses.begin(), addresses.end(), "127.0.0.1"), addresses.end());
}

}  // namespace
