// Does a requested name, a file name or a pattern with "*" and "?", select
// an index name?  Names are split at their first dot and the two parts are
// compared position by position, in capital letters.
#ifndef FENWA_REQPROC_MATCH_H_
#define FENWA_REQPROC_MATCH_H_

#include <string>
#include <string_view>

// Turns the letters a to z into capitals and leaves every other byte.
inline char to_capital(char c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; }
std::string to_capitals(std::string_view text);

// Both texts are compared in capital letters.
bool match_name(std::string_view index_name, std::string_view requested_name);

// |name| is a part of an index name in capitals, |pattern| the same part of
// a requested name in capitals.
bool match_part(std::string_view name, std::string_view pattern);

// Splits at the first dot: the part before it and the part behind it.
void split_name(std::string_view name, std::string_view* name_part, std::string_view* ext_part);

#endif  // FENWA_REQPROC_MATCH_H_
