// Deciding the answer to one request, before anything of it is written:
// the selection of the files (select.h, all input and output), the budget
// of the limits over them (budget.h, pure arithmetic) and the texts
// (render.h), made into one Answer (answer.h).  Under the request store's
// lock only the budget is made again, from the same selection.
#ifndef FENWA_REQPROC_DECIDE_H_
#define FENWA_REQPROC_DECIDE_H_

#include <cstdint>
#include <vector>

#include "answer.h"
#include "budget.h"
#include "caller_rules.h"
#include "index_files.h"
#include "match.h"
#include "passwords.h"
#include "render.h"
#include "request_line.h"
#include "select.h"
#include "sendable.h"
#include "session.h"

// What the rules of a request depend on besides the request itself.
struct RequestRules {
  Limits Limit;
  bool Secured = false;
  std::uint16_t Speed = 0;  // for the estimated minutes
  bool NoBlankPaths = false;  // the mailer cuts every path at its first blank
  // Rules by caller: the Caller line that decided (nullptr: none; its
  // limits are already in Limit), the quotas that apply with what each
  // address took before, and whether the store could not count them, so
  // that every file they govern is denied.
  const CallerRule* Caller = nullptr;
  std::vector<QuotaAccount> Quotas = {};
  bool QuotasUncounted = false;
  // "%QUOTA" and "%FIND" are answered; otherwise every metacommand is
  // unknown, as before they were.
  bool Metacommands = false;
  std::int64_t Now = 0;  // seconds since 1970, for when a quota frees
  // The words of the reply and what their placeholders stand for; the
  // limits are filled in from Limit.
  const ReplyTemplate* Words = &english_reply_template();
  ReplyValues WordsValues = {};
};

// |rules| for a caller: the Caller line that decides, its limits in place
// of the configuration's, and the quotas that apply (not yet counted).
void apply_caller_rules(const CallerSettings& settings, const CallerFacts& caller,
                        RequestRules* rules);

// The answer to |selection| under |rules|: its budget made, its texts
// rendered.  Nothing is read and no file is looked at.
Answer answer_of(const Selection& selection, const RequestRules& rules);

// Selects, then answers: the steps of one request in the order the run
// takes them.
class Decider {
 public:
  Decider(const RequestRules& rules, PasswordRules& passwords, FileLooks& looks)
      : rules_(rules),
        selector_(rules.Secured, rules.Caller && rules.Caller->Deny, rules.NoBlankPaths,
                  passwords, looks) {
    selector_.answer_metacommands(rules.Metacommands);
  }

  // Takes the request lines in order; lines past kMaxRequestLines are
  // ignored, and the answer says so when there are any.
  void read_request(const std::vector<RequestLine>& lines) { selector_.read_request(lines); }

  // The index lines that the requested names may select.
  const LineFilter& line_filter() const { return selector_.line_filter(); }

  // Answers one index line, handed over in index order; |dirs| is nullptr
  // when the directory index could not be read.  False when the answer
  // ended in a failure.
  bool take_index_line(const NameIndexLine& line, const DirectoryIndex* dirs) {
    return selector_.take_index_line(line, dirs);
  }

  // Ends the answer with |failure| where it stands.
  void fail(const Failure& failure) { selector_.fail(failure); }

  // The selection is complete: the answer is made.
  void finish();

  Answer take_answer() { return std::move(answer_); }
  // What was selected, for the budget under the store's lock.
  Selection take_selection() { return std::move(selection_); }

 private:
  RequestRules rules_;
  Selector selector_;
  Selection selection_;
  Answer answer_;
};

// Whether |answer|, decided with the counts taken before the store was
// locked, is the answer the counts |locked| read under the lock would
// give: no quota denied it a file, and what it lists fits every quota on
// top of those counts.  A run side by side that recorded meanwhile then
// changes nothing, and the answer need not be made again.
bool answer_stands(const Answer& answer, const std::vector<QuotaAccount>& locked);

#endif  // FENWA_REQPROC_DECIDE_H_
