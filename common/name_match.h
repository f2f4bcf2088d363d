// Does a requested name, a file name or a pattern with "*" and "?", select
// a file name?  Names are split at their first dot and the two parts are
// compared position by position, in capital letters.  The one rule for
// requests, newest-file magics and the index builder's checks of them.
#ifndef FENWA_COMMON_NAME_MATCH_H_
#define FENWA_COMMON_NAME_MATCH_H_

#include <string>
#include <string_view>

// A name in capital letters, split once at its first dot into a name part
// and an extension part, so that it can be compared with many others.
class CapitalName {
 public:
  CapitalName() = default;
  explicit CapitalName(std::string_view name) { assign(name); }
  void assign(std::string_view name);

  const std::string& text() const { return text_; }
  // Everything before the first dot; the whole name when it has none.
  std::string_view base() const;
  // Everything after the first dot; empty when the name has none.
  std::string_view ext() const;

 private:
  std::string text_;
  std::size_t dot_ = std::string::npos;
};

// Whether |requested_name|, a file name or a pattern, selects |index_name|.
bool match_split(const CapitalName& index_name, const CapitalName& requested_name);

// The same for names as they come: both are compared in capital letters.
bool match_name(std::string_view index_name, std::string_view requested_name);

// |name| is a part of an index name in capitals, |pattern| the same part of
// a requested name in capitals.
bool match_part(std::string_view name, std::string_view pattern);

#endif  // FENWA_COMMON_NAME_MATCH_H_
