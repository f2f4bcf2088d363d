#include "stamp_matcher.h"

#include <regex>

std::string unstamp(const std::string& log) {
  static const std::regex stamp(
      "[A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9][0-9] [0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4}");
  return std::regex_replace(log, stamp, "<stamp>");
}
