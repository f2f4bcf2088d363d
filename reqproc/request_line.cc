#include "request_line.h"

#include "text.h"

namespace {

// Longest piece of a request-list line taken at one read.
constexpr std::size_t kMaxPiece = 254;
// A name of the original form ends at a blank or CR within this many
// characters.
constexpr std::size_t kShortNameWidth = 15;
// More digits than a time in seconds can need; such a time is not read.
constexpr std::size_t kMaxTimeDigits = 18;

bool is_word_end(char c) { return c == ' ' || c == '\t'; }

// A TAB separates words like a blank, so that neither a password nor a
// time behind one ever becomes part of the name.
constexpr char kNameEnds[] = " \t\r";
bool is_name_end(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// The text of a piece as a C string sees it: a NUL ends it.
std::string_view visible_text(const std::string& piece) {
  const std::size_t nul = piece.find('\0');
  return std::string_view(piece).substr(0, nul);
}

bool read_time(std::string_view digits, std::int64_t* time) {
  if (digits.empty() || digits.size() > kMaxTimeDigits) return false;
  std::int64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  *time = value;
  return true;
}

void take_option(std::string_view word, RequestLine* line) {
  if (word.size() > 1 && word[0] == '!') {
    if (!line->HasPassword) {
      line->HasPassword = true;
      line->Password = std::string(word.substr(1));
    }
    return;
  }
  if (word[0] != '+' && word[0] != '-') return;
  std::int64_t time;
  if (line->Update != UpdateTest::kNone || !read_time(word.substr(1), &time)) return;
  line->Update = word[0] == '+' ? UpdateTest::kNewerThan : UpdateTest::kNotNewerThan;
  line->UpdateTime = time;
}

RequestLine named(std::string_view name) {
  RequestLine line;
  line.Name = to_capitals(name);
  return line;
}

}  // namespace

void parse_request_options(std::string_view rest, RequestLine* line) {
  rest = rest.substr(0, rest.find_first_of("\r\n"));
  while (!rest.empty()) {
    std::size_t end = 0;
    while (end < rest.size() && !is_word_end(rest[end])) ++end;
    if (end > 0) take_option(rest.substr(0, end), line);
    rest.remove_prefix(end < rest.size() ? end + 1 : end);
  }
}

bool RequestListReader::read_piece(std::string* piece) {
  piece->clear();
  while (piece->size() < kMaxPiece) {
    const int c = std::fgetc(file_);
    if (c == EOF) return false;
    piece->push_back(static_cast<char>(c));
    if (c == '\n') break;
  }
  return true;
}

bool RequestListReader::skip_rest_of_line(bool* name_end) {
  bool visible = true;
  for (;;) {
    const int c = std::fgetc(file_);
    if (c == EOF) return false;
    if (c == '\n') return true;
    if (c == '\0') visible = false;
    if (visible && is_name_end(static_cast<char>(c))) *name_end = true;
  }
}

bool RequestListReader::next(RequestLine* line) {
  std::string piece;
  for (;;) {
    if (!read_piece(&piece)) return false;
    const bool ends_line = piece.back() == '\n';
    inside_line_ = !ends_line;
    const std::string_view text = visible_text(piece);
    const std::size_t end = text.find_first_of(kNameEnds);
    if (end != std::string_view::npos && end < kShortNameWidth) {
      *line = named(text.substr(0, end));
      parse_request_options(text.substr(end), line);
      const std::string_view rest = text.substr(end);
      line->Rest = std::string(rest.substr(0, rest.find_first_of("\r\n")));
      return true;
    }
    // A further piece of a line is a line of its own, a long name in it
    // too: the rest of the line behind a long name is never read as names.
    bool name_end = end != std::string_view::npos;
    if (!name_end && (ends_line || text.size() < piece.size())) continue;
    if (!ends_line) {
      if (!skip_rest_of_line(&name_end)) return false;
      inside_line_ = false;
      if (!name_end) continue;
    }
    if (end <= kMaxRequestedName) {
      *line = named(text.substr(0, end));
      parse_request_options(text.substr(end), line);
    } else {
      *line = named(text.substr(0, kMaxRequestedName));
      line->TooLong = true;
    }
    return true;
  }
}
