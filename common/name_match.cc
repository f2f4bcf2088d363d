/*
 * Compares file names with requested names or patterns in capital letters: CapitalName capitalises
 * a name and splits it once at its first dot, and match_split compares the extension parts, then
 * the name parts, with match_part.
 */
#include "name_match.h"

#include "text.h"

void CapitalName::assign(std::string_view name) {
  text_.assign(name.data(), name.size());
  for (char& c : text_) c = to_capital(c);
  // Only the first dot splits: "A.B.C" has base "A" and ext "B.C".
  dot_ = text_.find('.');
}

std::string_view CapitalName::base() const {
  return std::string_view(text_).substr(0, dot_);
}

std::string_view CapitalName::ext() const {
  if (dot_ == std::string::npos) return std::string_view();
  return std::string_view(text_).substr(dot_ + 1);
}

bool match_part(std::string_view name, std::string_view pattern) {
  const std::size_t n = name.size();
  const std::size_t p = pattern.size();
  // Examples with name "READ": "RE*", "READ*" and "R?AD" select it, "RE" and "READ?" do not; an
  // empty pattern selects only an empty part.
  if (p > n + 1) return false;
  if (p == n + 1 && pattern[p - 1] != '*') return false;
  const std::size_t positions = (p == n + 1) ? p : n;
  for (std::size_t i = 0; i < positions; ++i) {
    if (i >= p) return false;  // the end of the pattern equals no character
    const char c = pattern[i];
    if (c == '*') return true;
    if (c == '?') continue;
    if (c != name[i]) return false;
  }
  return true;
}

bool match_split(const CapitalName& index_name, const CapitalName& requested_name) {
  if (index_name.text() == requested_name.text()) return true;
  return match_part(index_name.ext(), requested_name.ext()) &&
         match_part(index_name.base(), requested_name.base());
}

bool match_name(std::string_view index_name, std::string_view requested_name) {
  return match_split(CapitalName(index_name), CapitalName(requested_name));
}
