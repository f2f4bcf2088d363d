// The second step of answering a request: what the limits let through.
// Pure arithmetic over the candidates of a selection (select.h), in their
// order, the limits of the request and the quotas with what each address
// took before: no file is looked at and nothing is read, so that under the
// request store's lock the budget alone is made again with the fresh
// counts.
//
// Each candidate meets the limits in the order of kLimitKinds: the
// request's files, kilobytes and minutes (ordinary files only: a magic
// target counts against none of them), then every quota that takes the
// caller (every file, magic targets included).  A quota the store could
// not count denies every file it governs.
#ifndef FENWA_REQPROC_BUDGET_H_
#define FENWA_REQPROC_BUDGET_H_

#include <cstdint>
#include <vector>

#include "caller_rules.h"
#include "limit_kinds.h"
#include "session.h"

// Estimated transfer minutes of |size| bytes at |speed| bits per second,
// capped at 65535 (also for a speed of 0).
std::uint16_t estimate_minutes(std::uint64_t size, std::uint16_t speed);

// A file the budget decides on.
struct BudgetItem {
  bool Magic = false;
  std::uint64_t Bytes = 0;
};

struct BudgetRules {
  Limits Limit;
  std::uint16_t Speed = 0;
  std::vector<QuotaAccount> Quotas;
  bool QuotasUncounted = false;
};

struct BudgetDecision {
  Limit DeniedBy = Limit::kNone;
  // The quota that denied it, into BudgetRules::Quotas; -1 for none, and
  // for a quota the store could not count.
  int Quota = -1;
};

struct Budget {
  std::vector<BudgetDecision> Decisions;  // by item
  // What the quotas count of the answer: the files it sends and their
  // kilobytes.
  std::int64_t QuotaFiles = 0;
  std::int64_t QuotaKilobytes = 0;
  bool QuotaReached = false;  // a quota denied a file
};

Budget make_budget(const std::vector<BudgetItem>& items, const BudgetRules& rules);

// Whether |budget|, made with the counts taken before the store was
// locked, is the budget the counts |locked| read under the lock would
// give: no quota denied a file, and what it sends fits every quota on top
// of those counts.
bool budget_stands(const Budget& budget, const std::vector<QuotaAccount>& locked);

#endif  // FENWA_REQPROC_BUDGET_H_
