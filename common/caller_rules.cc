/*
 * Parses the KeepDays, Caller, Quota and Reply lines into CallerSettings, and checks their
 * selectors against CallerFacts. A selector holds an address mask and optional narrowing words.
 * Caller-wide conditions (Hours, Wildcards) are checked once, the rest per address, and a single
 * address must meet all of the rest. Caller and Reply rules decide by the first match in file
 * order. Each matching Quota rule gives one account for each address it takes, and quota_passed
 * returns the first account a request would overrun.
 */
#include "caller_rules.h"

#include <algorithm>

#include "fido_address.h"
#include "text.h"

namespace {

constexpr int kMaxKeepDays = 36500;
// The largest 32-bit signed value, which caps a quota's Files or Kb.
constexpr std::int64_t kMaxQuota = 2147483647;

// The words of a rule, kept as strings: the rule outlives its line.
std::vector<std::string> rule_words(std::string_view text) {
  const std::vector<std::string_view> words = words_of(text);
  return {words.begin(), words.end()};
}

// A decimal number from 0 to |max|.
bool parse_number(std::string_view text, std::int64_t max, std::int64_t* number) {
  // Ten digits at most keeps the running value well inside int64_t before it is compared with
  // |max|. Signs, blanks and empty text are refused.
  if (text.empty() || text.size() > 10) return false;
  std::int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  if (value > max) return false;
  *number = value;
  return true;
}

bool parse_part(std::string_view text, int* part) {
  // "*" becomes kAnyPart; anything else must pass parse_address_part as a 16-bit part.
  if (text == "*") {
    *part = kAnyPart;
    return true;
  }
  std::uint16_t number = 0;
  if (!parse_address_part(text, &number)) return false;
  *part = number;
  return true;
}

// "hh" or "hh:mm", 0:00 to 24:00, as minutes of the day.
bool parse_clock(std::string_view text, int* minute) {
  const std::size_t colon = text.find(':');
  std::int64_t hours = 0, minutes = 0;
  // Without a colon, substr(0, npos) takes the whole text as hours.
  if (!parse_number(text.substr(0, colon), 24, &hours)) return false;
  // Minutes need exactly two digits: "08:30" gives 510, and "8:5" is refused.
  if (colon != std::string_view::npos &&
      (text.size() - colon - 1 != 2 || !parse_number(text.substr(colon + 1), 59, &minutes)))
    return false;
  // 24 is allowed only as 24:00, which is 1440, the end of the day.
  if (hours == 24 && minutes != 0) return false;
  *minute = static_cast<int>(hours * 60 + minutes);
  return true;
}

bool parse_hours(std::string_view text, CallerSelector* who) {
  const std::size_t dash = text.find('-');
  // Splits at the first dash and refuses a window whose two ends are equal. So "22-6" gives 1320
  // to 360, and "6-6" fails.
  return dash != std::string_view::npos && parse_clock(text.substr(0, dash), &who->FromMinute) &&
         parse_clock(text.substr(dash + 1), &who->ToMinute) && who->FromMinute != who->ToMinute;
}

// A nodelist flag as a rule names it: letters, digits and "U," before a
// user flag's name.
bool is_flag_name(std::string_view flag) {
  // A leading "U," or "u," is dropped only when a name follows it, so "U," alone fails on its
  // comma below.
  if (flag.size() > 2 && (flag[0] == 'U' || flag[0] == 'u') && flag[1] == ',') flag.remove_prefix(2);
  if (flag.empty() || flag.size() > 32) return false;
  for (char c : flag)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'))
      return false;
  return true;
}

// The optional Listed/Unlisted and Protected/Unprotected words from
// |words[*next]| on, then Flag, Hours and Wildcards in any order.
bool parse_narrowing(const std::vector<std::string>& words, std::size_t* next,
                     CallerSelector* who, std::string* problem) {
  // Listed/Unlisted, when present, must come before Protected/Unprotected; each is optional and
  // taken at most once.
  if (*next < words.size()) {
    const std::string word = to_capitals(words[*next]);
    if (word == "LISTED" || word == "UNLISTED") {
      who->Listed = word == "LISTED" ? 1 : 0;
      ++*next;
    }
  }
  if (*next < words.size()) {
    const std::string word = to_capitals(words[*next]);
    if (word == "PROTECTED" || word == "UNPROTECTED") {
      who->Protected = word == "PROTECTED" ? 1 : 0;
      ++*next;
    }
  }
  // Stops at the first other word and leaves *next on it, for the caller to read as the action.
  while (*next < words.size()) {
    const std::string word = to_capitals(words[*next]);
    if (word == "WILDCARDS") {
      who->Wildcards = true;
      ++*next;
    } else if (word == "FLAG") {
      if (*next + 1 >= words.size() || !is_flag_name(words[*next + 1])) {
        *problem = "Flag names a nodelist flag, such as IBN, or a user flag, such as U,ABC";
        return false;
      }
      // Flag may repeat, and the selector then needs every named flag.
      who->Flags.push_back(to_capitals(words[*next + 1]));
      *next += 2;
    } else if (word == "HOURS") {
      // A FromMinute already set means a second Hours, which is refused.
      if (*next + 1 >= words.size() || who->FromMinute != -1 ||
          !parse_hours(words[*next + 1], who)) {
        *problem = "Hours takes one time window, such as 22-6 or 08:30-17:00";
        return false;
      }
      *next += 2;
    } else {
      break;
    }
  }
  return true;
}

// "Name <n>" pairs from |words[next]| on, each name one of |names| and at
// most once; |values| in the order of |names|.
bool parse_amounts(const std::vector<std::string>& words, std::size_t next,
                   const std::vector<const char*>& names, std::int64_t max,
                   std::vector<std::int64_t*> values, std::string* problem) {
  // Names match in any case. Each may appear once and at least one must appear. An amount not
  // given keeps the value its caller put there.
  std::vector<bool> seen(names.size(), false);
  for (; next < words.size(); next += 2) {
    const std::string name = to_capitals(words[next]);
    std::size_t which = 0;
    while (which < names.size() && to_capitals(names[which]) != name) ++which;
    if (which == names.size() || seen[which]) {
      *problem = "\"" + printable(words[next]) + "\" is no amount here or given twice";
      return false;
    }
    seen[which] = true;
    // With "Files 10 Kb", the Kb has no number and the line fails here.
    if (next + 1 >= words.size() || !parse_number(words[next + 1], max, values[which])) {
      *problem = format("%s takes a number from 0 to %lld", names[which],
                        static_cast<long long>(max));
      return false;
    }
  }
  for (bool given : seen)
    if (given) return true;
  std::string listed;
  for (const char* name : names) listed += std::string(listed.empty() ? "" : " or ") + name;
  *problem = "name " + listed;
  return false;
}

bool parse_caller(const std::vector<std::string>& words, CallerRule* rule, std::string* problem) {
  std::size_t next = 1;
  if (!parse_narrowing(words, &next, &rule->Who, problem)) return false;
  const std::string action = next < words.size() ? to_capitals(words[next]) : "";
  // Deny must be the last word, so "Deny 5" falls through to the usage message.
  if (action == "DENY" && next + 1 == words.size()) {
    rule->Deny = true;
    return true;
  }
  if (action == "LIMIT") {
    // Amounts a Limit does not name stay kKeepLimit; each named one is capped at 65535.
    std::int64_t files = kKeepLimit, kb = kKeepLimit, minutes = kKeepLimit;
    if (!parse_amounts(words, next + 1, {"Files", "Kb", "Minutes"}, 65535,
                       {&files, &kb, &minutes}, problem)) {
      *problem = "a Limit rule: " + *problem;
      return false;
    }
    rule->Files = static_cast<int>(files);
    rule->Kb = static_cast<int>(kb);
    rule->Minutes = static_cast<int>(minutes);
    return true;
  }
  *problem =
      "a Caller line is: Caller <mask> [Listed|Unlisted] [Protected|Unprotected]"
      " [Flag <flag>]... [Hours <from>-<to>] [Wildcards] Deny, or ..."
      " Limit [Files <n>] [Kb <n>] [Minutes <n>]";
  return false;
}

bool parse_quota(const std::vector<std::string>& words, QuotaRule* rule, std::string* problem) {
  std::size_t next = 1;
  if (!parse_narrowing(words, &next, &rule->Who, problem)) return false;
  const std::string span = next < words.size() ? to_capitals(words[next]) : "";
  if (span == "DAY")
    rule->Days = 1;
  else if (span == "WEEK")
    rule->Days = 7;
  else if (span == "MONTH")
    rule->Days = 30;
  else {
    *problem =
        "a Quota line is: Quota <mask> [Listed|Unlisted] [Protected|Unprotected]"
        " [Flag <flag>]... [Hours <from>-<to>] [Wildcards] Day|Week|Month [Files <n>] [Kb <n>]";
    return false;
  }
  // An amount left out stays 0, which quota_passed treats as no limit on that measure.
  std::int64_t files = 0, kb = 0;
  if (!parse_amounts(words, next + 1, {"Files", "Kb"}, kMaxQuota, {&files, &kb}, problem)) {
    *problem = "a Quota: " + *problem;
    return false;
  }
  // 0 would be a quota nobody can use: that is what Deny says.
  if (files == 0 && kb == 0) {
    *problem = "a Quota of nothing is a Caller ... Deny rule";
    return false;
  }
  rule->Files = files;
  rule->Kb = kb;
  return true;
}

}  // namespace

bool parse_address_mask(std::string_view text, AddressMask* mask) {
  if (text == "*") {
    *mask = AddressMask();
    return true;
  }
  const std::size_t colon = text.find(':');
  const std::size_t slash = text.find('/');
  if (colon == std::string_view::npos || slash == std::string_view::npos || slash < colon)
    return false;
  const std::size_t dot = text.find('.', slash);
  AddressMask parsed;
  // The dot is looked for only after the slash. Without one, the node takes the rest of the text.
  if (!parse_part(text.substr(0, colon), &parsed.Zone) ||
      !parse_part(text.substr(colon + 1, slash - colon - 1), &parsed.Net) ||
      !parse_part(text.substr(slash + 1, dot == std::string_view::npos ? dot : dot - slash - 1),
                  &parsed.Node))
    return false;
  if (dot != std::string_view::npos && !parse_part(text.substr(dot + 1), &parsed.Point))
    return false;
  *mask = parsed;
  return true;
}

// kNotMine tells the caller to try its own keywords, and kBad comes with |problem| set. Caller,
// Quota and Reply all take the mask from the first word, and each rule keeps the line's text and
// number.
CallerSettingLine parse_caller_setting(const std::string& keyword, std::string_view rest,
                                       std::string_view text, int line, CallerSettings* settings,
                                       std::string* problem) {
  if (keyword == "KEEPDAYS") {
    std::int64_t days = 0;
    // KeepDays runs from 1 to 36500; a parsed 0 is still refused.
    if (!parse_number(rest, kMaxKeepDays, &days) || days < 1) {
      *problem = format("KeepDays takes a number of days from 1 to %d", kMaxKeepDays);
      return CallerSettingLine::kBad;
    }
    settings->KeepDays = static_cast<int>(days);
    return CallerSettingLine::kTaken;
  }
  if (keyword != "CALLER" && keyword != "QUOTA" && keyword != "REPLY") return CallerSettingLine::kNotMine;
  const std::vector<std::string> words = rule_words(rest);
  CallerSelector who;
  if (words.empty() || !parse_address_mask(words[0], &who.Mask)) {
    *problem = "a mask is zone:net/node.point, each part a number or \"*\", or \"*\" alone";
    return CallerSettingLine::kBad;
  }
  if (keyword == "REPLY") {
    ReplyRule rule;
    rule.Who = who;
    std::size_t next = 1;
    if (!parse_narrowing(words, &next, &rule.Who, problem)) return CallerSettingLine::kBad;
    // After the narrowing words exactly one word must remain, the template file; two words or none
    // fail.
    if (next + 1 != words.size()) {
      *problem = "a Reply line is: Reply <mask> <who> <template-file>";
      return CallerSettingLine::kBad;
    }
    rule.File = words[next];
    rule.Text = std::string(text);
    rule.Line = line;
    settings->Replies.push_back(rule);
  } else if (keyword == "CALLER") {
    CallerRule rule;
    rule.Who = who;
    if (!parse_caller(words, &rule, problem)) return CallerSettingLine::kBad;
    rule.Text = std::string(text);
    rule.Line = line;
    settings->Callers.push_back(rule);
  } else {
    QuotaRule rule;
    rule.Who = who;
    if (!parse_quota(words, &rule, problem)) return CallerSettingLine::kBad;
    rule.Text = std::string(text);
    rule.Line = line;
    settings->Quotas.push_back(rule);
  }
  return CallerSettingLine::kTaken;
}

bool mask_takes(const AddressMask& mask, const FidoAddress& address) {
  // kAnyPart matches anything; a number must equal the address part exactly.
  auto part = [](int want, std::uint16_t have) { return want == kAnyPart || want == have; };
  return part(mask.Zone, address.zone) && part(mask.Net, address.net) &&
         part(mask.Node, address.node) && part(mask.Point, address.point);
}

bool selector_takes_address(const CallerSelector& who, const CallerAddress& address) {
  // An address whose listing is unknown (-1) matches neither Listed nor Unlisted, only a selector
  // that leaves listing open. Protected is judged by the address's Proved mark.
  if (who.Listed != -1 && who.Listed != address.Listed) return false;
  if (who.Protected != -1 && who.Protected != (address.Proved ? 1 : 0)) return false;
  if (!mask_takes(who.Mask, address.Address)) return false;
  if (!who.Flags.empty()) {
    // A flag is a fact of a listed address: the entry of an address taken
    // for unlisted vouches for nothing.
    if (address.Listed != 1 || !address.Entry) return false;
    for (const std::string& flag : who.Flags)
      if (!entry_has_flag(*address.Entry, flag)) return false;
  }
  return true;
}

bool selector_takes(const CallerSelector& who, const CallerFacts& caller) {
  // Wildcards and Hours are facts of the caller as a whole, so they are checked once, before any
  // address.
  if (who.Wildcards && !caller.BareWildcards) return false;
  if (who.FromMinute != -1) {
    const int now = caller.MinuteOfDay;
    // A negative minute means the time is unknown, and then no rule with Hours matches.
    if (now < 0) return false;
    // A window whose start lies above its end wraps past midnight. For 22-6 (1320 to 360), 1400
    // and 300 are inside and 720 is not; the end minute itself is always outside.
    const bool inside = who.FromMinute < who.ToMinute
                            ? now >= who.FromMinute && now < who.ToMinute
                            : now >= who.FromMinute || now < who.ToMinute;
    if (!inside) return false;
  }
  // All the remaining conditions must hold for one address; two addresses cannot combine to meet
  // them.
  for (const CallerAddress& address : caller.Addresses)
    if (selector_takes_address(who, address)) return true;
  return false;
}

// "*", "**" and "*.*" are bare. "*.txt" and "*." are not, and neither is "*.*.*" with its two
// dots.
bool is_bare_wildcard(std::string_view name) {
  if (name.empty() || name.front() != '*') return false;
  int dots = 0;
  for (char c : name) {
    if (c == '.') ++dots;
    else if (c != '*') return false;
  }
  return dots <= 1 && name.back() == '*';
}

const CallerRule* deciding_caller_rule(const CallerSettings& settings, const CallerFacts& caller) {
  for (const CallerRule& rule : settings.Callers)
    if (selector_takes(rule.Who, caller)) return &rule;
  return nullptr;
}

const ReplyRule* deciding_reply_rule(const CallerSettings& settings, const CallerFacts& caller) {
  for (const ReplyRule& rule : settings.Replies)
    if (selector_takes(rule.Who, caller)) return &rule;
  return nullptr;
}

std::vector<QuotaAccount> quota_accounts(const CallerSettings& settings,
                                         const CallerFacts& caller) {
  std::vector<QuotaAccount> accounts;
  for (const QuotaRule& rule : settings.Quotas) {
    // The caller-wide check runs first, so Hours and Wildcards gate the rule. Then each address
    // the rule takes gets its own account, so one rule can yield several.
    if (!selector_takes(rule.Who, caller)) continue;
    for (const CallerAddress& address : caller.Addresses) {
      if (!selector_takes_address(rule.Who, address)) continue;
      QuotaAccount account;
      account.Rule = &rule;
      account.Address = address.Address;
      accounts.push_back(account);
    }
  }
  return accounts;
}

const QuotaAccount* quota_passed(const std::vector<QuotaAccount>& accounts, std::int64_t files,
                                 std::int64_t request_kb, std::int64_t kb, bool* by_kb) {
  for (const QuotaAccount& account : accounts) {
    const QuotaRule& rule = *account.Rule;
    // The +1 is the file at hand. With Files 10 and UsedFiles 7, |files| 2 sums to 10 and passes,
    // while 3 sums to 11 and stops. A limit of 0 sets no limit.
    if (rule.Files != 0 && account.UsedFiles + files + 1 > rule.Files) {
      *by_kb = false;
      return &account;
    }
    // The Kb sum is the account's use plus |request_kb| and |kb|. Files are tested first, so
    // *by_kb tells which measure stopped the request.
    if (rule.Kb != 0 && account.UsedKb + request_kb + kb > rule.Kb) {
      *by_kb = true;
      return &account;
    }
  }
  return nullptr;
}

int days_kept(const CallerSettings& settings) {
  int days = settings.KeepDays;
  // The result is at least the longest span of any Quota rule: KeepDays 3 with a Month quota gives
  // 30.
  for (const QuotaRule& quota : settings.Quotas) days = std::max(days, quota.Days);
  return days;
}
