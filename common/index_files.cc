#include "index_files.h"

#include <cstring>

#include "platform.h"

namespace {
constexpr std::size_t kReadBlock = 1 << 18;
}  // namespace

NameIndexReader::~NameIndexReader() {
  if (file_) std::fclose(file_);
}

bool NameIndexReader::open(const std::string& path) {
  file_ = platform::open_file(path, "rb");
  if (!file_) return false;
  buffer_.resize(2 * kReadBlock);
  begin_ = end_ = 0;
  at_eof_ = false;
  return true;
}

bool NameIndexReader::fill_buffer() {
  if (at_eof_) return false;
  if (begin_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  if (buffer_.size() - end_ < kReadBlock) buffer_.resize(end_ + kReadBlock);
  std::size_t got = std::fread(buffer_.data() + end_, 1, buffer_.size() - end_, file_);
  end_ += got;
  if (got == 0) at_eof_ = true;
  return got > 0;
}

bool NameIndexReader::next_raw_line(std::string_view* line, bool* too_long) {
  *too_long = false;
  for (;;) {
    const char* start = buffer_.data() + begin_;
    const void* lf = std::memchr(start, '\n', end_ - begin_);
    if (lf) {
      std::size_t length = static_cast<const char*>(lf) - start;
      begin_ += length + 1;
      *line = std::string_view(start, length);
      if (length + 1 > kMaxNameIndexLine) *too_long = true;
      return true;
    }
    if (end_ - begin_ > kMaxNameIndexLine) {
      // Drop what we have of an overlong line; only its length matters.
      *too_long = true;
      begin_ = end_;
    }
    if (!fill_buffer()) return false;
  }
}

bool NameIndexReader::next(NameIndexLine* out) {
  std::string_view raw;
  bool too_long;
  while (next_raw_line(&raw, &too_long)) {
    if (too_long) continue;
    const void* nul = std::memchr(raw.data(), '\0', raw.size());
    if (nul) raw = raw.substr(0, static_cast<const char*>(nul) - raw.data());
    std::size_t first = raw.find(';');
    if (first == std::string_view::npos) continue;
    std::size_t second = raw.find(';', first + 1);
    if (second == std::string_view::npos) continue;
    std::size_t third = raw.find(';', second + 1);
    if (third == std::string_view::npos) continue;
    if (second - first - 1 > kMaxMagicTarget) continue;
    out->name = raw.substr(0, first);
    out->directory = raw.substr(first + 1, second - first - 1);
    out->size = raw.substr(second + 1, third - second - 1);
    return true;
  }
  return false;
}

bool DirectoryIndex::load(const std::string& path) {
  std::FILE* f = platform::open_file(path, "rb");
  if (!f) return false;
  lines_.clear();
  usable_.clear();
  std::string line;
  int c;
  while ((c = std::fgetc(f)) != EOF) {
    if (c != '\n') {
      if (line.size() <= kMaxDirIndexLine) line.push_back(static_cast<char>(c));
      continue;
    }
    bool usable = line.size() + 1 <= kMaxDirIndexLine;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::size_t nul = line.find('\0');
    if (nul != std::string::npos) line.resize(nul);
    lines_.push_back(usable ? line : std::string());
    usable_.push_back(usable);
    line.clear();
  }
  std::fclose(f);
  return true;
}

bool DirectoryIndex::find(long number, std::string* path) const {
  if (number < 1 || static_cast<std::size_t>(number) > lines_.size()) return false;
  if (!usable_[number - 1]) return false;
  *path = lines_[number - 1];
  return true;
}
