/*
 * Reads and writes the one-line index stamp. read_index_stamp opens the file, takes at most one
 * byte more than a stamp may hold, and accepts only the exact form encode_index_stamp writes: a
 * decimal generation, one blank, a decimal last open directory of at most 32767, then CR LF and
 * nothing after it.
 */
#include "index_stamp.h"

#include <cstdio>

#include "platform.h"
#include "regular_file.h"
#include "text.h"

const char kIndexStampFileName[] = "STAMP.KLT";

namespace {

constexpr std::size_t kMaxStamp = 64;

// Reads digits from *pos on and leaves *pos after them; false when there are none, or when the
// next digit would carry the value past UINT64_MAX, which is tested before multiplying.
bool take_number(const std::string& text, std::size_t* pos, std::uint64_t* value) {
  const std::size_t start = *pos;
  std::uint64_t number = 0;
  for (; *pos < text.size() && text[*pos] >= '0' && text[*pos] <= '9'; ++*pos) {
    const unsigned digit = static_cast<unsigned>(text[*pos] - '0');
    if (number > (UINT64_MAX - digit) / 10) return false;
    number = number * 10 + digit;
  }
  *value = number;
  return *pos > start;
}

bool parse_stamp(const std::string& text, IndexStamp* stamp) {
  std::size_t pos = 0;
  std::uint64_t generation, last_open;
  // A sign, a doubled blank or a bare LF fails: in "3  4" the second number finds no digit.
  if (!take_number(text, &pos, &generation) || pos >= text.size() || text[pos++] != ' ' ||
      !take_number(text, &pos, &last_open) || text.substr(pos) != "\r\n" || last_open > 32767)
    return false;
  stamp->Generation = generation;
  stamp->LastOpenDirectory = static_cast<long>(last_open);
  return true;
}

}  // namespace

StampReadResult read_index_stamp(const std::string& path, IndexStamp* stamp) {
  // Whatever stands there, a FIFO included, is read without waiting.
  std::FILE* f = platform::open_regular_file(path, platform::Links::kFollow);
  if (!f) return platform::file_is_missing(path) ? StampReadResult::kMissing
                                                  : StampReadResult::kUnusable;
  // Reading all 65 bytes means the file is longer than any stamp, so it is refused without reading
  // further.
  char buffer[kMaxStamp + 1];
  const std::size_t got = std::fread(buffer, 1, sizeof buffer, f);
  std::fclose(f);
  if (got > kMaxStamp) return StampReadResult::kUnusable;
  return parse_stamp(std::string(buffer, got), stamp) ? StampReadResult::kRead
                                                      : StampReadResult::kUnusable;
}

std::string encode_index_stamp(const IndexStamp& stamp) {
  return format("%llu %ld\r\n", static_cast<unsigned long long>(stamp.Generation),
                stamp.LastOpenDirectory);
}
