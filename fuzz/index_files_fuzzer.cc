// NAMES.KLT and DIRS.KLT as kltidx2, an older version of it or an editor
// may have left them.  The readers are fast paths (16 bytes at a time,
// buffers refilled in blocks, a line filter); the oracle is the plain rule
// they must agree with, line by line.
//
// Input: a flag byte, then the file.  Flag bit 0: repeat the file past a
// read block, so that lines straddle a refill; bit 1: give the name reader
// a line test taken from the next 32 bytes; bit 2 (without bit 1): read
// the file as DIRS.KLT.
#include <algorithm>
#include <cstring>
#include <vector>

#include "fuzz_util.h"
#include "index_files.h"

namespace {

struct Fields {
  std::string name, directory, size;
  bool operator==(const Fields& o) const {
    return name == o.name && directory == o.directory && size == o.size;
  }
};

// A name-index line by the plain rule: LF-terminated, at most 199 bytes
// with its LF, cut at a NUL, three ";" and a directory field of at most
// 105 bytes.  |raw| keeps the line as it is, for the line test.
struct PlainLine {
  Fields fields;
  std::string raw;
};

std::vector<PlainLine> plain_name_lines(std::string_view text) {
  std::vector<PlainLine> lines;
  for (std::size_t lf; (lf = text.find('\n')) != std::string_view::npos;
       text.remove_prefix(lf + 1)) {
    const std::string_view raw = text.substr(0, lf);
    if (raw.size() + 1 > kMaxNameIndexLine) continue;
    const std::string_view line = raw.substr(0, raw.find('\0'));
    const std::size_t first = line.find(';');
    const std::size_t second = first == line.npos ? line.npos : line.find(';', first + 1);
    const std::size_t third = second == line.npos ? line.npos : line.find(';', second + 1);
    if (third == line.npos || second - first - 1 > kMaxMagicTarget) continue;
    lines.push_back(PlainLine{Fields{std::string(line.substr(0, first)),
                                     std::string(line.substr(first + 1, second - first - 1)),
                                     std::string(line.substr(second + 1, third - second - 1))},
                              std::string(raw)});
  }
  return lines;
}

std::vector<Fields> read_names(const std::string& path, const std::vector<LineTest>& filter) {
  std::vector<Fields> lines;
  NameIndexReader reader;
  FUZZ_CHECK(reader.open(path));
  reader.set_line_filter(filter);
  NameIndexLine line;
  while (reader.next(&line))
    lines.push_back(Fields{std::string(line.Name), std::string(line.DirectoryOrTarget),
                           std::string(line.SizeAndFlag)});
  return lines;
}

// Whether the reader must see the same bytes for |line| as line_passes():
// both words lie within the line wherever |test| looks.  Otherwise the
// reader sees the neighbouring lines there, and a test whose masks reach
// that far may go either way.
bool test_sees_only_the_line(const LineTest& test, const std::string& line) {
  const std::size_t semicolon = line.find(';');
  const bool start_inside = test.StartMask == 0 || line.size() >= 8;
  const bool end_inside =
      test.NameEndMask == 0 || (semicolon != std::string::npos && semicolon >= 8);
  return start_inside && end_inside;
}

// Without a filter every plain line comes, in order.  With one, a line
// comes exactly when line_passes() lets it, where the test looks only at
// the line's own bytes; any other line may come or not.
void check_names(std::string_view text, const std::string& path, const LineTest* test) {
  const std::vector<PlainLine> plain = plain_name_lines(text);
  if (!test) {
    const std::vector<Fields> all = read_names(path, {});
    FUZZ_CHECK(all.size() == plain.size());
    for (std::size_t i = 0; i < all.size(); ++i) FUZZ_CHECK(all[i] == plain[i].fields);
    return;
  }
  const std::vector<Fields> filtered = read_names(path, {*test});
  // The places in |filtered| that the lines so far can have led to.
  std::vector<std::size_t> reached{0};
  for (const PlainLine& line : plain) {
    const bool decided = test_sees_only_the_line(*test, line.raw);
    const bool passes = line_passes(*test, line.raw);
    if (decided && !passes) continue;
    std::vector<std::size_t> next;
    for (std::size_t at : reached) {
      if (!decided) next.push_back(at);
      if (at < filtered.size() && filtered[at] == line.fields) next.push_back(at + 1);
    }
    std::sort(next.begin(), next.end());
    next.erase(std::unique(next.begin(), next.end()), next.end());
    FUZZ_CHECK(!next.empty());
    if (next.size() > 1000) return;  // too many ways to tell cheaply
    reached.swap(next);
  }
  FUZZ_CHECK(std::find(reached.begin(), reached.end(), filtered.size()) != reached.end());
}

// DIRS.KLT by the plain rule: line k names directory k; a line of more than
// 127 bytes with its LF names none; one CR before the LF goes; a NUL ends
// the path.
void check_directories(std::string_view text, const std::string& path) {
  std::vector<std::pair<bool, std::string>> plain;
  for (std::size_t lf; (lf = text.find('\n')) != std::string_view::npos;
       text.remove_prefix(lf + 1)) {
    std::string_view line = text.substr(0, lf);
    if (line.size() + 1 > kMaxDirIndexLine) {
      plain.emplace_back(false, "");
      continue;
    }
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    plain.emplace_back(true, std::string(line.substr(0, line.find('\0'))));
  }
  DirectoryIndex index;
  FUZZ_CHECK(index.load(path));
  FUZZ_CHECK(index.size() == plain.size());
  std::string directory;
  FUZZ_CHECK(!index.find(0, &directory) && !index.find(-1, &directory));
  FUZZ_CHECK(!index.find(static_cast<long>(plain.size()) + 1, &directory));
  for (std::size_t k = 1; k <= plain.size(); ++k) {
    const bool found = index.find(static_cast<long>(k), &directory);
    FUZZ_CHECK(found == plain[k - 1].first);
    if (found) FUZZ_CHECK(directory == plain[k - 1].second);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const unsigned flags = data[0];
  std::string_view rest = as_text(data + 1, size - 1);
  LineTest test;
  const bool filtered = flags & 2;
  if (filtered) {
    if (rest.size() < 32) return 0;
    std::memcpy(&test.StartMask, rest.data(), 8);
    std::memcpy(&test.StartValue, rest.data() + 8, 8);
    std::memcpy(&test.NameEndMask, rest.data() + 16, 8);
    std::memcpy(&test.NameEndValue, rest.data() + 24, 8);
    test.StartValue &= test.StartMask;
    test.NameEndValue &= test.NameEndMask;
    rest.remove_prefix(32);
  }
  std::string text(rest);
  // Past one read block of the reader, so that lines straddle a refill.
  if ((flags & 1) && !rest.empty())
    while (text.size() < (1 << 18) + 300) text += rest;
  const std::string& path = input_file(text);
  // One reader at a time: each takes a large buffer, which costs the
  // fuzzer more than the reading.
  if (filtered)
    check_names(text, path, &test);
  else if (flags & 4)
    check_directories(text, path);
  else
    check_names(text, path, nullptr);
  return 0;
}
