// Rules by caller in FENWA.SET: who is refused, who gets other limits per
// request, how much an address may take over a day, a week or a month, and
// how long the request store keeps its rows.
//
//   Caller <mask> <who> Deny
//   Caller <mask> <who> Limit [Files <n>] [Kb <n>] [Minutes <n>]
//   Quota  <mask> <who> Day|Week|Month [Files <n>] [Kb <n>]
//   KeepDays <n>
//   Reply  <mask> <who> <template-file>
// where <who> is
//   [Listed|Unlisted] [Protected|Unprotected] [Flag <flag>]... [Hours <from>-<to>] [Wildcards]
//
// Flag IBN takes a caller whose nodelist entry has the flag IBN (user flags
// are written "U,ABC"); Hours 22-6 or 22:30-06:00 takes requests made from
// the first time up to the second, in the local time of this system;
// Wildcards takes a request made only of bare wildcards ("*", "*.*").
//
// A mask is "zone:net/node.point", each part a number or "*"; without
// ".point" it takes every point; "*" alone takes every address.  A rule
// takes a caller through one of the caller's addresses: one that matches
// its mask and is itself what the words after the mask say.  A caller that
// proved one address and claims another is Protected only through the one
// it proved, and Unprotected through the other; an address whose listing
// is unknown is neither Listed nor Unlisted.  With a nodelist, Listed,
// Unlisted and Flag are facts of each address as the nodelist has it.
// Hours and Wildcards are facts of the request.  The first Caller line that
// takes the caller decides; every Quota line that takes it applies; the
// first Reply line that takes it chooses the words of the reply
// (reply_template.h): a relative file name lies in the base directory.
#ifndef FENWA_COMMON_CALLER_RULES_H_
#define FENWA_COMMON_CALLER_RULES_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "config.h"
#include "nodelist.h"

// One address the caller presented, with what is known of that address
// alone: a session proves the addresses whose own password it gave, and
// nothing of the others it presents beside them.
struct CallerAddress {
  CallerAddress() = default;
  // Not explicit: tables write {address, proved, listed}.
  CallerAddress(const FidoAddress& address, bool proved = false, int listed = -1,
                std::optional<NodeEntry> entry = std::nullopt)
      : Address(address), Proved(proved), Listed(listed), Entry(std::move(entry)) {}

  FidoAddress Address;
  bool Proved = false;  // the session gave this address's own session password
  int Listed = -1;      // 1 listed, 0 unlisted, -1 unknown
  // With a nodelist, the address's entry when it has one.
  std::optional<NodeEntry> Entry;
};

// What a run knows about its caller.
struct CallerFacts {
  std::vector<CallerAddress> Addresses;  // the main one first; never empty
  std::string CallerId;                  // the caller's IP or number; empty: unknown
  int MinuteOfDay = -1;        // the local time of the request; -1: unknown
  bool BareWildcards = false;  // the request holds names, all of them bare wildcards
};

// A number, or every value.
constexpr int kAnyPart = -1;

struct AddressMask {
  int Zone = kAnyPart, Net = kAnyPart, Node = kAnyPart, Point = kAnyPart;
};

// Who a rule takes.
struct CallerSelector {
  AddressMask Mask;
  int Listed = -1;     // 1 Listed, 0 Unlisted, -1 either
  int Protected = -1;  // 1 Protected, 0 Unprotected, -1 either
  std::vector<std::string> Flags;  // every one; "U,xxx" for a user flag
  int FromMinute = -1, ToMinute = -1;  // Hours, minutes of the day; -1: any time
  bool Wildcards = false;
};

// A limit that a Limit rule leaves as FENWA.CNF sets it.
constexpr int kKeepLimit = -1;

struct CallerRule {
  std::string Text;  // the line as written, for the log and the store
  int Line = 0;      // its line in the file
  CallerSelector Who;
  bool Deny = false;
  // Limit: each kKeepLimit or 0 (no limit) to 65535.
  int Files = kKeepLimit, Kb = kKeepLimit, Minutes = kKeepLimit;
};

struct QuotaRule {
  std::string Text;
  int Line = 0;
  CallerSelector Who;
  int Days = 1;  // 1, 7 or 30
  // Each 0 for none, else the most an address may take in the span.
  std::int64_t Files = 0, Kb = 0;
};

struct ReplyRule {
  std::string Text;
  int Line = 0;
  CallerSelector Who;
  std::string File;  // the template
};

struct CallerSettings {
  std::vector<CallerRule> Callers;
  std::vector<QuotaRule> Quotas;
  std::vector<ReplyRule> Replies;
  int KeepDays = 365;
};

enum class CallerSettingLine {
  kNotMine,  // the keyword is none of these
  kTaken,
  kBad,  // |problem| says why
};

// How many days the request store keeps a request: KeepDays, or the span of
// the longest Quota line when that is longer, so that a short KeepDays never
// shortens a quota by removing what it still counts.
int days_kept(const CallerSettings& settings);

// Parses one line of FENWA.SET whose keyword, in capitals, is |keyword| and
// whose rest (comment and outer blanks removed) is |rest|.  |text| is the
// whole line as the rule keeps it for messages.
CallerSettingLine parse_caller_setting(const std::string& keyword, std::string_view rest,
                                       std::string_view text, int line, CallerSettings* settings,
                                       std::string* problem);

// Parses a mask; false when it is none.
bool parse_address_mask(std::string_view text, AddressMask* mask);

bool mask_takes(const AddressMask& mask, const FidoAddress& address);
// Whether |who| takes the caller through |address|: its mask matches it and
// the address is listed, unlisted, proved or not and has the flags as |who|
// asks.
bool selector_takes_address(const CallerSelector& who, const CallerAddress& address);
// Whether |who| takes the caller's request, at its time, through any of its
// addresses.
bool selector_takes(const CallerSelector& who, const CallerFacts& caller);

// Whether |name|, a requested name, is a bare wildcard: "*", "*.*" and
// the like, made of "*" and at most one ".".
bool is_bare_wildcard(std::string_view name);

// The Caller rule that decides for |caller|, or nullptr when none takes it.
const CallerRule* deciding_caller_rule(const CallerSettings& settings, const CallerFacts& caller);

// The Reply rule that chooses the template for |caller|, or nullptr: the
// built-in English.
const ReplyRule* deciding_reply_rule(const CallerSettings& settings, const CallerFacts& caller);

// One quota as it applies to one of the caller's addresses: what that
// address may still take.  Every pair of a Quota line and an address
// through which it takes the caller is one.
struct QuotaAccount {
  const QuotaRule* Rule = nullptr;
  FidoAddress Address;
  std::int64_t UsedFiles = 0, UsedKb = 0;  // taken before this request
  // The time of the oldest request counted that took something, 0 for
  // none: the span frees what it took when that request leaves it.
  std::int64_t Oldest = 0;
};
std::vector<QuotaAccount> quota_accounts(const CallerSettings& settings,
                                         const CallerFacts& caller);

// The account that a further file of |kb| kilobytes would take past its
// quota, when this request has listed |files| files of |request_kb|
// kilobytes so far; nullptr when every account has room.  |*by_kb| says
// which of the two counts would be passed.
const QuotaAccount* quota_passed(const std::vector<QuotaAccount>& accounts, std::int64_t files,
                                 std::int64_t request_kb, std::int64_t kb, bool* by_kb);

#endif  // FENWA_COMMON_CALLER_RULES_H_
