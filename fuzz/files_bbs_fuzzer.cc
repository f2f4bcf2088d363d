// FILES.BBS and DIR.BBS as uploaders and sysops leave them in the areas;
// kltidx2 reads them for the file lists.  Oracles: an entry has a name
// without blanks and at most 20 description lines of at most 512
// characters, trimmed, without CR or LF; where the reader's 64 KB buffer
// happens to end never matters (the same file behind comment lines of
// another length gives the same entries); a heading is one line.
//
// Input: two bytes that set the length of the comment in front, a flag
// byte (bit 0: repeat the file past a buffer), then the file.
#include <vector>

#include "files_bbs.h"
#include "fuzz_util.h"

namespace {

std::vector<FilesBbsEntry> entries_of(const std::string& text) {
  std::vector<FilesBbsEntry> entries;
  FilesBbsReader reader;
  FUZZ_CHECK(reader.open(input_file(text)));
  FilesBbsEntry entry;
  while (reader.next(&entry)) entries.push_back(entry);
  return entries;
}

bool same(const std::vector<FilesBbsEntry>& a, const std::vector<FilesBbsEntry>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].Name != b[i].Name || a[i].Description != b[i].Description ||
        a[i].Lines != b[i].Lines)
      return false;
  return true;
}

void check_entry(const FilesBbsEntry& entry) {
  FUZZ_CHECK(!entry.Name.empty());
  FUZZ_CHECK(entry.Name.find_first_of(" \t\r\n\x1A") == std::string::npos);
  FUZZ_CHECK(entry.Lines <= kMaxDescriptionLines);
  std::size_t lines = 0;
  for (std::size_t begin = 0; begin < entry.Description.size(); ++lines) {
    const std::size_t lf = entry.Description.find('\n', begin);
    FUZZ_CHECK(lf != std::string::npos);
    const std::string line = entry.Description.substr(begin, lf - begin);
    FUZZ_CHECK(!line.empty() && line.size() <= kMaxFilesBbsLine);
    FUZZ_CHECK(line.find_first_of("\r\x1A") == std::string::npos);
    FUZZ_CHECK(line.front() != ' ' && line.front() != '\t');
    FUZZ_CHECK(line.back() != ' ' && line.back() != '\t');
    begin = lf + 1;
  }
  FUZZ_CHECK(lines == entry.Lines);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const std::size_t comment = (data[0] | data[1] << 8) % 70000;
  const bool repeat = data[2] & 1;
  const std::string_view rest = as_text(data + 3, size - 3);
  std::string text(rest);
  if (repeat && !rest.empty())
    while (text.size() < (1 << 16) + 300) text += rest;

  const std::vector<FilesBbsEntry> entries = entries_of(text);
  for (const FilesBbsEntry& entry : entries) check_entry(entry);
  const std::string behind_comment = "-" + std::string(comment, 'c') + "\r\n" + text;
  FUZZ_CHECK(same(entries, entries_of(behind_comment)));

  const std::string heading = area_heading(input_file(text), "FALLBACK");
  FUZZ_CHECK(!heading.empty() && heading.size() <= kMaxFilesBbsLine);
  FUZZ_CHECK(heading.find_first_of("\r\n") == std::string::npos);
  return 0;
}
