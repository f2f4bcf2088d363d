// Requested names against index names: the caller chooses one, the files
// of the areas give the other.  Oracle: the rule is blind to the case of
// the letters a to z, and the split form that the scan uses agrees with
// match_name.
//
// Input: the index name, a NUL, the requested name.
#include "fuzz_util.h"
#include "match.h"

namespace {

std::string in_small_letters(std::string_view text) {
  std::string small(text);
  for (char& c : small)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return small;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input = as_text(data, size);
  const std::size_t nul = input.find('\0');
  if (nul == std::string_view::npos) return 0;
  const std::string_view index_name = input.substr(0, nul);
  const std::string_view requested = input.substr(nul + 1);
  const bool selected = match_name(index_name, requested);
  FUZZ_CHECK(selected == match_split(CapitalName(index_name), CapitalName(requested)));
  FUZZ_CHECK(selected == match_name(in_small_letters(index_name), requested));
  FUZZ_CHECK(selected == match_name(index_name, in_small_letters(requested)));
  FUZZ_CHECK(match_name(index_name, index_name));
  return 0;
}
