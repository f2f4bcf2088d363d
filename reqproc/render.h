// The last step of answering a request: every text of the answer, made in
// this one unit from the facts of the selection (select.h) and the budget
// (budget.h).  The log, console and reply lines of every verdict, the
// paths the response list names, the summaries of files past the first
// few of a name, and what the request store records of them come out as
// one Answer (answer.h), which the writer writes.
#ifndef FENWA_REQPROC_RENDER_H_
#define FENWA_REQPROC_RENDER_H_

#include <vector>

#include "answer.h"
#include "budget.h"
#include "caller_rules.h"
#include "reply_template.h"
#include "select.h"

// What the texts depend on besides the facts.
struct RenderRules {
  const CallerRule* Caller = nullptr;  // a Deny rule's caller is refused
  std::uint16_t Speed = 0;             // for the estimated minutes
  const std::vector<QuotaAccount>* Quotas = nullptr;  // that the budget names
  bool QuotasUncounted = false;
  bool Metacommands = false;  // "%QUOTA" and "%FIND" are answered
  std::int64_t Now = 0;       // seconds since 1970
  // The reply's words and what their placeholders stand for.
  const ReplyTemplate* Words = &english_reply_template();
  ReplyValues Values = {};
};

// The candidates of |selection| as the budget takes them, in order.
std::vector<BudgetItem> budget_items(const Selection& selection);

Answer render_answer(const Selection& selection, const Budget& budget, const RenderRules& rules);

#endif  // FENWA_REQPROC_RENDER_H_
