#include "answer.h"

#include <cstring>

#include "text.h"

namespace {

// Result lines put their verdict behind a name padded to this width.
constexpr int kResultColumn = 14;

// Large enough that a request of many hits takes few blocks, small enough
// that a request of a few names touches one page or two.
constexpr std::size_t kTextBlock = std::size_t{64} * 1024;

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

void LineTexts::clear() {
  Name.clear();
  Log.clear();
  Console.clear();
  Reply.clear();
  Send.clear();
  DeniedByRule.clear();
}

void LineDraft::clear() {
  LineTexts::clear();
  What = Verdict::kRead;
  DeniedBy = Limit::kNone;
  Why = Unavailable::kNone;
  Requested = -1;
  Bytes = 0;
}

void append_result_text(std::string_view name, std::string_view verdict, std::string* text) {
  const int pad = kResultColumn - static_cast<int>(name.size());
  text->append(name).append(1, ' ').append(pad > 0 ? pad : 0, ' ').append(verdict);
}

void begin_found_texts(std::string_view name, std::string_view found, LineTexts* texts) {
  const std::string shown = printable(name);
  texts->Log.append("+ ").append(shown).append(" found. ");
  texts->Console.append("+ ").append(shown).append("\n");
  append_result_text(name, found, &texts->Reply);
}

void append_place_text(std::string_view directory, std::uint64_t kilobytes,
                       std::uint16_t minutes, std::string* log) {
  // As %s would print it: up to a NUL byte, which no path holds.
  *log += format("It should be in %.*s and is %llukB/%u min.", static_cast<int>(directory.size()),
                 directory.data(), static_cast<unsigned long long>(kilobytes), minutes);
}

// A line that keeps its texts keeps them as one, in the order of
// LineTexts, behind the offsets where each ends.
constexpr int kTextParts = 6;
using TextEnds = std::uint32_t[kTextParts];

void Answer::texts(const AnswerLine& line, LineTexts* texts) const {
  texts->clear();
  if (line.ListedFile) {
    const std::string_view directory = Directories[line.Directory];
    texts->Name.assign(line.Text);
    for (char& c : texts->Name) c = to_capital(c);
    begin_found_texts(texts->Name, FoundWords, texts);
    append_place_text(directory, line.Bytes / 1024, line.Minutes, &texts->Log);
    texts->Log += "\n";
    texts->Reply.append(SentWords).append("\r\n");
    texts->Send.append(directory).append(line.Text);
    return;
  }
  if (line.Text.empty()) return;
  TextEnds ends;
  std::memcpy(ends, line.Text.data(), sizeof ends);
  const std::string_view joined = line.Text.substr(sizeof ends);
  std::string* const parts[kTextParts] = {&texts->Name,  &texts->Log,  &texts->Console,
                                          &texts->Reply, &texts->Send, &texts->DeniedByRule};
  std::uint32_t start = 0;
  for (int i = 0; i < kTextParts; ++i) {
    parts[i]->assign(joined.substr(start, ends[i] - start));
    start = ends[i];
  }
}

std::string Answer::sent_path(const AnswerLine& line) const {
  if (line.ListedFile) return std::string(Directories[line.Directory]).append(line.Text);
  LineTexts made;
  texts(line, &made);
  return made.Send;
}

std::string_view Answer::keep_directory(std::uint32_t number, std::string_view path) {
  if (number >= Directories.size()) Directories.resize(number + 1);
  if (Directories[number].empty()) Directories[number] = Texts.keep(path);
  return Directories[number];
}

namespace {

AnswerLine kept_line(const LineDraft& draft, AnswerTexts& texts) {
  AnswerLine line;
  line.What = draft.What;
  line.DeniedBy = draft.DeniedBy;
  line.Why = draft.Why;
  line.Requested = draft.Requested;
  line.Bytes = draft.Bytes;
  const std::string* const parts[kTextParts] = {&draft.Name,  &draft.Log,  &draft.Console,
                                                &draft.Reply, &draft.Send, &draft.DeniedByRule};
  TextEnds ends;
  std::string joined;
  for (int i = 0; i < kTextParts; ++i) {
    joined += *parts[i];
    ends[i] = static_cast<std::uint32_t>(joined.size());
  }
  joined.insert(0, reinterpret_cast<const char*>(ends), sizeof ends);
  line.Text = texts.keep(joined);
  return line;
}

}  // namespace

void Answer::add_request_line(const LineDraft& draft) {
  RequestLines.push_back(kept_line(draft, Texts));
}

void Answer::add_result_line(const LineDraft& draft) {
  ResultLines.push_back(kept_line(draft, Texts));
}

void Answer::add_listed_file(int requested, std::uint32_t number, std::string_view index_name,
                             std::uint64_t bytes, std::uint16_t minutes) {
  AnswerLine line;
  line.What = Verdict::kSent;
  line.Requested = requested;
  line.Bytes = bytes;
  line.ListedFile = true;
  line.Minutes = minutes;
  line.Directory = number;
  line.Text = index_name;
  ResultLines.push_back(line);
}
