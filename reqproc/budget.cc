/*
 * Decides, one item at a time in request order, which files the limits and quotas let through,
 * keeping running totals that only granted files add to. denial checks the request's own file,
 * kilobyte and minute limits for ordinary files, then passes every file to quota_denial.
 * make_budget records each decision and grows the totals. budget_stands later checks the summed
 * quota counts against counts read again.
 */
#include "budget.h"

#include <limits>

std::uint16_t estimate_minutes(std::uint64_t size, std::uint16_t speed) {
  const std::uint64_t kCap = 65535;
  // A speed of 0 would divide by zero, and a size above max / 171 would overflow the product, so
  // both give the cap at once.
  if (speed == 0 || size > std::numeric_limits<std::uint64_t>::max() / 171) return kCap;
  // Each division rounds down: 300000 bytes at 9600 give 51300000 / 9600 = 5343, then 5343 / 1024
  // = 5 minutes.
  std::uint64_t minutes = size * 171 / speed / 1024;
  return static_cast<std::uint16_t>(minutes < kCap ? minutes : kCap);
}

namespace {

// Only granted files are added; the two Quota counts include magic targets, the other three do
// not.
struct Totals {
  std::uint64_t Files = 0;
  std::uint64_t Kilobytes = 0;
  std::uint64_t Minutes = 0;
  std::int64_t QuotaFiles = 0;
  std::int64_t QuotaKilobytes = 0;
};

BudgetDecision quota_denial(const BudgetRules& rules, const Totals& totals,
                            std::uint64_t kilobytes) {
  if (rules.Quotas.empty()) return {};
  if (rules.QuotasUncounted) return {Limit::kQuotaFiles, -1};
  bool by_kb = false;
  const QuotaAccount* passed =
      quota_passed(rules.Quotas, totals.QuotaFiles, totals.QuotaKilobytes,
                   static_cast<std::int64_t>(kilobytes), &by_kb);
  if (!passed) return {};
  // The index is the offset of passed within rules.Quotas, which relies on passed pointing into
  // that vector.
  return {by_kb ? Limit::kQuotaKilobytes : Limit::kQuotaFiles,
          static_cast<int>(passed - rules.Quotas.data())};
}

BudgetDecision denial(const BudgetRules& rules, const Totals& totals, const BudgetItem& item) {
  const std::uint64_t kilobytes = item.Bytes / 1024;
  if (!item.Magic) {
    const Limits& limit = rules.Limit;
    // A limit of 0 means none; with a limit of 1, Files is already 1 at the second ordinary file,
    // so that file is denied.
    if (limit.Files != 0 && !(totals.Files < limit.Files)) return {Limit::kFiles, -1};
    if (limit.Kilobytes != 0 && !(totals.Kilobytes + kilobytes <= limit.Kilobytes))
      return {Limit::kKilobytes, -1};
    if (limit.Minutes != 0 &&
        !(totals.Minutes + estimate_minutes(item.Bytes, rules.Speed) <= limit.Minutes))
      return {Limit::kTime, -1};
  }
  return quota_denial(rules, totals, kilobytes);
}

}  // namespace

Budget make_budget(const std::vector<BudgetItem>& items, const BudgetRules& rules) {
  Budget budget;
  budget.Decisions.reserve(items.size());
  Totals totals;
  for (const BudgetItem& item : items) {
    const BudgetDecision decision = denial(rules, totals, item);
    budget.Decisions.push_back(decision);
    if (decision.DeniedBy != Limit::kNone) {
      budget.QuotaReached = budget.QuotaReached || limit_kind(decision.DeniedBy).Quota;
      // A denied file adds nothing to the totals, so a smaller file after it can still pass.
      continue;
    }
    const std::uint64_t kilobytes = item.Bytes / 1024;
    if (!item.Magic) {
      totals.Files += 1;
      totals.Kilobytes += kilobytes;
      totals.Minutes += estimate_minutes(item.Bytes, rules.Speed);
    }
    totals.QuotaFiles += 1;
    totals.QuotaKilobytes += static_cast<std::int64_t>(kilobytes);
  }
  budget.QuotaFiles = totals.QuotaFiles;
  budget.QuotaKilobytes = totals.QuotaKilobytes;
  return budget;
}

bool budget_stands(const Budget& budget, const std::vector<QuotaAccount>& locked) {
  if (budget.QuotaReached) return false;
  for (const QuotaAccount& account : locked) {
    const QuotaRule& rule = *account.Rule;
    if (rule.Files != 0 && account.UsedFiles + budget.QuotaFiles > rule.Files) return false;
    if (rule.Kb != 0 && account.UsedKb + budget.QuotaKilobytes > rule.Kb) return false;
  }
  return true;
}
