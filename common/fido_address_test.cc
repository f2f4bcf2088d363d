/*
 * Checks the Fido address parser, the mask parser's agreement with it on single parts, and the two
 * rules for the system's own addresses. Each test is table-driven: a row pairs an input with its
 * expected outcome, and every assertion is tagged with the input text so that a failing row can be
 * found.
 */
#include "fido_address.h"

#include <gtest/gtest.h>

#include "caller_rules.h"
#include "make_address.h"

namespace {

// Writes all four parts, point included, so that comparisons and failure messages show the whole
// address; 2:240/1 comes out as "2:240/1.0".
std::string text(const FidoAddress& a) {
  return std::to_string(a.zone) + ":" + std::to_string(a.net) + "/" + std::to_string(a.node) +
         "." + std::to_string(a.point);
}

// The rows check only the four numbers, so a domain after "@", even an empty one, only has to be
// accepted; a missing point reads as 0, and 65536, a missing zone or node, a dot with no point,
// trailing letters, a sign and empty text are refused.
TEST(FidoAddressTest, FourAndFiveDimensions) {
  struct Case {
    const char* text;
    bool ok;
    unsigned zone, net, node, point;
  } cases[] = {
      {"2:240/1", true, 2, 240, 1, 0},
      {"2:240/1.0", true, 2, 240, 1, 0},
      {"2:240/1.7@fidonet", true, 2, 240, 1, 7},
      {"21:1/100@fsxnet", true, 21, 1, 100, 0},
      {"65535:65535/65535.65535", true, 65535, 65535, 65535, 65535},
      {"2:240/1@", true, 2, 240, 1, 0},
      {"65536:1/1", false, 0, 0, 0, 0},
      {"2:240", false, 0, 0, 0, 0},
      {"240/1", false, 0, 0, 0, 0},
      {"2:240/1.", false, 0, 0, 0, 0},
      {"2:240/1x", false, 0, 0, 0, 0},
      {"2:-1/1", false, 0, 0, 0, 0},
      {"", false, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    FidoAddress a;
    // ASSERT ends the test on a wrong verdict, as the parts of a wrongly judged row would mean
    // nothing.
    ASSERT_EQ(c.ok, parse_fido_address(c.text, &a)) << c.text;
    // Refused rows carry zeros only to fill the struct; what the parser leaves in |a| then is not
    // checked.
    if (!c.ok) continue;
    EXPECT_EQ(c.zone, a.zone) << c.text;
    EXPECT_EQ(c.net, a.net) << c.text;
    EXPECT_EQ(c.node, a.node) << c.text;
    EXPECT_EQ(c.point, a.point) << c.text;
  }
}

// Address masks take their parts with the address parser's rule: a mask
// part other than "*" is good exactly where an address part is.
TEST(FidoAddressTest, MaskPartsAreAddressParts) {
  // The rows probe leading zeros, one past the 16-bit range, a value past 32 bits, and empty,
  // signed, letter-tailed and space-led text; the test fixes only that all the parsers agree on
  // each, not which pass.
  const char* parts[] = {"0", "1", "65535", "00065535", "000000000000001", "65536",
                         "99999999999", "", "-1", "+1", "1x", " 1"};
  for (const char* part : parts) {
    std::uint16_t value = 0;
    FidoAddress a;
    AddressMask mask;
    const bool ok = parse_address_part(part, &value);
    EXPECT_EQ(ok, parse_fido_address(std::string("2:240/") + part, &a)) << part;
    // The same part as a mask's node and then as its net, so that both positions follow the rule.
    EXPECT_EQ(ok, parse_address_mask(std::string("2:240/") + part, &mask)) << part;
    EXPECT_EQ(ok, parse_address_mask(std::string("2:") + part + "/1", &mask)) << part;
    if (ok) {
      // A part that passes alone must give the same number in context: if "00065535" passes, both
      // must give 65535.
      EXPECT_EQ(value, a.node) << part;
    }
  }
}

// Own means equal to the main address or to a further one, point included: 2:241/5.1 is not the
// main 2:241/5, and 21:3/7 is not the further 21:3/7.2.
TEST(FidoAddressTest, OwnAddressesAreTheMainAndTheFurtherOnesPointIncluded) {
  const FidoAddress main = address(2, 241, 5);
  const std::vector<FidoAddress> further = {address(1, 234, 5), address(21, 3, 7, 2)};
  struct Case {
    FidoAddress address;
    bool own;
  } cases[] = {
      {address(2, 241, 5), true},      {address(1, 234, 5), true},
      {address(21, 3, 7, 2), true},    {address(2, 241, 5, 1), false},
      {address(21, 3, 7), false},      {address(1, 234, 6), false},
      {address(3, 241, 5), false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.own, is_own_address(c.address, main, further)) << text(c.address);
  // With no further addresses only the main one counts.
  EXPECT_FALSE(is_own_address(address(1, 234, 5), main, {}));
}

// The main address 2:241/5 and further ones in file order.
TEST(FidoAddressTest, TheReplyComesFromTheOwnAddressInTheCallersZoneThenNet) {
  // The rows trace this order: an own address in the caller's zone and net, else the first own
  // address in the caller's zone (main, then further in order), else the main one; the caller's
  // point plays no part, as 1:234/77.3 gets 1:234/5.
  const FidoAddress main = address(2, 241, 5);
  const std::vector<FidoAddress> further = {address(1, 234, 5), address(21, 1, 100),
                                            address(2, 240, 9), address(21, 3, 7, 2),
                                            address(2, 240, 10)};
  struct Case {
    FidoAddress caller;
    std::vector<FidoAddress> further;
    FidoAddress own;
  } cases[] = {
      {address(2, 241, 1), further, main},                  // the main one's own net
      {address(2, 240, 1), further, address(2, 240, 9)},    // the zone's other net: its first
      {address(2, 999, 1), further, main},                  // no net matches: zone 2's first
      {address(1, 234, 77, 3), further, address(1, 234, 5)},
      {address(1, 100, 1), further, address(1, 234, 5)},
      {address(21, 3, 1), further, address(21, 3, 7, 2)},  // a point address answers too
      {address(21, 2, 1), further, address(21, 1, 100)},
      {address(3, 634, 1), further, main},                  // no own address in zone 3
      {address(21, 1, 1), {}, main},                        // no further addresses
  };
  // Compared as text, so that a mismatch prints both full addresses.
  for (const Case& c : cases)
    EXPECT_EQ(text(c.own), text(own_address_for(c.caller, main, c.further))) << text(c.caller);
}

}  // namespace
