/*
 * Turns caller rules and a finished selection into an answer. apply_caller_rules sets the
 * request's limits and quotas for the caller, answer_of makes the budget and renders it, and
 * answer_stands checks an answer's quota totals again under the store's lock.
 */
#include "decide.h"

void apply_caller_rules(const CallerSettings& settings, const CallerFacts& caller,
                        RequestRules* rules) {
  rules->Caller = deciding_caller_rule(settings, caller);
  // A Deny rule leaves the configured limits as they are, and kKeepLimit keeps any single one;
  // other values replace it.
  if (rules->Caller && !rules->Caller->Deny) {
    const auto replace = [](int value, std::uint16_t* limit) {
      if (value != kKeepLimit) *limit = static_cast<std::uint16_t>(value);
    };
    replace(rules->Caller->Files, &rules->Limit.Files);
    replace(rules->Caller->Kb, &rules->Limit.Kilobytes);
    replace(rules->Caller->Minutes, &rules->Limit.Minutes);
  }
  rules->Quotas = quota_accounts(settings, caller);
}

Answer answer_of(const Selection& selection, const RequestRules& rules) {
  BudgetRules budget_rules;
  budget_rules.Limit = rules.Limit;
  budget_rules.Speed = rules.Speed;
  budget_rules.Quotas = rules.Quotas;
  budget_rules.QuotasUncounted = rules.QuotasUncounted;
  const Budget budget = make_budget(budget_items(selection), budget_rules);
  RenderRules render_rules;
  render_rules.Caller = rules.Caller;
  render_rules.Speed = rules.Speed;
  // Decisions index their quota into budget_rules.Quotas, so the renderer gets that same vector,
  // which lives until this function returns.
  render_rules.Quotas = &budget_rules.Quotas;
  render_rules.QuotasUncounted = rules.QuotasUncounted;
  render_rules.Metacommands = rules.Metacommands;
  render_rules.Now = rules.Now;
  render_rules.Words = rules.Words;
  render_rules.Values = rules.WordsValues;
  // The reply's limit placeholders show the limits after the caller's rule replaced them.
  render_rules.Values[ReplyValue::kMaxFiles] = format("%u", rules.Limit.Files);
  render_rules.Values[ReplyValue::kMaxKb] = format("%u", rules.Limit.Kilobytes);
  render_rules.Values[ReplyValue::kMaxMinutes] = format("%u", rules.Limit.Minutes);
  return render_answer(selection, budget, render_rules);
}

void Decider::finish() {
  selection_ = selector_.take_selection();
  answer_ = answer_of(selection_, rules_);
}

bool answer_stands(const Answer& answer, const std::vector<QuotaAccount>& locked) {
  // budget_stands reads only the quota totals and QuotaReached, so Decisions is left empty.
  Budget budget;
  budget.QuotaFiles = answer.QuotaFiles;
  budget.QuotaKilobytes = answer.QuotaKilobytes;
  budget.QuotaReached = answer.QuotaReached;
  return budget_stands(budget, locked);
}
