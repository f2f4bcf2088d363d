#include "caller_facts.h"

#include <map>

#include <gtest/gtest.h>

#include "request_store.h"

namespace {

FidoAddress session_address() {
  FidoAddress address;
  address.zone = 2;
  address.net = 5020;
  address.node = 1;
  return address;
}

std::string addresses_of(const CallerFacts& facts) {
  std::string text;
  for (const FidoAddress& address : facts.Addresses)
    text += (text.empty() ? "" : " ") + address_text(address);
  return text;
}

CallerFacts facts_from(const std::map<std::string, std::string>& environment, bool secured,
                       std::string* ignored) {
  return read_caller_facts(
      session_address(), secured,
      [&](const char* name) {
        auto found = environment.find(name);
        return found == environment.end() ? nullptr : found->second.c_str();
      },
      ignored);
}

TEST(CallerFactsTest, FromTheEnvironmentOrTodaysInputs) {
  struct Case {
    std::map<std::string, std::string> environment;
    bool secured;
    const char* addresses;
    int listed;
    bool protected_session;
    const char* caller_id;
    const char* ignored;
  } cases[] = {
      // A direct run: the session record and the session kind.
      {{}, false, "2:5020/1.0", -1, false, "", ""},
      {{}, true, "2:5020/1.0", -1, true, "", ""},
      // The bridge's facts.
      {{{"FENWA_CALLER_AKAS", "2:5020/1 1:2/3.4@fidonet  3:4/5"},
        {"FENWA_CALLER_LISTED", "yes"},
        {"FENWA_CALLER_PROTECTED", "no"},
        {"FENWA_CALLER_ID", "192.0.2.7"}},
       true, "2:5020/1.0 1:2/3.4 3:4/5.0", 1, false, "192.0.2.7", ""},
      {{{"FENWA_CALLER_LISTED", "No"}, {"FENWA_CALLER_PROTECTED", "YES"}},
       false, "2:5020/1.0", 0, true, "", ""},
      // What is not an address or a yes or no counts as not said.
      {{{"FENWA_CALLER_AKAS", "2:*/1 bogus 1:2/3\x1b[2J 7:8/9"}, {"FENWA_CALLER_LISTED", "maybe"},
        {"FENWA_CALLER_PROTECTED", ""}},
       true, "2:5020/1.0 7:8/9.0", -1, true, "", "2:*/1 bogus 1:2/3\\x1B[2J"},
  };
  for (const Case& c : cases) {
    std::string ignored;
    const CallerFacts facts = facts_from(c.environment, c.secured, &ignored);
    EXPECT_EQ(addresses_of(facts), c.addresses);
    EXPECT_EQ(facts.Listed, c.listed) << c.addresses;
    EXPECT_EQ(facts.Protected, c.protected_session) << c.addresses;
    EXPECT_EQ(facts.CallerId, c.caller_id);
    EXPECT_EQ(ignored, c.ignored);
  }
}

TEST(CallerFactsTest, AddressesAndCallerIdAreBounded) {
  std::string akas;
  for (int node = 1; node <= 100; ++node) akas += "1:1/" + std::to_string(node) + " ";
  std::string ignored;
  const CallerFacts facts = facts_from(
      {{"FENWA_CALLER_AKAS", akas}, {"FENWA_CALLER_ID", std::string(1000, 'x')}}, false,
      &ignored);
  EXPECT_EQ(facts.Addresses.size(), kMaxCallerAddresses);
  EXPECT_EQ(facts.CallerId.size(), kMaxCallerId);
}

TEST(CallerFactsTest, WhatTheBridgeSetsIsWhatTheProcessorReads) {
  CallerReport report;
  report.Akas = {"2:5020/1", "1:2/3.4@fidonet"};
  report.Listed = 0;
  report.Protected = true;
  report.CallerId = "198.51.100.1";
  report.CalledAka = "2:5020/9@fidonet";
  std::map<std::string, std::string> environment;
  for (const auto& [name, value] : caller_environment(report))
    if (value) environment[name] = *value;
  std::string ignored;
  CallerFacts facts = facts_from(environment, false, &ignored);
  EXPECT_EQ(addresses_of(facts), "2:5020/1.0 1:2/3.4");
  EXPECT_EQ(facts.Listed, 0);
  EXPECT_TRUE(facts.Protected);
  EXPECT_EQ(facts.CallerId, "198.51.100.1");
  EXPECT_EQ(environment["FENWA_CALLED_AKA"], "2:5020/9@fidonet");

  // What the mailer did not say is taken out, never left from elsewhere.
  const auto unsaid = caller_environment(CallerReport());
  ASSERT_EQ(unsaid.size(), 5u);
  for (const auto& [name, value] : unsaid)
    if (name != "FENWA_CALLER_PROTECTED") {
      EXPECT_FALSE(value) << name;
    }
}

}  // namespace
