/*
 * Drives read_caller_facts with a map as the lookup, and compares each result as one line of
 * addresses with their proved and listed marks. It covers direct runs, the bridge's per-address
 * lists, whole-caller facts and bad words. It also checks the limits on the address count and the
 * caller ID length, and a round trip from caller_environment back through read_caller_facts.
 */
#include "caller_facts.h"

#include <map>

#include <gtest/gtest.h>

#include "request_store.h"

namespace {

// The point is left at its default, which the expected texts show as ".0".
FidoAddress session_address() {
  FidoAddress address;
  address.zone = 2;
  address.net = 5020;
  address.node = 1;
  return address;
}

// Each address with what is known of it: "2:5020/1.0 proved listed, ...".
std::string described(const CallerFacts& facts) {
  std::string text;
  // An unknown Listed (-1) adds no word, so "2:5020/1.0" alone means not proved, with the listing
  // unknown.
  for (const CallerAddress& address : facts.Addresses)
    text += (text.empty() ? "" : ", ") + address_text(address.Address) +
            (address.Proved ? " proved" : "") +
            (address.Listed == 1 ? " listed" : address.Listed == 0 ? " unlisted" : "");
  return text;
}

CallerFacts facts_from(const std::map<std::string, std::string>& environment, bool secured,
                       std::vector<std::string>* notes) {
  return read_caller_facts(
      session_address(), secured,
      [&](const char* name) {
        // An absent key reads as nullptr, like an unset variable. The pointer stays valid while
        // the map lives.
        auto found = environment.find(name);
        return found == environment.end() ? nullptr : found->second.c_str();
      },
      notes);
}

const char kIgnored[] = "Not addresses of the caller, ignored: ";
const char kTwoProtected[] =
    "The session is password-protected, but the caller presented 2 addresses and the mailer "
    "did not say which it proved: none counts as Protected.";
const char kThreeListed[] =
    "The caller is listed, but the caller presented 3 addresses and the mailer did not say "
    "which: none counts as Listed.";

// In the third case PROVED and LISTED mark addresses by name: 1:2/3.4 is proved and listed, and
// 3:4/5 is listed. The session address, left out of LISTED, is unlisted, and PROTECTED "no" is
// never read because PROVED is set.
TEST(CallerFactsTest, FromTheEnvironmentOrTodaysInputs) {
  struct Case {
    std::map<std::string, std::string> environment;
    bool secured;
    const char* facts;
    // Expected notes in order; the ignored-words note always comes first.
    std::vector<std::string> notes;
  } cases[] = {
      // A direct run: the session record and the session kind.
      {{}, false, "2:5020/1.0", {}},
      {{}, true, "2:5020/1.0 proved", {}},
      // The bridge's facts, address by address.
      {{{"FENWA_CALLER_AKAS", "2:5020/1 1:2/3.4@fidonet  3:4/5"},
        {"FENWA_CALLER_PROVED", "1:2/3.4@fidonet"},
        {"FENWA_CALLER_LISTED", "1:2/3.4 3:4/5"},
        {"FENWA_CALLER_PROTECTED", "no"}},
       false, "2:5020/1.0 unlisted, 1:2/3.4 proved listed, 3:4/5.0 listed", {}},
      // Said of none: nothing proved, nothing listed, the session kind aside.
      {{{"FENWA_CALLER_AKAS", "2:5020/1 1:2/3"},
        {"FENWA_CALLER_PROVED", ""},
        {"FENWA_CALLER_LISTED", ""}},
       true, "2:5020/1.0 unlisted, 1:2/3.0 unlisted", {}},
      {{{"FENWA_CALLER_PROVED", "9:9/9 2:5020/1.0"}}, false, "2:5020/1.0 proved",
       {std::string(kIgnored) + "9:9/9"}},
      // Facts of the whole caller hold for an address only when it is the
      // only one.
      {{{"FENWA_CALLER_LISTED", "No"}, {"FENWA_CALLER_PROTECTED", "YES"}}, false,
       "2:5020/1.0 proved unlisted", {}},
      {{{"FENWA_CALLER_AKAS", "2:5020/1@fidonet"}, {"FENWA_CALLER_LISTED", "yes"}}, true,
       "2:5020/1.0 proved listed", {}},
      {{{"FENWA_CALLER_AKAS", "2:5020/1 1:2/3.4@fidonet  3:4/5"},
        {"FENWA_CALLER_LISTED", "yes"},
        {"FENWA_CALLER_PROTECTED", "no"}},
       true, "2:5020/1.0 unlisted, 1:2/3.4 unlisted, 3:4/5.0 unlisted", {kThreeListed}},
      // What is not an address or a yes or no counts as not said.
      {{{"FENWA_CALLER_AKAS", "2:*/1 bogus 1:2/3\x1b[2J 7:8/9"}, {"FENWA_CALLER_LISTED", "maybe"},
        {"FENWA_CALLER_PROTECTED", ""}},
       true, "2:5020/1.0, 7:8/9.0",
       {std::string(kIgnored) + "2:*/1 bogus 1:2/3\\x1B[2J maybe", kTwoProtected}},
  };
  // In the last case only 7:8/9 parses among the presented words. "maybe" is neither yes, no nor
  // an address, so the listing stays unknown. PROTECTED "" falls back to secured, which two
  // addresses cannot take, and that gives the second note.
  for (const Case& c : cases) {
    std::vector<std::string> notes;
    const CallerFacts facts = facts_from(c.environment, c.secured, &notes);
    EXPECT_EQ(described(facts), c.facts);
    // In the "9:9/9" case the word parses but was never presented, so it goes to the ignored note
    // while the session address is proved.
    EXPECT_EQ(notes, c.notes) << c.facts;
  }
  std::vector<std::string> notes;
  // The caller ID is read even when no address variable is set.
  EXPECT_EQ(facts_from({{"FENWA_CALLER_ID", "192.0.2.7"}}, false, &notes).CallerId, "192.0.2.7");
}

TEST(CallerFactsTest, AddressesAndCallerIdAreBounded) {
  std::string akas;
  // 100 presented addresses plus the session address already held: only 64 in all are kept, with
  // the session address first.
  for (int node = 1; node <= 100; ++node) akas += "1:1/" + std::to_string(node) + " ";
  std::vector<std::string> notes;
  const CallerFacts facts = facts_from(
      {{"FENWA_CALLER_AKAS", akas}, {"FENWA_CALLER_ID", std::string(1000, 'x')}}, false,
      &notes);
  EXPECT_EQ(facts.Addresses.size(), kMaxCallerAddresses);
  EXPECT_EQ(facts.CallerId.size(), kMaxCallerId);
}

TEST(CallerFactsTest, WhatTheBridgeSetsIsWhatTheProcessorReads) {
  CallerReport report;
  report.Akas = {"2:5020/1", "1:2/3.4@fidonet"};
  report.Proved = {"1:2/3.4@fidonet"};
  report.ListedKnown = true;
  report.Listed = {"1:2/3.4@fidonet"};
  report.CallerId = "198.51.100.1";
  report.CalledAka = "2:5020/9@fidonet";
  // A leftover PROTECTED value; its nullopt entry erases it, as a bridge unsetting the variable
  // would.
  std::map<std::string, std::string> environment{{"FENWA_CALLER_PROTECTED", "yes"}};
  for (const auto& [name, value] : caller_environment(report)) {
    if (value)
      environment[name] = *value;
    else
      environment.erase(name);
  }
  std::vector<std::string> notes;
  CallerFacts facts = facts_from(environment, true, &notes);
  // 2:5020/1 is unlisted because LISTED names only the other address.
  EXPECT_EQ(described(facts), "2:5020/1.0 unlisted, 1:2/3.4 proved listed");
  EXPECT_EQ(facts.CallerId, "198.51.100.1");
  // No notes, because every word in the lists is a presented address.
  EXPECT_TRUE(notes.empty());
  // CalledAka is only passed through; read_caller_facts does not read it.
  EXPECT_EQ(environment["FENWA_CALLED_AKA"], "2:5020/9@fidonet");

  // What the mailer did not say is taken out, never left from elsewhere;
  // the proved addresses are always said, even none.
  std::map<std::string, std::optional<std::string>> unsaid;
  for (const auto& [name, value] : caller_environment(CallerReport())) unsaid[name] = value;
  EXPECT_EQ(unsaid, (std::map<std::string, std::optional<std::string>>{
                        {"FENWA_CALLED_AKA", std::nullopt},
                        {"FENWA_CALLER_AKAS", std::nullopt},
                        {"FENWA_CALLER_ID", std::nullopt},
                        {"FENWA_CALLER_LISTED", std::nullopt},
                        {"FENWA_CALLER_PROTECTED", std::nullopt},
                        {"FENWA_CALLER_PROVED", std::string()}}));
}

}  // namespace
