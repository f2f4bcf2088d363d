/*
 * Tests for the FENWA.SET caller rules, fed through the whole settings parser so that lines are
 * read as the real file is. Each test builds CallerFacts by hand, with addresses, proof, listing,
 * nodelist entries, time and wildcards, in place of a live session. The tests cover which
 * addresses a mask takes, why a line is refused, which Caller rule decides first, and how proof,
 * listing and flags hold only through their own address. They also check which quota accounts a
 * caller gets and when a further file passes one.
 */
#include "caller_rules.h"

#include <gtest/gtest.h>

#include "settings.h"
#include "make_address.h"
#include "request_store.h"

namespace {

// Uses EXPECT rather than ASSERT because gtest's ASSERT cannot be used in a function that returns
// a value. A failed parse still returns what was read, and the problem text is printed beside the
// failure.
CallerSettings parsed(const std::string& text) {
  Settings settings;
  std::string problem;
  EXPECT_TRUE(parse_settings(text, "FENWA.SET", &settings, &problem)) << problem;
  return settings.Callers;
}

// A node address carries point 0, so a mask ending ".0" takes only the node itself, while a mask
// without a point takes all of its points. The last case shows that parts compare as whole
// numbers: /1 does not take /10.
TEST(AddressMaskTest, WhatEachMaskTakes) {
  struct Case {
    const char* mask;
    FidoAddress address;
    bool takes;
  } cases[] = {
      {"*", address(1, 2, 3, 4), true},
      {"2:5020/1", address(2, 5020, 1), true},
      {"2:5020/1", address(2, 5020, 1, 7), true},  // without .point: every point
      {"2:5020/1.0", address(2, 5020, 1, 7), false},
      {"2:5020/1.0", address(2, 5020, 1), true},
      {"2:5020/1.7", address(2, 5020, 1, 7), true},
      {"2:5020/*", address(2, 5020, 99, 3), true},
      {"2:5020/*", address(2, 5021, 1), false},
      {"2:*/*", address(2, 1, 1), true},
      {"2:*/*", address(1, 1, 1), false},
      {"*:*/*.0", address(3, 4, 5), true},
      {"*:*/*.0", address(3, 4, 5, 1), false},
      {"2:5020/1", address(2, 5020, 10), false},
  };
  for (const Case& c : cases) {
    AddressMask mask;
    // ASSERT stops at the first mask that fails to parse. A default AddressMask is all kAnyPart,
    // so it would take every address and give misleading results.
    ASSERT_TRUE(parse_address_mask(c.mask, &mask)) << c.mask;
    EXPECT_EQ(mask_takes(mask, c.address), c.takes) << c.mask;
  }
}

// The refused texts cover a missing or empty part, parts in the wrong order, a trailing separator,
// a non-digit, a net past 65535, a second point, a negative number and a trailing blank. The
// parser is given already-trimmed text, so it does not strip blanks itself.
TEST(AddressMaskTest, WhatIsNoMask) {
  for (const char* text : {"", "2", "2:5020", "2/5020:1", "2:5020/", "2:5020/1.", "2:5020/x",
                           "2:65536/1", "2:5020/1.2.3", "**", "2:5020/-1", "2:5020/1 "}) {
    AddressMask mask;
    EXPECT_FALSE(parse_address_mask(text, &mask)) << text;
  }
}

TEST(CallerRulesTest, ParsesEveryFormOfLine) {
  // Keywords and words match in any case, and the "#" comment and outer blanks are cut from Text.
  // Line counts every line of the text, starting from 1.
  const CallerSettings settings = parsed(
      "caller 2:5020/666 deny\n"
      "Caller * Unlisted Unprotected Deny   # strangers\n"
      "Caller 2:5020/* Listed Limit Files 0 Kb 20000\n"
      "Caller * Protected LIMIT minutes 5\n"
      "Quota * Unprotected Day Files 10 Kb 5000\n"
      "Quota 2:*/* Month Kb 2147483647\n"
      "KeepDays 30\n");
  ASSERT_EQ(settings.Callers.size(), 4u);
  const CallerRule& deny = settings.Callers[0];
  EXPECT_TRUE(deny.Deny);
  EXPECT_EQ(deny.Text, "caller 2:5020/666 deny");
  EXPECT_EQ(deny.Line, 1);
  const CallerRule& strangers = settings.Callers[1];
  EXPECT_EQ(strangers.Text, "Caller * Unlisted Unprotected Deny");
  EXPECT_EQ(strangers.Who.Listed, 0);
  EXPECT_EQ(strangers.Who.Protected, 0);
  const CallerRule& net = settings.Callers[2];
  EXPECT_FALSE(net.Deny);
  EXPECT_EQ(net.Who.Listed, 1);
  EXPECT_EQ(net.Who.Protected, -1);
  // On a Limit line, 0 means no limit. An amount the line leaves unnamed stays kKeepLimit, which
  // keeps the FENWA.CNF value.
  EXPECT_EQ(net.Files, 0);
  EXPECT_EQ(net.Kb, 20000);
  EXPECT_EQ(net.Minutes, kKeepLimit);
  EXPECT_EQ(settings.Callers[3].Minutes, 5);
  EXPECT_EQ(settings.Callers[3].Files, kKeepLimit);
  ASSERT_EQ(settings.Quotas.size(), 2u);
  EXPECT_EQ(settings.Quotas[0].Days, 1);
  EXPECT_EQ(settings.Quotas[0].Files, 10);
  EXPECT_EQ(settings.Quotas[0].Kb, 5000);
  EXPECT_EQ(settings.Quotas[0].Who.Protected, 0);
  // Month gives 30 days. A Quota line that names only Kb keeps Files at 0, which means no file
  // limit. 2147483647 is the largest Kb accepted, as the refused 2147483648 below shows.
  EXPECT_EQ(settings.Quotas[1].Days, 30);
  EXPECT_EQ(settings.Quotas[1].Files, 0);
  EXPECT_EQ(settings.Quotas[1].Line, 6);
  EXPECT_EQ(settings.KeepDays, 30);
  // Without a KeepDays line, rows are kept for 365 days.
  EXPECT_EQ(CallerSettings().KeepDays, 365);
}

// The words after the mask come in a fixed order: listing, protection, Flags, Hours, Wildcards,
// then the action. "Flag Deny" fails because Flag takes Deny as the flag's name, leaving no
// action. An empty Hours window such as 8-8 is refused, as is a quota of nothing. Nodelist lines
// go through the same parser.
TEST(CallerRulesTest, ABadLineRefusesTheFile) {
  struct Case {
    const char* line;
    const char* problem;
  } cases[] = {
      {"Caller Deny", "a mask is"},
      {"Caller 2:5020 Deny", "a mask is"},
      {"Caller *", "a Caller line is"},
      {"Caller * Allow", "a Caller line is"},
      {"Caller * Deny Files 1", "a Caller line is"},
      {"Caller * Protected Listed Deny", "a Caller line is"},  // the order is fixed
      {"Caller * Limit", "a Limit rule: name Files or Kb or Minutes"},
      {"Caller * Limit Files", "a Limit rule: Files takes a number from 0 to 65535"},
      {"Caller * Limit Files 65536", "Files takes a number from 0 to 65535"},
      {"Caller * Limit Files 1 Files 2", "\"Files\" is no amount here or given twice"},
      {"Caller * Limit Bytes 1", "\"Bytes\" is no amount here"},
      {"Quota * Files 3", "a Quota line is"},
      {"Quota * Year Files 3", "a Quota line is"},
      {"Quota * Day", "a Quota: name Files or Kb"},
      {"Quota * Day Minutes 3", "\"Minutes\" is no amount here"},
      {"Quota * Day Files 0", "a Quota of nothing is a Caller ... Deny rule"},
      {"Quota * Day Kb 2147483648", "Kb takes a number from 0 to 2147483647"},
      {"KeepDays 0", "KeepDays takes a number of days from 1 to 36500"},
      {"KeepDays", "KeepDays takes"},
      {"KeepDays 36501", "KeepDays takes"},
      {"Caller * Flag Deny", "a Caller line is"},  // a flag DENY, and no action
      {"Caller * Flag", "Flag names a nodelist flag"},
      {"Caller * Flag IBN:x Deny", "Flag names a nodelist flag"},
      {"Caller * Flag U, Deny", "Flag names a nodelist flag"},
      {"Caller * Hours 8 Deny", "Hours takes one time window"},
      {"Caller * Hours 8-8 Deny", "Hours takes one time window"},
      {"Caller * Hours 8-25 Deny", "Hours takes one time window"},
      {"Caller * Hours 8:5-9 Deny", "Hours takes one time window"},
      {"Caller * Hours 24:01-9 Deny", "Hours takes one time window"},
      {"Caller * Hours 1-2 Hours 3-4 Deny", "Hours takes one time window"},
      {"Caller * Wildcards Listed Deny", "a Caller line is"},  // Listed comes first
      {"Nodelist", "Nodelist takes the path"},
      {"Nodelist /var/*/NODELIST.*", "Nodelist takes the path"},
      {"Nodelist /var/nodelist/", "Nodelist takes the path"},
  };
  for (const Case& c : cases) {
    Settings settings;
    std::string problem;
    EXPECT_FALSE(parse_settings(std::string("Caller * Deny\n") + c.line + "\n", "FENWA.SET",
                                &settings, &problem))
        << c.line;
    EXPECT_NE(problem.find("FENWA.SET line 2: "), std::string::npos) << c.line << ": " << problem;
    EXPECT_NE(problem.find(c.problem), std::string::npos) << c.line << ": " << problem;
    EXPECT_TRUE(settings.Callers.Callers.empty()) << c.line;
  }
}

// Shorthand for a caller whose addresses all share one listing and one proof.
struct Caller {
  std::vector<FidoAddress> addresses;
  int listed;
  bool protected_session;
};

// A caller whose every address is as listed and proved as the others.
CallerFacts facts(const Caller& caller) {
  CallerFacts facts;
  for (const FidoAddress& address : caller.addresses)
    facts.Addresses.push_back({address, caller.protected_session, caller.listed});
  return facts;
}

TEST(CallerRulesTest, TheFirstCallerLineThatTakesTheCallerDecides) {
  const CallerSettings settings = parsed(
      "Caller 2:5020/666 Deny\n"                         // 1
      "Caller 2:5020/*.* Listed Protected Limit Files 0\n"  // 2
      "Caller 2:5020/* Unlisted Limit Files 1\n"          // 3
      "Caller * Unprotected Limit Files 2\n");            // 4
  const FidoAddress own = address(2, 5020, 10), bad = address(2, 5020, 666),
                    point = address(2, 5020, 10, 3), far = address(1, 2, 3);
  struct Case {
    Caller caller;
    int line;  // 0: none
  } cases[] = {
      {{{bad}, 1, true}, 1},
      {{{far, bad}, 1, true}, 1},  // an AKA is enough
      {{{bad}, -1, false}, 1},
      {{{own}, 1, true}, 2},
      {{{point}, 1, true}, 2},
      {{{own}, 0, true}, 3},
      {{{own}, -1, true}, 0},  // unknown listing: neither Listed nor Unlisted
      {{{own}, -1, false}, 4},
      {{{far}, -1, false}, 4},
      {{{far}, 1, true}, 0},
  };
  for (const Case& c : cases) {
    const CallerRule* rule = deciding_caller_rule(settings, facts(c.caller));
    // Case has no name, so the message shows its parts instead.
    EXPECT_EQ(rule ? rule->Line : 0, c.line) << "case with " << c.caller.addresses.size()
                                             << " addresses, listed " << c.caller.listed
                                             << ", protected " << c.caller.protected_session;
  }
}

// A link that proved its own address and claims another node's point, in
// either order and among further addresses: Protected and Listed hold only
// through the address that has them, Unprotected and Unlisted through the
// others.
TEST(CallerRulesTest, ProtectedAndListedHoldOnlyThroughTheirOwnAddress) {
  const CallerSettings settings = parsed(
      "Caller 2:5020/1.* Protected Limit Files 0 Kb 0 Minutes 0\n"  // 1
      "Caller 2:5020/1.* Listed Limit Files 5\n"                    // 2
      "Caller 2:240/2 Unprotected Deny\n"                           // 3
      "Caller 2:240/2 Unlisted Limit Files 3\n"                     // 4
      "Caller 2:5020/* Unlisted Limit Files 2\n"                    // 5
      "Caller * Limit Files 1\n");                                  // 6
  const FidoAddress link = address(2, 240, 2), point = address(2, 5020, 1, 99),
                    far = address(1, 2, 3);
  // Each CallerAddress reads as {address, proved, listed}.
  const CallerAddress proved_link{link, true, 1}, claimed_point{point, false, 0},
      proved_point{point, true, 1}, claimed_link{link, false, 0}, listed_point{point, false, 1},
      unknown_point{point, false, -1}, far_proved{far, true, 1};
  struct Case {
    std::vector<CallerAddress> addresses;
    int line;
  } cases[] = {
      {{proved_link, claimed_point}, 5},  // the claimed point is unlisted in 2:5020
      {{claimed_point, proved_link}, 5},
      {{far_proved, claimed_point, proved_link}, 5},
      {{proved_point}, 1},  // the real point, with its own password
      {{proved_link, proved_point}, 1},
      {{claimed_link}, 3},  // a stranger claiming the link
      {{claimed_link, proved_point}, 1},
      {{listed_point, proved_link}, 2},  // listed, though not proved
      {{unknown_point, proved_link}, 6},  // unknown: neither Listed nor Unlisted
      {{proved_link}, 6},
      {{far_proved}, 6},
  };
  for (const Case& c : cases) {
    CallerFacts caller;
    caller.Addresses = c.addresses;
    std::string shown;
    // Spells out each address's proof and listing for the failure message.
    for (const CallerAddress& a : c.addresses)
      shown += address_text(a.Address) + (a.Proved ? " proved" : "") +
               (a.Listed == 1 ? " listed" : a.Listed == 0 ? " unlisted" : "") + "; ";
    const CallerRule* rule = deciding_caller_rule(settings, caller);
    EXPECT_EQ(rule ? rule->Line : 0, c.line) << shown;
  }

  // A quota takes each address through which its words hold.
  const CallerSettings quotas = parsed(
      "Quota * Unprotected Day Files 10\n"
      "Quota 2:5020/1.* Protected Week Files 50\n"
      "Quota * Listed Month Kb 100\n");
  CallerFacts caller;
  caller.Addresses = {claimed_point, proved_link};
  std::vector<std::string> got;
  for (const QuotaAccount& account : quota_accounts(quotas, caller))
    got.push_back(std::to_string(account.Rule->Line) + " " + address_text(account.Address));
  // Quota 1 takes only the unproved point, quota 2 takes nothing because the point is unproved,
  // and quota 3 takes only the listed link. Accounts come in rule order, each paired with the
  // address it took.
  EXPECT_EQ(got, (std::vector<std::string>{"1 2:5020/1.99", "3 2:240/2.0"}));
}

// With a nodelist, Listed, Unlisted and Flag go with the address the mask
// matches; Hours and Wildcards with the request.
TEST(CallerRulesTest, NodelistFactsBelongToTheirAddress) {
  const CallerSettings settings = parsed(
      "Caller * Wildcards Deny\n"                                    // 1
      "Caller * Hours 22-6 Limit Files 9\n"                          // 2
      "Caller 2:5020/1.* Listed Flag IBN Flag U,ENC Limit Files 0\n"  // 3
      "Caller 2:5020/*.* Listed Limit Files 5\n"                     // 4
      "Caller * Unlisted Deny\n");                                   // 5
  NodeEntry link;
  link.Address = address(2, 5020, 1);
  // Flag IBN takes the entry "IBN:localhost", so a flag matches by the name before any ":". Flag
  // U,ENC takes the user flag ENC that follows U.
  link.Flags = "CM,IBN:localhost,U,ENC";
  NodeEntry plain = link;
  plain.Flags = "CM,IBN";
  const CallerAddress listed_link{address(2, 5020, 1), false, 1, link},
      plain_link{address(2, 5020, 1), false, 1, plain},
      unlisted_link{address(2, 5020, 1), false, 0, link},
      claimed_point{address(2, 5020, 1, 99), false, 0, std::nullopt},
      other_link{address(2, 240, 2), false, 1, link},
      unknown_link{address(2, 5020, 1), false, -1, std::nullopt};
  struct Case {
    const char* what;
    std::vector<CallerAddress> addresses;
    int minute;
    bool wildcards;
    int line;  // 0: none
  } cases[] = {
      {"the link", {listed_link}, 600, false, 3},
      {"without the user flag", {plain_link}, 600, false, 4},
      {"the link taken for unlisted", {unlisted_link}, 600, false, 5},
      // The flags of the listed link do not go with the point claimed beside it.
      {"a claimed point beside a listed node", {claimed_point, other_link}, 600, false, 5},
      {"at night", {listed_link}, 23 * 60, false, 2},
      {"just before six", {listed_link}, 6 * 60 - 1, false, 2},
      {"at six", {listed_link}, 6 * 60, false, 3},
      {"time unknown", {listed_link}, -1, false, 3},
      {"bare wildcards", {listed_link}, 600, true, 1},
      {"listing unknown", {unknown_link}, 600, false, 0},
  };
  for (const Case& c : cases) {
    CallerFacts caller;
    caller.Addresses = c.addresses;
    caller.MinuteOfDay = c.minute;
    caller.BareWildcards = c.wildcards;
    const CallerRule* rule = deciding_caller_rule(settings, caller);
    EXPECT_EQ(rule ? rule->Line : 0, c.line) << c.what;
  }
}

// Any run of "*" counts, with at most one dot. Each side of the dot needs a "*", so ".*" and "*."
// are refused, as are "?" and a second dot.
TEST(CallerRulesTest, BareWildcards) {
  for (const char* name : {"*", "*.*", "**", "*.**"}) EXPECT_TRUE(is_bare_wildcard(name)) << name;
  for (const char* name : {"", "*.ZIP", "A*", "*.*.*", "?", "*?", ".*", "*."})
    EXPECT_FALSE(is_bare_wildcard(name)) << name;
}

// Each matching address is its own account, so own and aka in 2:5020 each get the weekly 100 kB of
// rule 2.
TEST(CallerRulesTest, EveryQuotaThatTakesTheCallerCountsPerMatchingAddress) {
  const CallerSettings settings = parsed(
      "Quota * Unprotected Day Files 10\n"
      "Quota 2:5020/* Week Kb 100\n"
      "Quota 1:*/* Listed Month Files 5\n");
  const FidoAddress own = address(2, 5020, 10), aka = address(2, 5020, 11),
                    far = address(1, 2, 3);
  struct Case {
    Caller caller;
    std::vector<std::string> accounts;  // "line address"
  } cases[] = {
      {{{own}, -1, true}, {"2 2:5020/10.0"}},
      {{{own}, -1, false}, {"1 2:5020/10.0", "2 2:5020/10.0"}},
      {{{own, aka, far}, 1, true}, {"2 2:5020/10.0", "2 2:5020/11.0", "3 1:2/3.0"}},
      {{{far}, 0, true}, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> got;
    // Printed part by part, which shows the point 0 of node addresses.
    for (const QuotaAccount& account : quota_accounts(settings, facts(c.caller)))
      got.push_back(std::to_string(account.Rule->Line) + " " +
                    std::to_string(account.Address.zone) + ":" +
                    std::to_string(account.Address.net) + "/" +
                    std::to_string(account.Address.node) + "." +
                    std::to_string(account.Address.point));
    EXPECT_EQ(got, c.accounts);
  }
}

TEST(CallerRulesTest, AFileThatWouldPassAQuotaIsFound) {
  const CallerSettings settings = parsed(
      "Quota * Day Files 3\n"
      "Quota * Week Kb 100\n");
  CallerFacts caller;
  caller.Addresses.push_back({address(2, 5020, 10)});
  std::vector<QuotaAccount> accounts = quota_accounts(settings, caller);
  ASSERT_EQ(accounts.size(), 2u);
  // Sets what was taken before this request by hand, in place of counts from a request store.
  accounts[0].UsedFiles = 1;
  accounts[1].UsedKb = 40;
  struct Case {
    std::int64_t files, request_kb, kb;
    int line;  // the quota passed, 0 for none
    bool by_kb;
  } cases[] = {
      {0, 0, 0, 0, false},   {1, 0, 0, 0, false},   {2, 0, 0, 1, false},
      {0, 0, 60, 0, false},  {0, 0, 61, 2, true},   {1, 59, 1, 0, false},
      {1, 59, 2, 2, true},   {2, 70, 0, 1, false},  // the first account passed is named
  };
  for (const Case& c : cases) {
    bool by_kb = false;
    const QuotaAccount* passed = quota_passed(accounts, c.files, c.request_kb, c.kb, &by_kb);
    EXPECT_EQ(passed ? passed->Rule->Line : 0, c.line)
        << c.files << " files, " << c.request_kb << " kB, then " << c.kb << " kB";
    // by_kb is checked only when some account was passed.
    if (passed) {
      EXPECT_EQ(by_kb, c.by_kb) << c.files << " " << c.request_kb << " " << c.kb;
    }
  }
}

}  // namespace
