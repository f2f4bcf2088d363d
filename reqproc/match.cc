#include "match.h"

std::string to_capitals(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = to_capital(c);
  return out;
}

void split_name(std::string_view name, std::string_view* name_part, std::string_view* ext_part) {
  std::size_t dot = name.find('.');
  if (dot == std::string_view::npos) {
    *name_part = name;
    *ext_part = std::string_view();
  } else {
    *name_part = name.substr(0, dot);
    *ext_part = name.substr(dot + 1);
  }
}

bool match_part(std::string_view name, std::string_view pattern) {
  const std::size_t n = name.size();
  const std::size_t p = pattern.size();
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

bool match_name(std::string_view index_name, std::string_view requested_name) {
  const std::string index = to_capitals(index_name);
  const std::string requested = to_capitals(requested_name);
  if (index == requested) return true;
  std::string_view index_base, index_ext, requested_base, requested_ext;
  split_name(index, &index_base, &index_ext);
  split_name(requested, &requested_base, &requested_ext);
  return match_part(index_ext, requested_ext) && match_part(index_base, requested_base);
}
