#include "index_files.h"

#include <algorithm>
#include <climits>
#include <cstring>

// The scan's SSE2 path, where the processor has it; FENWA_PLAIN_SCAN builds
// the plain path instead, so that it is tested on such machines too.
#if defined(__SSE2__) && !defined(FENWA_PLAIN_SCAN)
#define FENWA_SCAN_SSE2 1
#include <emmintrin.h>
#endif

#include "platform.h"
#include "regular_file.h"

namespace {
constexpr std::size_t kReadBlock = 1 << 18;
// Readable bytes kept behind the data, so that a line's first eight bytes,
// or 16 bytes of a search, can always be loaded at once.
constexpr std::size_t kPadding = 16;
// Readable bytes kept before the data, so that the eight bytes that end
// with a name can be loaded at once however short the name is.
constexpr std::size_t kFrontPadding = 8;

std::uint64_t load_word(const char* at) {
  std::uint64_t word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

// Where the first ";" of the |length| bytes at |line| is; |length| when
// there is none.  Up to 15 bytes past the line must be readable.
std::size_t first_semicolon(const char* line, std::size_t length) {
#ifdef FENWA_SCAN_SSE2
  const __m128i semicolons = _mm_set1_epi8(';');
  for (std::size_t i = 0; i < length; i += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + i));
    const unsigned marks =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, semicolons)));
    if (marks != 0) {
      const std::size_t at = i + __builtin_ctz(marks);
      return at < length ? at : length;
    }
  }
  return length;
#else
  const void* at = std::memchr(line, ';', length);
  return at ? static_cast<const char*>(at) - line : length;
#endif
}

// The eight bytes that end where the name of the line at |line| ends; false
// when the line holds no ";".  Eight bytes before the line must be readable.
bool name_end_word(const char* line, std::size_t length, std::uint64_t* word) {
  const std::size_t semicolon = first_semicolon(line, length);
  if (semicolon == length) return false;
  *word = load_word(line + semicolon - sizeof *word);
  return true;
}

}  // namespace

bool line_passes(const LineTest& test, std::string_view line) {
  std::string padded(kFrontPadding, '\n');
  padded.append(line.data(), line.size());
  padded.append(kPadding, '\0');
  const char* at = padded.data() + kFrontPadding;
  std::uint64_t name_end = 0;
  if (!name_end_word(at, line.size(), &name_end) && test.NameEndMask != 0) return false;
  return test.passes(load_word(at), name_end);
}

NameIndexReader::~NameIndexReader() {
  if (file_) std::fclose(file_);
}

bool NameIndexReader::open(const std::string& path) {
  file_ = platform::open_regular_file(path, platform::Links::kRefuse);
  if (!file_) return false;
  // The reader keeps its own large buffer; a second one in stdio would only
  // copy every byte once more.
  std::setvbuf(file_, nullptr, _IONBF, 0);
  buffer_.assign(kFrontPadding + 2 * kReadBlock + kPadding, '\0');
  begin_ = end_ = kFrontPadding;
  restart_search();
  at_eof_ = false;
  skipping_long_line_ = false;
  return true;
}

bool NameIndexReader::fill_buffer() {
  if (at_eof_) return false;
  if (begin_ > kFrontPadding) {
    std::memmove(buffer_.data() + kFrontPadding, buffer_.data() + begin_, end_ - begin_);
    end_ -= begin_ - kFrontPadding;
    begin_ = kFrontPadding;
  }
  if (buffer_.size() - end_ < kReadBlock + kPadding) buffer_.resize(end_ + kReadBlock + kPadding);
  // Blocks that stay in the cache while they are scanned.
  std::size_t got = std::fread(buffer_.data() + end_, 1, kReadBlock, file_);
  end_ += got;
  if (got == 0) at_eof_ = true;
  restart_search();
  return got > 0;
}

void NameIndexReader::restart_search() {
  search_ = begin_;
  chunk_ = begin_;
  pending_ = 0;
}

namespace {

// The byte values b with (b & mask) == value.
std::vector<unsigned> matching_bytes(unsigned char mask, unsigned char value) {
  std::vector<unsigned> bytes;
  for (unsigned b = 0; b < 256; ++b)
    if ((b & mask) == value) bytes.push_back(b);
  return bytes;
}

}  // namespace

void NameIndexReader::set_line_filter(std::vector<LineTest> tests) {
  tests_ = std::move(tests);
  tests_look_at_name_end_ = false;
  first_two_bytes_.assign(tests_.empty() ? 0 : 65536 / 64, 0);
  for (const LineTest& t : tests_) {
    if (t.NameEndMask != 0) tests_look_at_name_end_ = true;
    unsigned char mask[sizeof(std::uint64_t)], value[sizeof(std::uint64_t)];
    std::memcpy(mask, &t.StartMask, sizeof mask);
    std::memcpy(value, &t.StartValue, sizeof value);
    for (unsigned first : matching_bytes(mask[0], value[0]))
      for (unsigned second : matching_bytes(mask[1], value[1])) {
        const unsigned pair = first | second << 8;
        first_two_bytes_[pair / 64] |= std::uint64_t{1} << (pair % 64);
      }
  }
}

bool NameIndexReader::next(NameIndexLine* out) {
  for (;;) {
    if (scan_for_line(out)) return true;
    if (end_ - begin_ > kMaxNameIndexLine) {
      // Drop what we have of an overlong line; only its length matters.
      skipping_long_line_ = true;
      begin_ = end_;
    }
    if (!fill_buffer()) return false;
  }
}

// The hot loop of every request: it sees each line of the index.  Index
// lines are short, so a library call per line would cost more than the
// search itself.  Where the processor has 16-byte vectors, one compare marks
// every LF of a 16-byte chunk, and the marks are handed out one line at a
// time.  A chunk may reach past the data into the padding; marks there are
// not trusted, and the search starts again at begin_ after a refill.  The
// state lives in locals here so that the compiler keeps it in registers.
bool NameIndexReader::scan_for_line(NameIndexLine* out) {
  const char* const data = buffer_.data();
  const std::size_t end = end_;
  std::size_t begin = begin_;
  const bool filtered = !tests_.empty();
  const std::uint64_t* const pairs = first_two_bytes_.data();
#ifdef FENWA_SCAN_SSE2
  std::size_t search = search_;
  std::size_t chunk = chunk_;
  unsigned pending = pending_;
  const __m128i line_feeds = _mm_set1_epi8('\n');
#endif
  bool found = false;
  for (;;) {
    std::size_t lf;
#ifdef FENWA_SCAN_SSE2
    while (pending == 0 && search < end) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + search));
      pending = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, line_feeds)));
      chunk = search;
      search += 16;
    }
    if (pending == 0) break;
    lf = chunk + __builtin_ctz(pending);
    pending &= pending - 1;
    if (lf >= end) {  // a mark in the padding
      pending = 0;
      search = end;
      break;
    }
#else
    const void* at = std::memchr(data + begin, '\n', end - begin);
    if (!at) break;
    lf = static_cast<const char*>(at) - data;
#endif
    const char* start = data + begin;
    const std::size_t length = lf - begin;
    begin = lf + 1;
    if (skipping_long_line_) {  // the tail of a line too long to keep
      skipping_long_line_ = false;
      continue;
    }
    if (length + 1 > kMaxNameIndexLine) continue;
    if (filtered) {
      const unsigned pair = static_cast<unsigned char>(start[0]) |
                            static_cast<unsigned>(static_cast<unsigned char>(start[1])) << 8;
      if (!(pairs[pair / 64] >> (pair % 64) & 1) || !passes_line_filter(start, length)) continue;
    }
    if (split_line(std::string_view(start, length), out)) {
      found = true;
      break;
    }
  }
  begin_ = begin;
#ifdef FENWA_SCAN_SSE2
  search_ = search;
  chunk_ = chunk;
  pending_ = pending;
#endif
  return found;
}

bool NameIndexReader::passes_line_filter(const char* line, std::size_t length) const {
  const std::uint64_t start = load_word(line);
  std::uint64_t name_end = 0;
  if (tests_look_at_name_end_ && !name_end_word(line, length, &name_end)) return false;
  for (const LineTest& t : tests_)
    if (t.passes(start, name_end)) return true;
  return false;
}

namespace {

// Reads up to |length| bytes at |offset| of |file| and leaves the file
// where it was, for the next read of the stream; the bytes read.
std::size_t read_at(std::FILE* file, std::uint64_t offset, char* bytes, std::size_t length) {
  const long was = std::ftell(file);
  if (was < 0 || offset > static_cast<std::uint64_t>(LONG_MAX) ||
      std::fseek(file, static_cast<long>(offset), SEEK_SET) != 0)
    return 0;
  const std::size_t got = std::fread(bytes, 1, length, file);
  std::clearerr(file);
  return std::fseek(file, was, SEEK_SET) == 0 ? got : 0;
}

}  // namespace

bool NameIndexReader::size(std::uint64_t* bytes) {
  if (!file_) return false;
  const long was = std::ftell(file_);
  if (was < 0 || std::fseek(file_, 0, SEEK_END) != 0) return false;
  const long end = std::ftell(file_);
  if (std::fseek(file_, was, SEEK_SET) != 0 || end < 0) return false;
  *bytes = static_cast<std::uint64_t>(end);
  return true;
}

bool NameIndexReader::line_at(std::uint64_t offset, NameIndexLine* line, std::string_view* raw) {
  if (!file_) return false;
  // The byte before the line too, which must be a LF.
  const std::uint64_t from = offset == 0 ? 0 : offset - 1;
  line_buffer_.resize(kMaxNameIndexLine + 1);
  const std::size_t got = read_at(file_, from, line_buffer_.data(), line_buffer_.size());
  const char* start = line_buffer_.data();
  std::size_t length = got;
  if (offset != 0) {
    if (got == 0 || start[0] != '\n') return false;
    ++start;
    --length;
  }
  const void* lf = std::memchr(start, '\n', std::min(length, kMaxNameIndexLine));
  if (!lf) return false;
  *raw = std::string_view(start, static_cast<const char*>(lf) - start);
  return split_line(*raw, line);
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
  out->Name = raw.substr(0, first);
  out->DirectoryOrTarget = raw.substr(first + 1, second - first - 1);
  out->SizeAndFlag = raw.substr(second + 1, third - second - 1);
  return true;
}

bool DirectoryIndex::load(const std::string& path) {
  std::FILE* f = platform::open_regular_file(path, platform::Links::kRefuse);
  if (!f) return false;
  std::string bytes;
  std::size_t got;
  do {
    const std::size_t old_size = bytes.size();
    bytes.resize(old_size + kReadBlock);
    got = std::fread(&bytes[old_size], 1, kReadBlock, f);
    bytes.resize(old_size + got);
  } while (got > 0);
  std::fclose(f);
  parse(std::move(bytes));
  return true;
}

void DirectoryIndex::parse(std::string bytes) {
  bytes_ = std::move(bytes);
  lines_.clear();
  // Every line ends in LF; what follows the last LF is no line.
  std::size_t start = 0;
  for (std::size_t lf; (lf = bytes_.find('\n', start)) != std::string::npos; start = lf + 1) {
    std::size_t length = lf - start;
    if (length + 1 > kMaxDirIndexLine || start > kUnusable) {
      lines_.push_back(Line{0, kUnusable});
      continue;
    }
    if (length > 0 && bytes_[start + length - 1] == '\r') --length;
    if (const void* nul = std::memchr(&bytes_[start], '\0', length))
      length = static_cast<const char*>(nul) - &bytes_[start];
    lines_.push_back(Line{static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(length)});
  }
}

bool DirectoryIndex::find(long number, std::string* path) const {
  if (number < 1 || static_cast<std::size_t>(number) > lines_.size()) return false;
  const Line& line = lines_[number - 1];
  if (line.length == kUnusable) return false;
  path->assign(bytes_, line.offset, line.length);
  return true;
}
