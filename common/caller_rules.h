// Rules by caller in FENWA.SET: who is refused, who gets other limits per
// request, how much an address may take over a day, a week or a month, and
// how long the request store keeps its rows.
//
//   Caller <mask> [Listed|Unlisted] [Protected|Unprotected] Deny
//   Caller <mask> [Listed|Unlisted] [Protected|Unprotected] Limit [Files <n>] [Kb <n>] [Minutes <n>]
//   Quota  <mask> [Listed|Unlisted] [Protected|Unprotected] Day|Week|Month [Files <n>] [Kb <n>]
//   KeepDays <n>
//   Reply  <mask> [Listed|Unlisted] [Protected|Unprotected] <template-file>
//
// A mask is "zone:net/node.point", each part a number or "*"; without
// ".point" it takes every point; "*" alone takes every address.  A rule
// takes a caller through one of the caller's addresses: one that matches
// its mask and is itself what the words after the mask say.  A caller that
// proved one address and claims another is Protected only through the one
// it proved, and Unprotected through the other; an address whose listing
// is unknown is neither Listed nor Unlisted.  The first Caller line that
// takes the caller decides; every Quota line that takes it applies; the
// first Reply line that takes it chooses the words of the reply
// (reply_template.h): a relative file name lies in the base directory.
#ifndef FENWA_COMMON_CALLER_RULES_H_
#define FENWA_COMMON_CALLER_RULES_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "config.h"

// One address the caller presented, with what is known of that address
// alone: a session proves the addresses whose own password it gave, and
// nothing of the others it presents beside them.
struct CallerAddress {
  FidoAddress Address;
  bool Proved = false;  // the session gave this address's own session password
  int Listed = -1;      // 1 listed, 0 unlisted, -1 unknown
};

// What a run knows about its caller.
struct CallerFacts {
  std::vector<CallerAddress> Addresses;  // the main one first; never empty
  std::string CallerId;                  // the caller's IP or number; empty: unknown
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
// the address is listed, unlisted, proved or not as |who| asks.
bool selector_takes_address(const CallerSelector& who, const CallerAddress& address);
// Whether |who| takes the caller through any of its addresses.
bool selector_takes(const CallerSelector& who, const CallerFacts& caller);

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
