// The name lookup against the plain scan: an index of the names kltidx2
// would write, its lookup, maybe damaged, and a request.  Oracles: an
// undamaged lookup opens and never reads as damaged; whenever the lookup
// answers, the lines the requested names select are exactly those the
// plain scan selects, in the same order; and when it does not answer, it
// has handed over nothing, so that the scan that follows repeats no line.
//
// Input: index names, one a line (a name beginning with "!" is a magic
// name), a NUL, the requested names, one a line, and optionally a NUL and
// damage: three bytes each, a position in the lookup file (two bytes,
// taken modulo its size) and the byte to put there.
#include <algorithm>
#include <string>
#include <vector>

#include "fuzz_util.h"
#include "index_files.h"
#include "index_writer.h"
#include "lookup_writer.h"
#include "lookup_search.h"
#include "match.h"
#include "name_lookup.h"
#include "name_match.h"
#include "whole_file.h"

namespace {

constexpr std::uint64_t kGeneration = 2;

std::vector<std::string> split_lines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

bool selects(const std::vector<std::string>& requested, std::string_view name) {
  for (const std::string& r : requested)
    if (match_name(name, r)) return true;
  return false;
}

std::string line_text(const NameIndexLine& line) {
  return std::string(line.Name) + ";" + std::string(line.DirectoryOrTarget) + ";" +
         std::string(line.SizeAndFlag);
}

// The name index as kltidx2 writes it, and its lookup: written as plain
// files, since the writer's own files are synced to the disk, which would
// make the fuzzer crawl.
void write_index(const std::string& dir, const std::vector<std::string>& names) {
  std::string index;
  WriteFailure unused;
  LookupWriter lookup(&unused);
  int n = 0;
  for (const std::string& name : names) {
    const bool magic = !name.empty() && name[0] == '!';
    const std::string_view written = magic ? std::string_view(name).substr(1) : name;
    const std::uint64_t size = static_cast<std::uint64_t>(n) * 7919;
    const int number = 1 + n % 4;
    ++n;
    if ((magic ? check_magic_entry(written, "/m/x") : check_file_entry(written, number, size)) !=
        Refusal::kNone)
      continue;
    lookup.add(written, index.size());
    index += std::string(written) +
             (magic ? ";/m/x;0; "
                    : ";" + std::to_string(number) + ";" + std::to_string(size) +
                          (number == 4 ? "S;" : " ;")) +
             "\r\n";
  }
  std::string lookup_bytes;
  lookup.write_to(kGeneration, index.size(), [&lookup_bytes](const char* bytes, std::size_t length) {
    lookup_bytes.append(bytes, length);
  });
  FUZZ_CHECK(write_whole_file(dir + "/NAMES.KLT", index) &&
             write_whole_file(dir + "/LOOKUP.KLT", lookup_bytes));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input = as_text(data, size);
  const std::size_t nul = input.find('\0');
  if (nul == std::string_view::npos) return 0;
  std::string_view rest = input.substr(nul + 1);
  const std::size_t second_nul = rest.find('\0');
  const std::string_view damage =
      second_nul == std::string_view::npos ? std::string_view() : rest.substr(second_nul + 1);
  const std::vector<std::string> requested = split_lines(rest.substr(0, second_nul));
  const std::string& dir = scratch_directory();
  write_index(dir, split_lines(input.substr(0, nul)));
  if (damage.size() >= 3) {
    std::string lookup_bytes;
    FUZZ_CHECK(read_whole_file(dir + "/LOOKUP.KLT", &lookup_bytes));
    for (std::size_t i = 0; i + 3 <= damage.size(); i += 3) {
      const std::size_t at = (static_cast<unsigned char>(damage[i]) << 8 |
                              static_cast<unsigned char>(damage[i + 1])) % lookup_bytes.size();
      lookup_bytes[at] = damage[i + 2];
    }
    FUZZ_CHECK(write_whole_file(dir + "/LOOKUP.KLT", lookup_bytes));
  }

  LineFilter filter;
  for (const std::string& r : requested) filter.add(CapitalName(r));
  std::vector<std::string> plain;
  {
    NameIndexReader reader;
    FUZZ_CHECK(reader.open(dir + "/NAMES.KLT"));
    filter.install(&reader);
    NameIndexLine line;
    while (reader.next(&line))
      if (selects(requested, line.Name)) plain.push_back(line_text(line));
  }

  NameIndexReader names;
  FUZZ_CHECK(names.open(dir + "/NAMES.KLT"));
  std::uint64_t names_size = 0;
  FUZZ_CHECK(names.size(&names_size));
  NameLookupReader lookup;
  FUZZ_CHECK(lookup.open(dir + "/LOOKUP.KLT"));
  const NameLookupReader::Opened opened = lookup.check(kGeneration, names_size);
  FUZZ_CHECK(!damage.empty() || opened == NameLookupReader::Opened::kOpened);
  std::vector<NameRange> ranges;
  if (opened != NameLookupReader::Opened::kOpened || !filter.lookup_ranges(&ranges)) return 0;
  std::vector<std::string> got;
  std::size_t handed = 0;
  const LookupAnswer answer =
      answer_from_lookup(lookup, names, ranges, filter, [&](const NameIndexLine& line) {
        ++handed;
        if (selects(requested, line.Name)) got.push_back(line_text(line));
        return true;
      });
  FUZZ_CHECK(!damage.empty() || answer != LookupAnswer::kDamaged);
  if (answer == LookupAnswer::kAnswered)
    FUZZ_CHECK(got == plain);
  else
    FUZZ_CHECK(handed == 0);
  return 0;
}
