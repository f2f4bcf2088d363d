// Rules by caller in FENWA.SET: who is refused, who gets other limits per
// request, how much an address may take over a day, a week or a month, and
// how long the request store keeps its rows.
//
//   Caller <mask> <who> Deny
//   Caller <mask> <who> Limit [Files <n>] [Kb <n>] [Minutes <n>]
//   Quota  <mask> <who> Day|Week|Month [Files <n>] [Kb <n>]
//   KeepDays <n>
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
// takes a caller when one of the caller's addresses matches its mask and
// the caller is what the words after the mask say (a caller whose listing
// is unknown is neither Listed nor Unlisted).  With a nodelist, Listed,
// Unlisted and Flag are facts of each address: the address that the mask
// matches must be the one that is listed and has the flags.  The first Caller line that
// takes the caller decides; every Quota line that takes it applies.
#ifndef FENWA_COMMON_CALLER_RULES_H_
#define FENWA_COMMON_CALLER_RULES_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config.h"
#include "nodelist.h"

// What a run knows about its caller.
struct CallerFacts {
  std::vector<FidoAddress> Addresses;  // the main one first; never empty
  int Listed = -1;                     // 1 listed, 0 unlisted, -1 unknown
  bool Protected = false;              // the session was password-protected
  std::string CallerId;                // the caller's IP or number; empty: unknown
  // With a nodelist: for each of Addresses its listing, 1, 0 or -1 as
  // Listed, and its entry when it has one.  Empty without a nodelist.
  std::vector<int> AddressListed;
  std::vector<std::optional<NodeEntry>> Entries;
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

struct CallerSettings {
  std::vector<CallerRule> Callers;
  std::vector<QuotaRule> Quotas;
  int KeepDays = 365;
};

enum class CallerSettingLine {
  kNotMine,  // the keyword is none of these
  kTaken,
  kBad,  // |problem| says why
};

// Parses one line of FENWA.SET whose keyword, in capitals, is |keyword| and
// whose rest (comment and outer blanks removed) is |rest|.  |text| is the
// whole line as the rule keeps it for messages.
CallerSettingLine parse_caller_setting(const std::string& keyword, std::string_view rest,
                                       std::string_view text, int line, CallerSettings* settings,
                                       std::string* problem);

// Parses a mask; false when it is none.
bool parse_address_mask(std::string_view text, AddressMask* mask);

bool mask_takes(const AddressMask& mask, const FidoAddress& address);
bool selector_takes(const CallerSelector& who, const CallerFacts& caller);
// Whether |who| takes |caller| through the address |index| of it.
bool selector_takes_address(const CallerSelector& who, const CallerFacts& caller,
                            std::size_t index);

// Whether |name|, a requested name, is a bare wildcard: "*", "*.*" and
// the like, made of "*" and at most one ".".
bool is_bare_wildcard(std::string_view name);

// The Caller rule that decides for |caller|, or nullptr when none takes it.
const CallerRule* deciding_caller_rule(const CallerSettings& settings, const CallerFacts& caller);

// One quota as it applies to one of the caller's addresses: what that
// address may still take.  Every pair of a Quota line that takes the
// caller and an address of the caller that its mask matches is one.
struct QuotaAccount {
  const QuotaRule* Rule = nullptr;
  FidoAddress Address;
  std::int64_t UsedFiles = 0, UsedKb = 0;  // taken before this request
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
