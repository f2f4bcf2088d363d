// The request list a caller sends.  fenwasrif turns its line ends over in
// pieces as it reads them; the oracle is the same list turned over whole:
// where the pieces meet must never matter.  And every line of the result
// ends in CR LF.
#include "fuzz_util.h"
#include "processor_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = as_text(data, size);
  const std::string whole = with_crlf_line_ends(text);
  FUZZ_CHECK(whole.empty() || whole.compare(whole.size() - 2, 2, "\r\n") == 0);
  for (std::size_t i = 0; i < whole.size(); ++i)
    if (whole[i] == '\n') FUZZ_CHECK(i > 0 && whole[i - 1] == '\r');
  // Pieces of the sizes the first bytes give.
  CrlfLineEnds line_ends;
  std::string pieces;
  std::size_t at = 0;
  for (std::size_t i = 0; at < text.size(); ++i) {
    const std::size_t length = i < text.size() ? 1 + static_cast<unsigned char>(text[i]) % 7 : 64;
    line_ends.add(text.substr(at, length), &pieces);
    at += length;
  }
  line_ends.finish(&pieces);
  FUZZ_CHECK(pieces == whole);
  return 0;
}
