// The quick tests of the index scan that let through every line whose
// name a requested name selects (the rule itself is in name_match.h).
#ifndef FENWA_REQPROC_MATCH_H_
#define FENWA_REQPROC_MATCH_H_

#include <string>
#include <string_view>
#include <vector>

#include "index_files.h"
#include "name_match.h"
#include "text.h"


// A stretch of the name lookup: the names that begin with |Text|, or with
// |WholeName| only |Text| itself; in capital letters.
struct NameRange {
  std::string Text;
  bool WholeName = false;
};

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

  // The stretches of the name lookup that hold every line a requested
  // name may select; false when a requested name begins with a wildcard
  // and only a scan finds its lines.
  bool lookup_ranges(std::vector<NameRange>* ranges) const;

 private:
  bool every_line_ = false;
  std::vector<LineTest> tests_;
  bool needs_scan_ = false;
  std::vector<NameRange> ranges_;
};

#endif  // FENWA_REQPROC_MATCH_H_
