/*
 * Checks make_budget against tables of cases, for the order in which the limits deny and for
 * quotas over what each address took before. It then compares make_budget with a plain
 * one-file-at-a-time restatement of the rules on thousands of random requests. Each table case
 * carries its name into the failure message. The random test also requires that a budget which
 * stands under its own counts has no quota denial.
 */
#include "budget.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

BudgetItem file(std::uint64_t bytes) { return BudgetItem{false, bytes}; }
BudgetItem magic(std::uint64_t bytes) { return BudgetItem{true, bytes}; }

// Short names keep the expected denial rows of the tables readable.
constexpr Limit N = Limit::kNone, F = Limit::kFiles, K = Limit::kKilobytes, T = Limit::kTime,
                QF = Limit::kQuotaFiles, QK = Limit::kQuotaKilobytes;

std::vector<Limit> denials(const Budget& budget) {
  std::vector<Limit> limits;
  for (const BudgetDecision& decision : budget.Decisions) limits.push_back(decision.DeniedBy);
  return limits;
}

TEST(BudgetTest, TheLimitsInTheirOrder) {
  // Traced at 9600: 61440 and 51200 bytes are 60 and 50 kB, so the second file goes over 100 while
  // the 40 kB file after it makes exactly 100; 300000 bytes estimate 5 minutes and 60000 estimate
  // 1, so the third file makes 11 over 10; 4294967296 bytes estimate 74711 minutes, capped to
  // 65535, which is over 60000.
  struct Case {
    const char* what;
    Limits limits;
    std::vector<BudgetItem> items;
    std::vector<Limit> denied;
  } cases[] = {
      {"no limits", {0, 0, 0}, {file(4000000000), file(9000000000)}, {N, N}},
      {"kilobytes, and a smaller file behind", {0, 100, 0},
       {file(61440), file(51200), file(40960)}, {N, K, N}},
      {"time: equal to the sum passes", {0, 0, 10},
       {file(300000), file(300000), file(60000)}, {N, N, T}},
      {"files before kilobytes", {1, 10, 0}, {file(1023), file(20480)}, {N, F}},
      {"kilobytes before time", {0, 1, 1}, {file(300000)}, {K}},
      {"a huge file against a time limit", {0, 0, 60000}, {file(4294967296)}, {T}},
      {"a kilobyte is 1024 bytes, rounded down", {0, 1, 0}, {file(2047), file(1023)}, {N, N}},
      {"magic targets count against no limit", {1, 1, 1}, {magic(1 << 30), file(10), file(10)},
       {N, N, F}},
  };
  for (const Case& c : cases) {
    BudgetRules rules;
    rules.Limit = c.limits;
    // The speed is fixed so that the minute counts of the cases stay as traced.
    rules.Speed = 9600;
    EXPECT_EQ(c.denied, denials(make_budget(c.items, rules))) << c.what;
  }
}

TEST(BudgetTest, QuotasAfterTheLimitsAndOverWhatEachAddressTook) {
  QuotaRule two_files{"Quota * Day Files 2", 1, {}, 1, 2, 0};
  QuotaRule ten_kb{"Quota * Day Kb 10", 2, {}, 1, 0, 10};
  // Traced: with two_files and one file used before, the second file makes 3 files over 2. With
  // ten_kb and 4 kB used, two 4096-byte files reach 12 kB over 10, while the 2048-byte file after
  // them makes exactly 10. With both quotas, the 4096-byte file fits two_files but makes 12 kB, so
  // index 1 denies it, and the 1 kB file after it ends at 2 files and 9 kB.
  struct Case {
    const char* what;
    std::vector<QuotaAccount> quotas;
    bool uncounted;
    std::vector<BudgetItem> items;
    std::vector<Limit> denied;
    std::vector<int> quota;  // which denied
    std::int64_t files, kilobytes;
  } cases[] = {
      {"files over earlier requests", {{&two_files, {}, 1, 0}}, false,
       {file(10), file(10)}, {N, QF}, {-1, 0}, 1, 0},
      {"a magic target counts", {{&two_files, {}, 0, 0}}, false,
       {magic(10), file(10), magic(10)}, {N, N, QF}, {-1, -1, 0}, 2, 0},
      {"kilobytes, and a smaller file behind", {{&ten_kb, {}, 0, 4}}, false,
       {file(4096), file(4096), file(2048)}, {N, QK, N}, {-1, 0, -1}, 2, 6},
      {"the first quota passed names itself", {{&two_files, {}, 0, 0}, {&ten_kb, {}, 0, 0}},
       false, {file(8192), file(4096), file(1024)}, {N, QK, N}, {-1, 1, -1}, 2, 9},
      {"a quota not counted denies every file", {{&two_files, {}, 0, 0}}, true,
       {file(1), magic(1)}, {QF, QF}, {-1, -1}, 0, 0},
      {"no quota: not counted governs nothing", {}, true, {file(1)}, {N}, {-1}, 1, 0},
  };
  for (const Case& c : cases) {
    BudgetRules rules;
    rules.Limit = Limits{0, 0, 0};
    rules.Quotas = c.quotas;
    rules.QuotasUncounted = c.uncounted;
    const Budget budget = make_budget(c.items, rules);
    EXPECT_EQ(c.denied, denials(budget)) << c.what;
    std::vector<int> quota;
    for (const BudgetDecision& decision : budget.Decisions) quota.push_back(decision.Quota);
    EXPECT_EQ(c.quota, quota) << c.what;
    EXPECT_EQ(c.files, budget.QuotaFiles) << c.what;
    EXPECT_EQ(c.kilobytes, budget.QuotaKilobytes) << c.what;
    // QuotaReached must hold exactly when some expected denial is of a quota kind.
    bool by_quota = false;
    for (Limit limit : c.denied) by_quota = by_quota || limit_kind(limit).Quota;
    EXPECT_EQ(by_quota, budget.QuotaReached) << c.what;
  }
}

// The rules as a sysop reads them, one file after the other: a file goes
// when the files, kilobytes and minutes already sent plus its own stay
// within each limit (magic targets outside these), and when every quota
// stays within its files and kilobytes, counting what the address took
// before.
struct Reference {
  std::vector<Limit> denied;
  std::int64_t files = 0, kilobytes = 0;
};

// Shares only estimate_minutes with the code under test. It keeps one set of counters for ordinary
// files and one for quota counts, and checks each as the sum so far plus this file against its
// limit, so a slip in the strict comparisons of denial shows up as a disagreement.
Reference reference(const std::vector<BudgetItem>& items, const BudgetRules& rules) {
  Reference out;
  std::uint64_t files = 0, kilobytes = 0, minutes = 0;
  for (const BudgetItem& item : items) {
    const std::uint64_t kb = item.Bytes / 1024;
    const std::uint64_t min = estimate_minutes(item.Bytes, rules.Speed);
    Limit denied = Limit::kNone;
    // For integers, files + 1 > Files is the same test as the !(Files < limit) in denial.
    if (!item.Magic && rules.Limit.Files && files + 1 > rules.Limit.Files)
      denied = Limit::kFiles;
    else if (!item.Magic && rules.Limit.Kilobytes && kilobytes + kb > rules.Limit.Kilobytes)
      denied = Limit::kKilobytes;
    else if (!item.Magic && rules.Limit.Minutes && minutes + min > rules.Limit.Minutes)
      denied = Limit::kTime;
    else if (!rules.Quotas.empty() && rules.QuotasUncounted)
      denied = Limit::kQuotaFiles;
    else
      for (const QuotaAccount& account : rules.Quotas) {
        // Each account is checked for files first and then kilobytes, and the first that fails
        // names the denial.
        if (account.Rule->Files &&
            account.UsedFiles + out.files + 1 > account.Rule->Files) {
          denied = Limit::kQuotaFiles;
          break;
        }
        if (account.Rule->Kb && account.UsedKb + out.kilobytes +
                                        static_cast<std::int64_t>(kb) > account.Rule->Kb) {
          denied = Limit::kQuotaKilobytes;
          break;
        }
      }
    out.denied.push_back(denied);
    if (denied != Limit::kNone) continue;
    if (!item.Magic) {
      files += 1;
      kilobytes += kb;
      minutes += min;
    }
    out.files += 1;
    out.kilobytes += static_cast<std::int64_t>(kb);
  }
  return out;
}

TEST(BudgetTest, AgreesWithThePlainRulesOnRandomRequests) {
  // A fixed seed makes every run repeat, so a failing run number can be traced again.
  std::mt19937 random(20261217);
  const auto below = [&](std::uint64_t n) {
    return std::uniform_int_distribution<std::uint64_t>(0, n - 1)(random);
  };
  // The rules live outside the loop and are reused, so each account's Rule pointer stays valid;
  // three is the most that below(4) can ask for.
  std::vector<QuotaRule> rules_of_quotas(3);
  for (int run = 0; run < 3000; ++run) {
    BudgetRules rules;
    rules.Limit = Limits{static_cast<std::uint16_t>(below(2) ? below(8) : 0),
                         static_cast<std::uint16_t>(below(2) ? below(400) : 0),
                         static_cast<std::uint16_t>(below(2) ? below(30) : 0)};
    // One run in three uses speed 0, where every ordinary file estimates 65535 minutes.
    rules.Speed = static_cast<std::uint16_t>(below(3) == 0 ? 0 : 300 + below(40000));
    const std::uint64_t quotas = below(4);
    for (std::uint64_t q = 0; q < quotas; ++q) {
      QuotaRule& rule = rules_of_quotas[q];
      rule.Files = static_cast<std::int64_t>(below(2) ? below(10) : 0);
      rule.Kb = static_cast<std::int64_t>(below(2) ? below(600) : 0);
      rules.Quotas.push_back(QuotaAccount{&rule, {}, static_cast<std::int64_t>(below(5)),
                                          static_cast<std::int64_t>(below(300))});
    }
    rules.QuotasUncounted = below(20) == 0;
    std::vector<BudgetItem> items(below(12));
    for (BudgetItem& item : items) {
      item.Magic = below(4) == 0;
      // One file in ten is up to 2^40 bytes, large enough to reach the minute cap and large
      // kilobyte sums.
      item.Bytes = below(10) == 0 ? below(std::uint64_t{1} << 40) : below(200000);
    }
    const Budget budget = make_budget(items, rules);
    const Reference expected = reference(items, rules);
    ASSERT_EQ(expected.denied, denials(budget)) << "run " << run;
    ASSERT_EQ(expected.files, budget.QuotaFiles) << "run " << run;
    ASSERT_EQ(expected.kilobytes, budget.QuotaKilobytes) << "run " << run;
    // A budget that stands under the same counts is the same budget.
    if (budget_stands(budget, rules.Quotas)) {
      for (Limit limit : denials(budget)) ASSERT_FALSE(limit_kind(limit).Quota);
    }
  }
}

}  // namespace
