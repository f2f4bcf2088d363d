// Does a requested name, a file name or a pattern with "*" and "?", select
// an index name?  Names are split at their first dot and the two parts are
// compared position by position, in capital letters.
#ifndef FENWA_REQPROC_MATCH_H_
#define FENWA_REQPROC_MATCH_H_

#include <string>
#include <string_view>
#include <vector>

#include "index_files.h"
#include "text.h"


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

// Which name-index lines the scan hands to the matching rule.  A line is
// turned away only when no requested name can select it: every line that
// match_split() would select passes.  The tests look at what a selected line
// begins with and what its name ends with, as far as the literal characters
// of a pattern tell (see index_files.h for how the reader applies them); a
// pattern without any, such as "*.*", lets every line through.
class LineFilter {
 public:
  // Lets through the lines that |requested_name| may select as well.
  void add(const CapitalName& requested_name);

  // No name added: no line can be selected.
  bool accepts_no_line() const { return !every_line_ && tests_.empty(); }
  bool accepts_every_line() const { return every_line_; }
  // Whether |line|, a whole name-index line, passes.
  bool passes(std::string_view line) const;
  // Makes |reader| skip the lines that do not pass.
  void install(NameIndexReader* reader) const;

 private:
  bool every_line_ = false;
  std::vector<LineTest> tests_;
};

#endif  // FENWA_REQPROC_MATCH_H_
