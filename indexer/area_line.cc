/*
 * Parses the options behind the TAB of a directory-list line and matches file names against the
 * exclude masks those options give. parse_area_line resets the AreaLine, keeps everything before
 * the first TAB as the path, and walks the words after it: depth= goes to parse_depth and exclude=
 * goes to parse_excludes. The first problem found is returned at once, and fields filled before it
 * stay filled. excluded_by tries each mask through mask_matches, a whole-name wildcard match that
 * ignores letter case.
 */
#include "area_line.h"

#include <cctype>

#include "text.h"

namespace {


// One or two digits only, so a sign, a blank or three digits are refused before the range check;
// "07" gives 7.
bool parse_depth(std::string_view value, int* depth) {
  if (value.empty() || value.size() > 2) return false;
  int n = 0;
  for (char c : value) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
  }
  if (n > kMaxAreaDepth) return false;
  *depth = n;
  // Depth is written only on success, so a refused value leaves the reset 0.
  return true;
}

// The masks of one exclude= word, separated by commas; a mask holding a
// separator could only ever meet a path, never a name.
std::string parse_excludes(std::string_view value, std::vector<std::string>* masks) {
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = value.find(',', start);
    // When no comma is left, comma - start wraps to a huge count and substr takes the rest; masks
    // appended before an empty one stay, so "a,,b" leaves {"a"}.
    const std::string_view mask = value.substr(start, comma - start);
    if (mask.empty()) return "exclude= takes masks separated by commas, none of them empty";
    if (mask.find_first_of("/\\") != std::string_view::npos)
      return "exclude mask " + printable(mask) + " holds a path separator: masks match names";
    masks->emplace_back(mask);
    if (comma == std::string_view::npos) return std::string();
    start = comma + 1;
  }
}

char capital(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

}  // namespace

std::string parse_area_line(std::string_view line, AreaLine* area) {
  *area = AreaLine();
  const std::size_t tab = line.find('\t');
  area->Path = std::string(line.substr(0, tab));
  // With no TAB the whole line is the path, even text that looks like options, and HasOptions
  // stays false.
  if (tab == std::string_view::npos) return std::string();
  area->HasOptions = true;
  bool have_depth = false;
  for (std::string_view word : words_of(line.substr(tab + 1))) {
    // The prefixes are compared exactly, so "DEPTH=2" is an unknown option.
    if (word.substr(0, 6) == "depth=") {
      if (have_depth) return "depth= is given twice";
      if (!parse_depth(word.substr(6), &area->Depth))
        return format("depth= takes a number from 0 to %d, not %s", kMaxAreaDepth,
                      printable(word.substr(6)).c_str());
      have_depth = true;
    } else if (word.substr(0, 8) == "exclude=") {
      std::string problem = parse_excludes(word.substr(8), &area->Excludes);
      if (!problem.empty()) return problem;
    } else {
      return "unknown option " + printable(word) + ": a directory line takes depth= and exclude=";
    }
  }
  return std::string();
}

bool mask_matches(std::string_view name, std::string_view mask) {
  // The last "*" seen and where the name stood then: on a mismatch the
  // star takes one more character, so the walk is linear in practice.
  std::size_t n = 0, m = 0;
  std::size_t star = std::string_view::npos, star_n = 0;
  while (n < name.size()) {
    // A star is recorded and first tried as matching nothing.
    if (m < mask.size() && mask[m] == '*') {
      star = m++;
      star_n = n;
    } else if (m < mask.size() && (mask[m] == '?' || capital(mask[m]) == capital(name[n]))) {
      ++m;
      ++n;
    } else if (star != std::string_view::npos) {
      // Backtrack: the last star swallows one more name character. For "abcabd" against "*abd",
      // the retries start at name positions 1, 2 and 3, and the last one matches "abd".
      m = star + 1;
      n = ++star_n;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == '*') ++m;
  return m == mask.size();
}

bool excluded_by(std::string_view name, const std::vector<std::string>& masks) {
  for (const std::string& mask : masks)
    if (mask_matches(name, mask)) return true;
  return false;
}
