// NAMES.KLT and DIRS.KLT as kltidx2, an older version of it or an editor
// may have left them.  The readers are fast paths (16 bytes at a time,
// buffers refilled in blocks, a prefix filter); the oracle is the plain
// rule they must agree with, line by line.
//
// Input: a flag byte, then the file.  Flag bit 0: repeat the file past
// several read blocks, so that lines straddle the refills; bit 1: give the
// name reader a prefix filter taken from the next 16 bytes.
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
// 105 bytes.  |head| gets the line's first eight bytes where it has them.
struct PlainLine {
  Fields fields;
  bool has_head = false;
  std::uint64_t head = 0;
};

std::vector<PlainLine> plain_name_lines(std::string_view text) {
  std::vector<PlainLine> lines;
  for (std::size_t lf; (lf = text.find('\n')) != std::string_view::npos;
       text.remove_prefix(lf + 1)) {
    std::string_view line = text.substr(0, lf);
    if (line.size() + 1 > kMaxNameIndexLine) continue;
    PlainLine plain;
    if (line.size() >= 8) {
      plain.has_head = true;
      std::memcpy(&plain.head, line.data(), 8);
    }
    line = line.substr(0, line.find('\0'));
    const std::size_t first = line.find(';');
    const std::size_t second = first == line.npos ? line.npos : line.find(';', first + 1);
    const std::size_t third = second == line.npos ? line.npos : line.find(';', second + 1);
    if (third == line.npos || second - first - 1 > kMaxMagicTarget) continue;
    plain.fields = Fields{std::string(line.substr(0, first)),
                          std::string(line.substr(first + 1, second - first - 1)),
                          std::string(line.substr(second + 1, third - second - 1))};
    lines.push_back(plain);
  }
  return lines;
}

std::vector<Fields> read_names(const std::string& path, const std::vector<LinePrefix>& filter) {
  std::vector<Fields> lines;
  NameIndexReader reader;
  FUZZ_CHECK(reader.open(path));
  reader.set_prefix_filter(filter);
  NameIndexLine line;
  while (reader.next(&line))
    lines.push_back(Fields{std::string(line.Name), std::string(line.DirectoryOrTarget),
                           std::string(line.SizeAndFlag)});
  return lines;
}

// Without a filter every plain line comes, in order.  With one, a line of
// eight bytes or more comes exactly when its head passes; a shorter line
// may come or not, since the filter sees bytes past its end.
void check_names(std::string_view text, const std::string& path, const LinePrefix* prefix) {
  const std::vector<PlainLine> plain = plain_name_lines(text);
  const std::vector<Fields> all = read_names(path, {});
  FUZZ_CHECK(all.size() == plain.size());
  for (std::size_t i = 0; i < all.size(); ++i) FUZZ_CHECK(all[i] == plain[i].fields);
  if (!prefix) return;
  const std::vector<Fields> filtered = read_names(path, {*prefix});
  // The places in |filtered| that the lines so far can have led to: a
  // short line may or may not have come.
  std::vector<std::size_t> reached{0};
  for (const PlainLine& line : plain) {
    const bool must = line.has_head && (line.head & prefix->Mask) == prefix->Value;
    if (line.has_head && !must) continue;
    std::vector<std::size_t> next;
    for (std::size_t at : reached) {
      if (!must) next.push_back(at);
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
  LinePrefix prefix;
  const bool filtered = flags & 2;
  if (filtered) {
    if (rest.size() < 16) return 0;
    std::memcpy(&prefix.Mask, rest.data(), 8);
    std::memcpy(&prefix.Value, rest.data() + 8, 8);
    prefix.Value &= prefix.Mask;
    rest.remove_prefix(16);
  }
  std::string text(rest);
  if ((flags & 1) && !rest.empty())
    while (text.size() < 65536 + 300) text += rest;
  const std::string& path = input_file(text);
  check_names(text, path, filtered ? &prefix : nullptr);
  check_directories(text, path);
  return 0;
}
