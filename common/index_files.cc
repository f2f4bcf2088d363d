#include "index_files.h"

#include <cstring>

#include "platform.h"

namespace {
constexpr std::size_t kReadBlock = 1 << 18;
// Readable bytes kept behind the data, so that a line's first eight bytes
// can always be loaded at once.
constexpr std::size_t kPadding = sizeof(std::uint64_t);
}  // namespace

NameIndexReader::~NameIndexReader() {
  if (file_) std::fclose(file_);
}

bool NameIndexReader::open(const std::string& path) {
  file_ = platform::open_file(path, "rb");
  if (!file_) return false;
  buffer_.assign(2 * kReadBlock + kPadding, '\0');
  begin_ = end_ = 0;
  at_eof_ = false;
  skipping_long_line_ = false;
  return true;
}

bool NameIndexReader::fill_buffer() {
  if (at_eof_) return false;
  if (begin_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  if (buffer_.size() - end_ < kReadBlock + kPadding) buffer_.resize(end_ + kReadBlock + kPadding);
  std::size_t got = std::fread(buffer_.data() + end_, 1, buffer_.size() - kPadding - end_, file_);
  end_ += got;
  if (got == 0) at_eof_ = true;
  return got > 0;
}

void NameIndexReader::set_prefix_filter(std::vector<LinePrefix> prefixes) {
  prefixes_ = std::move(prefixes);
  by_first_byte_.clear();
  if (prefixes_.empty() || prefixes_.size() > 64) return;
  by_first_byte_.assign(256, 0);
  for (std::size_t i = 0; i < prefixes_.size(); ++i) {
    unsigned char mask[sizeof(std::uint64_t)], value[sizeof(std::uint64_t)];
    std::memcpy(mask, &prefixes_[i].mask, sizeof mask);
    std::memcpy(value, &prefixes_[i].value, sizeof value);
    for (unsigned b = 0; b < 256; ++b)
      if ((b & mask[0]) == value[0]) by_first_byte_[b] |= std::uint64_t{1} << i;
  }
}

bool NameIndexReader::passes_prefix_filter(const char* line) const {
  if (prefixes_.empty()) return true;
  std::uint64_t head;
  std::memcpy(&head, line, sizeof head);
  if (by_first_byte_.empty()) {
    for (const LinePrefix& p : prefixes_)
      if ((head & p.mask) == p.value) return true;
    return false;
  }
  for (std::uint64_t candidates = by_first_byte_[static_cast<unsigned char>(line[0])];
       candidates != 0; candidates &= candidates - 1) {
    const LinePrefix& p = prefixes_[__builtin_ctzll(candidates)];
    if ((head & p.mask) == p.value) return true;
  }
  return false;
}

bool NameIndexReader::next(NameIndexLine* out) {
  for (;;) {
    const char* data = buffer_.data();
    std::size_t pos = begin_;
    const std::size_t end = end_;
    while (const void* lf = std::memchr(data + pos, '\n', end - pos)) {
      const char* start = data + pos;
      const std::size_t length = static_cast<const char*>(lf) - start;
      pos += length + 1;
      if (skipping_long_line_) {  // the tail of a line too long to keep
        skipping_long_line_ = false;
        continue;
      }
      if (length + 1 > kMaxNameIndexLine || !passes_prefix_filter(start)) continue;
      if (split_line(std::string_view(start, length), out)) {
        begin_ = pos;
        return true;
      }
    }
    begin_ = pos;
    if (end_ - begin_ > kMaxNameIndexLine) {
      // Drop what we have of an overlong line; only its length matters.
      skipping_long_line_ = true;
      begin_ = end_;
    }
    if (!fill_buffer()) return false;
  }
}

bool NameIndexReader::split_line(std::string_view raw, NameIndexLine* out) {
  const void* nul = std::memchr(raw.data(), '\0', raw.size());
  if (nul) raw = raw.substr(0, static_cast<const char*>(nul) - raw.data());
  std::size_t first = raw.find(';');
  if (first == std::string_view::npos) return false;
  std::size_t second = raw.find(';', first + 1);
  if (second == std::string_view::npos) return false;
  std::size_t third = raw.find(';', second + 1);
  if (third == std::string_view::npos) return false;
  if (second - first - 1 > kMaxMagicTarget) return false;
  out->name = raw.substr(0, first);
  out->directory = raw.substr(first + 1, second - first - 1);
  out->size = raw.substr(second + 1, third - second - 1);
  return true;
}

bool DirectoryIndex::load(const std::string& path) {
  std::FILE* f = platform::open_file(path, "rb");
  if (!f) return false;
  std::string bytes;
  char block[1 << 16];
  std::size_t got;
  while ((got = std::fread(block, 1, sizeof block, f)) > 0) bytes.append(block, got);
  std::fclose(f);
  lines_.clear();
  usable_.clear();
  // Every line ends in LF; what follows the last LF is no line.
  std::size_t start = 0;
  for (std::size_t lf; (lf = bytes.find('\n', start)) != std::string::npos; start = lf + 1) {
    const std::size_t length = lf - start;
    const bool usable = length + 1 <= kMaxDirIndexLine;
    std::string line;
    if (usable) {
      line = bytes.substr(start, length);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      std::size_t nul = line.find('\0');
      if (nul != std::string::npos) line.resize(nul);
    }
    lines_.push_back(std::move(line));
    usable_.push_back(usable);
  }
  return true;
}

bool DirectoryIndex::find(long number, std::string* path) const {
  if (number < 1 || static_cast<std::size_t>(number) > lines_.size()) return false;
  if (!usable_[number - 1]) return false;
  *path = lines_[number - 1];
  return true;
}
