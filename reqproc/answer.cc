#include "answer.h"

#include <cstring>

namespace {

// Large enough that a request of many hits takes few blocks, small enough
// that a request of a few names touches one page or two.
constexpr std::size_t kTextBlock = 64 * 1024;

}  // namespace

std::string_view AnswerTexts::keep(std::string_view text) {
  if (text.empty()) return std::string_view();
  if (capacity_ - used_ < text.size()) {
    capacity_ = text.size() > kTextBlock ? text.size() : kTextBlock;
    // Not std::make_unique, which would clear the block: a page of it is
    // touched only when a text is kept there.
    blocks_.emplace_back(new char[capacity_]);
    used_ = 0;
  }
  char* kept = blocks_.back().get() + used_;
  std::memcpy(kept, text.data(), text.size());
  used_ += text.size();
  return std::string_view(kept, text.size());
}

void LineDraft::clear() {
  What = Verdict::kRead;
  DeniedBy = Limit::kNone;
  Why = Unavailable::kNone;
  Requested = -1;
  Bytes = 0;
  Name.clear();
  Log.clear();
  Console.clear();
  Reply.clear();
  Send.clear();
  DeniedByRule.clear();
}

namespace {

AnswerLine kept_line(const LineDraft& draft, AnswerTexts& texts) {
  AnswerLine line;
  line.What = draft.What;
  line.DeniedBy = draft.DeniedBy;
  line.Why = draft.Why;
  line.Requested = draft.Requested;
  line.Bytes = draft.Bytes;
  line.Name = texts.keep(draft.Name);
  line.Log = texts.keep(draft.Log);
  line.Console = texts.keep(draft.Console);
  line.Reply = texts.keep(draft.Reply);
  line.Send = texts.keep(draft.Send);
  line.DeniedByRule = texts.keep(draft.DeniedByRule);
  return line;
}

}  // namespace

void Answer::add_request_line(const LineDraft& draft) {
  RequestLines.push_back(kept_line(draft, Texts));
}

void Answer::add_result_line(const LineDraft& draft) {
  ResultLines.push_back(kept_line(draft, Texts));
}
