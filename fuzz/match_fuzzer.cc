// Requested names against index names: the caller chooses one, the files
// of the areas give the other.  Oracles: the rule is blind to the case of
// the letters a to z; the split form that the scan uses agrees with
// match_name; and whenever match_name selects a name, its index line passes
// the line filter of the requested name, both as LineFilter::passes() tells
// and in the reader itself, between neighbouring lines of any length, so
// that the scan never skips a line the rule would take.
//
// Input: the index name, a NUL, the requested name, and optionally a NUL
// and the line that stands before the index line in the file.
#include "fuzz_util.h"
#include "index_files.h"
#include "match.h"

namespace {

std::string in_small_letters(std::string_view text) {
  std::string small(text);
  for (char& c : small)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return small;
}

// A name the index can hold: kltidx2 writes no ";", no line end and no NUL
// into a name, and the line must fit.
bool can_be_indexed(std::string_view name) {
  return name.find_first_of(std::string_view(";\n\0", 3)) == std::string_view::npos &&
         name.size() < 150;
}

// Whether the reader hands out the line of |name| that stands behind
// |before| when it filters with |filter|.
bool reader_passes(const std::string& before, std::string_view name, const LineFilter& filter) {
  const std::string line = std::string(name) + ";1;1 ;";
  NameIndexReader reader;
  FUZZ_CHECK(reader.open(input_file(before + "\n" + line + "\r\n" + "ZZZZZZZZ;1;1 ;\r\n")));
  filter.install(&reader);
  NameIndexLine got;
  while (reader.next(&got))
    if (got.Name == name && got.DirectoryOrTarget == "1") return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input = as_text(data, size);
  const std::size_t nul = input.find('\0');
  if (nul == std::string_view::npos) return 0;
  const std::string_view index_name = input.substr(0, nul);
  std::string_view requested = input.substr(nul + 1);
  std::string before;
  const std::size_t second_nul = requested.find('\0');
  if (second_nul != std::string_view::npos) {
    before = std::string(requested.substr(second_nul + 1));
    requested = requested.substr(0, second_nul);
  }
  const bool selected = match_name(index_name, requested);
  FUZZ_CHECK(selected == match_split(CapitalName(index_name), CapitalName(requested)));
  FUZZ_CHECK(selected == match_name(in_small_letters(index_name), requested));
  FUZZ_CHECK(selected == match_name(index_name, in_small_letters(requested)));
  FUZZ_CHECK(match_name(index_name, index_name));

  if (!selected || !can_be_indexed(index_name)) return 0;
  LineFilter filter;
  filter.add(CapitalName(requested));
  FUZZ_CHECK(filter.passes(std::string(index_name) + ";1;1 ;"));
  if (before.find('\n') == std::string::npos && before.size() < 150)
    FUZZ_CHECK(reader_passes(before, index_name, filter));
  return 0;
}
