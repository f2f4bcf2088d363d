// The request list a caller sends, on both of its roads: straight from a
// mailer to the processor's reader, and through fenwasrif, which turns its
// line ends over in pieces as it reads them.  Oracles: where the bridge's
// pieces meet never matters, and every line of its copy ends in CR LF;
// every requested name the processor reads is in capitals and holds no
// blank, TAB, CR or LF, a password no blank, and a line written back in the
// plain form "NAME !password +time" reads back the same.
#include <cstdio>
#include <vector>

#include "fuzz_util.h"
#include "processor_input.h"
#include "request_line.h"

namespace {

std::vector<RequestLine> read_request_lines(const std::string& text) {
  std::vector<RequestLine> lines;
  if (text.empty()) return lines;  // fmemopen takes no empty buffer
  std::FILE* f = fmemopen(const_cast<char*>(text.data()), text.size(), "rb");
  FUZZ_CHECK(f);
  RequestListReader reader(f);
  RequestLine line;
  while (reader.next(&line)) lines.push_back(line);
  std::fclose(f);
  return lines;
}

bool same(const RequestLine& a, const RequestLine& b) {
  return a.Name == b.Name && a.TooLong == b.TooLong && a.HasPassword == b.HasPassword &&
         a.Password == b.Password && a.Update == b.Update && a.UpdateTime == b.UpdateTime;
}

// The line as a caller's mailer would write it.
std::string plain_form(const RequestLine& line) {
  std::string text = line.Name;
  if (line.HasPassword) text += " !" + line.Password;
  if (line.Update != UpdateTest::kNone)
    text += (line.Update == UpdateTest::kNewerThan ? " +" : " -") +
            std::to_string(line.UpdateTime);
  return text + "\r\n";
}

void check_lines(const std::string& text) {
  for (const RequestLine& line : read_request_lines(text)) {
    for (char c : line.Name) FUZZ_CHECK(!(c >= 'a' && c <= 'z'));
    FUZZ_CHECK(line.Name.find_first_of(std::string(" \t\r\n\0", 5)) == std::string::npos);
    FUZZ_CHECK(line.Name.size() <= kMaxRequestedName);
    FUZZ_CHECK(!line.TooLong || (line.Name.size() == kMaxRequestedName && !line.HasPassword &&
                                 line.Update == UpdateTest::kNone));
    FUZZ_CHECK(line.Password.find_first_of(std::string(" \t\r\n\0", 5)) == std::string::npos);
    FUZZ_CHECK(line.HasPassword || line.Password.empty());
    FUZZ_CHECK(line.Update != UpdateTest::kNone || line.UpdateTime == 0);
    if (line.TooLong) continue;
    const std::string again = plain_form(line);
    if (again.size() > 254) continue;  // read in pieces: options past the first are lost
    const std::vector<RequestLine> reread = read_request_lines(again);
    FUZZ_CHECK(reread.size() == 1 && same(reread[0], line));
  }
}

}  // namespace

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

  check_lines(std::string(text));
  check_lines(whole);
  return 0;
}
