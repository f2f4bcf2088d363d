// kltidx2's list files (areas, magic names, secure areas) as the operator's
// editor leaves them.  Oracle: no line holds a CR, an LF or a Ctrl-Z or is
// longer than the reader keeps; every LF before the first Ctrl-Z gives one
// line; the text behind the last one is dropped and reported; and a magic
// line splits into a name without blanks and its target.
//
// Input: a byte that sets the longest line kept, then the file.
#include <algorithm>

#include "fuzz_util.h"
#include "index_builder.h"
#include "list_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::size_t max_line = 1 + data[0] % 200;
  const std::string_view text = as_text(data + 1, size - 1);
  const std::string_view before_ctrl_z = text.substr(0, text.find('\x1A'));
  const std::size_t line_feeds =
      static_cast<std::size_t>(std::count(before_ctrl_z.begin(), before_ctrl_z.end(), '\n'));
  ListReader reader(max_line);
  FUZZ_CHECK(reader.open(input_file(text)));
  std::size_t lines = 0;
  std::string line;
  bool too_long;
  for (;;) {
    const ListReader::Result result = reader.next(&line, &too_long);
    if (result == ListReader::kEnd) break;
    FUZZ_CHECK(result != ListReader::kReadError);
    ++lines;
    FUZZ_CHECK(line.size() <= max_line);
    FUZZ_CHECK(line.find_first_of("\r\n\x1A") == std::string::npos);
    FUZZ_CHECK((result == ListReader::kEmptyLine) == line.empty());
    std::string_view name, target;
    if (split_alias_line(line, &name, &target)) {
      FUZZ_CHECK(name.find(' ') == std::string_view::npos);
      FUZZ_CHECK(target.empty() || target.front() != ' ');
    }
    FUZZ_CHECK(lines <= line_feeds);
  }
  FUZZ_CHECK(lines == line_feeds);
  // The text after the last line end was dropped, and said so.
  const std::string_view tail = before_ctrl_z.substr(before_ctrl_z.rfind('\n') + 1);
  FUZZ_CHECK(reader.skipped_last_line() == (tail.find_first_not_of('\r') != std::string_view::npos));
  FUZZ_CHECK(reader.line_number() == static_cast<int>(lines) + 1);
  FUZZ_CHECK(reader.next(&line, &too_long) == ListReader::kEnd);
  return 0;
}
