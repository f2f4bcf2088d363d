#include "files_bbs.h"

#include <algorithm>
#include <cstring>

#include "list_format.h"
#include "platform.h"
#include "regular_file.h"

namespace {

constexpr int kCtrlZ = 0x1A;

enum class LineKind { kEntry, kContinuation, kComment };

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_mark(char c) { return c == '+' || c == '|'; }

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return text;
}

LineKind kind_of(const std::string& line) {
  if (trimmed(line).empty()) return LineKind::kComment;
  const unsigned char first = static_cast<unsigned char>(line[0]);
  if (is_blank(line[0]) || is_mark(line[0])) return LineKind::kContinuation;
  if (first < 0x20 || first == 0x7F) return LineKind::kComment;
  switch (line[0]) {
    case '-': case ';': case '#': case '=': case '*': return LineKind::kComment;
  }
  return LineKind::kEntry;
}

// The text of a continuation line without its leading blanks and mark.
std::string_view continuation_text(std::string_view line) {
  std::string_view text = trimmed(line);
  if (!text.empty() && is_mark(text[0])) text = trimmed(text.substr(1));
  return text;
}

void add_line(std::string_view text, FilesBbsEntry* entry) {
  if (entry->Lines == kMaxDescriptionLines) return;
  entry->Description.append(text.data(), text.size());
  entry->Description += '\n';
  ++entry->Lines;
}

void start_entry(std::string_view line, FilesBbsEntry* entry) {
  std::size_t end = 0;
  while (end < line.size() && !is_blank(line[end])) ++end;
  entry->Name.assign(line.data(), end);
  const std::string_view text = trimmed(line.substr(end));
  if (!text.empty()) add_line(text, entry);
}

// Appends the |length| bytes at |bytes| to |line|, CR bytes left out and
// no more than kMaxFilesBbsLine kept.  CR bytes do not count against the
// line, as in read_text_line(), so what is kept does not depend on where
// the buffer ends.
void append_without_cr(const char* bytes, std::size_t length, std::string* line) {
  const std::size_t room = kMaxFilesBbsLine - line->size();
  if (!std::memchr(bytes, '\r', std::min(length, room))) {
    line->append(bytes, std::min(length, room));
    return;
  }
  for (std::size_t i = 0; i < length && line->size() < kMaxFilesBbsLine; ++i)
    if (bytes[i] != '\r') line->push_back(bytes[i]);
}

// Reads one line of a DOS text file from |f|: CR dropped, Ctrl-Z the end,
// at most |max| bytes kept.  False at the end of the file.
bool read_text_line(std::FILE* f, std::size_t max, std::string* line, bool* ended) {
  line->clear();
  if (*ended) return false;
  for (std::uint64_t read = 0;; ++read) {
    const int c = read < kMaxDescriptionFileBytes ? std::getc(f) : EOF;
    if (c == EOF || c == kCtrlZ) {
      *ended = true;
      return !line->empty();
    }
    if (c == '\n') return true;
    if (c != '\r' && line->size() < max) line->push_back(static_cast<char>(c));
  }
}

}  // namespace

std::FILE* open_description_file(const std::string& path) {
  return platform::open_regular_file(path, platform::Links::kRefuse);
}

FilesBbsReader::~FilesBbsReader() {
  if (file_) std::fclose(file_);
}

bool FilesBbsReader::open(const std::string& path) {
  file_ = open_description_file(path);
  return file_ != nullptr;
}

bool FilesBbsReader::fill() {
  if (buffer_.empty()) buffer_.resize(1 << 16);
  begin_ = 0;
  const std::uint64_t room = kMaxDescriptionFileBytes - read_;
  end_ = std::fread(buffer_.data(), 1,
                    static_cast<std::size_t>(std::min<std::uint64_t>(buffer_.size(), room)), file_);
  read_ += end_;
  return end_ != 0;
}

// read_text_line() over a buffer of the file's own: thousands of lines a
// directory, read without a call for every byte.
bool FilesBbsReader::read_line(std::string* line) {
  line->clear();
  if (!file_ || ended_) return false;
  for (;;) {
    if (begin_ == end_ && !fill()) {
      ended_ = true;
      return !line->empty();
    }
    const char* start = buffer_.data() + begin_;
    const std::size_t length = end_ - begin_;
    const char* lf = static_cast<const char*>(std::memchr(start, '\n', length));
    std::size_t n = lf ? static_cast<std::size_t>(lf - start) : length;
    const char* ctrl_z = static_cast<const char*>(std::memchr(start, kCtrlZ, n));
    const bool ends_file = ctrl_z != nullptr;
    if (ends_file) n = static_cast<std::size_t>(ctrl_z - start);
    append_without_cr(start, n, line);
    begin_ += n;
    if (!ends_file && n == length) continue;
    ++begin_;
    if (ends_file) {
      ended_ = true;
      return !line->empty();
    }
    return true;
  }
}

bool FilesBbsReader::take_line(std::string* line) {
  if (!has_pending_) return read_line(line);
  line->swap(pending_);
  has_pending_ = false;
  return true;
}

bool FilesBbsReader::next(FilesBbsEntry* entry) {
  entry->Name.clear();
  entry->Description.clear();
  entry->Lines = 0;
  bool started = false;
  std::string line;
  while (take_line(&line)) {
    const LineKind kind = kind_of(line);
    if (kind == LineKind::kContinuation) {
      const std::string_view text = continuation_text(line);
      if (started && !text.empty()) add_line(text, entry);
      continue;
    }
    if (started) {
      // This line ends the entry; it is read again by the next call.
      pending_.swap(line);
      has_pending_ = true;
      return true;
    }
    if (kind == LineKind::kEntry) {
      start_entry(line, entry);
      started = true;
    }
  }
  return started;
}

std::string area_heading(const std::string& path, const std::string& fallback) {
  std::FILE* f = open_description_file(path);
  if (!f) return fallback;
  std::string line;
  bool ended = false;
  read_text_line(f, kMaxFilesBbsLine, &line, &ended);
  std::fclose(f);
  const std::string text = list_text(line);
  const std::string_view heading = trimmed(text);
  return heading.empty() ? fallback : std::string(heading);
}
