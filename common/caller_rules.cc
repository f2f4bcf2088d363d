#include "caller_rules.h"

#include <algorithm>

#include "fido_address.h"
#include "text.h"

namespace {

constexpr int kMaxKeepDays = 36500;
constexpr std::int64_t kMaxQuota = 2147483647;

std::vector<std::string> words_of(std::string_view text) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    const std::size_t start = i;
    while (i < text.size() && text[i] != ' ' && text[i] != '\t') ++i;
    if (i > start) words.emplace_back(text.substr(start, i - start));
  }
  return words;
}

// A decimal number from 0 to |max|.
bool parse_number(std::string_view text, std::int64_t max, std::int64_t* number) {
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
  if (text == "*") {
    *part = kAnyPart;
    return true;
  }
  std::uint16_t number = 0;
  if (!parse_address_part(text, &number)) return false;
  *part = number;
  return true;
}

// The optional Listed/Unlisted and Protected/Unprotected words from
// |words[*next]| on.
void parse_narrowing(const std::vector<std::string>& words, std::size_t* next,
                     CallerSelector* who) {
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
}

// "Name <n>" pairs from |words[next]| on, each name one of |names| and at
// most once; |values| in the order of |names|.
bool parse_amounts(const std::vector<std::string>& words, std::size_t next,
                   const std::vector<const char*>& names, std::int64_t max,
                   std::vector<std::int64_t*> values, std::string* problem) {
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
  parse_narrowing(words, &next, &rule->Who);
  const std::string action = next < words.size() ? to_capitals(words[next]) : "";
  if (action == "DENY" && next + 1 == words.size()) {
    rule->Deny = true;
    return true;
  }
  if (action == "LIMIT") {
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
      "a Caller line is: Caller <mask> [Listed|Unlisted] [Protected|Unprotected] Deny, or ..."
      " Limit [Files <n>] [Kb <n>] [Minutes <n>]";
  return false;
}

bool parse_quota(const std::vector<std::string>& words, QuotaRule* rule, std::string* problem) {
  std::size_t next = 1;
  parse_narrowing(words, &next, &rule->Who);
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
        " Day|Week|Month [Files <n>] [Kb <n>]";
    return false;
  }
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

CallerSettingLine parse_caller_setting(const std::string& keyword, std::string_view rest,
                                       std::string_view text, int line, CallerSettings* settings,
                                       std::string* problem) {
  if (keyword == "KEEPDAYS") {
    std::int64_t days = 0;
    if (!parse_number(rest, kMaxKeepDays, &days) || days < 1) {
      *problem = format("KeepDays takes a number of days from 1 to %d", kMaxKeepDays);
      return CallerSettingLine::kBad;
    }
    settings->KeepDays = static_cast<int>(days);
    return CallerSettingLine::kTaken;
  }
  if (keyword != "CALLER" && keyword != "QUOTA" && keyword != "REPLY") return CallerSettingLine::kNotMine;
  const std::vector<std::string> words = words_of(rest);
  CallerSelector who;
  if (words.empty() || !parse_address_mask(words[0], &who.Mask)) {
    *problem = "a mask is zone:net/node.point, each part a number or \"*\", or \"*\" alone";
    return CallerSettingLine::kBad;
  }
  if (keyword == "REPLY") {
    ReplyRule rule;
    rule.Who = who;
    std::size_t next = 1;
    parse_narrowing(words, &next, &rule.Who);
    if (next + 1 != words.size()) {
      *problem = "a Reply line is: Reply <mask> [Listed|Unlisted] [Protected|Unprotected]"
                 " <template-file>";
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
  auto part = [](int want, std::uint16_t have) { return want == kAnyPart || want == have; };
  return part(mask.Zone, address.zone) && part(mask.Net, address.net) &&
         part(mask.Node, address.node) && part(mask.Point, address.point);
}

bool selector_takes_address(const CallerSelector& who, const CallerAddress& address) {
  if (who.Listed != -1 && who.Listed != address.Listed) return false;
  if (who.Protected != -1 && who.Protected != (address.Proved ? 1 : 0)) return false;
  return mask_takes(who.Mask, address.Address);
}

bool selector_takes(const CallerSelector& who, const CallerFacts& caller) {
  for (const CallerAddress& address : caller.Addresses)
    if (selector_takes_address(who, address)) return true;
  return false;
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
    if (rule.Files != 0 && account.UsedFiles + files + 1 > rule.Files) {
      *by_kb = false;
      return &account;
    }
    if (rule.Kb != 0 && account.UsedKb + request_kb + kb > rule.Kb) {
      *by_kb = true;
      return &account;
    }
  }
  return nullptr;
}

int days_kept(const CallerSettings& settings) {
  int days = settings.KeepDays;
  for (const QuotaRule& quota : settings.Quotas) days = std::max(days, quota.Days);
  return days;
}
