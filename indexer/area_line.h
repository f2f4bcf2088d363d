// A line of a directory list: the path of a directory and, behind a TAB,
// how far below it the areas reach and which names they leave out,
//
//   /srv/files<TAB>depth=2 exclude=*.tmp,incoming
//
// A line without a TAB is a path, whatever it holds, as it always was.
#ifndef FENWA_INDEXER_AREA_LINE_H_
#define FENWA_INDEXER_AREA_LINE_H_

#include <string>
#include <string_view>
#include <vector>

// How many directory levels below a listed one a line may reach.
constexpr int kMaxAreaDepth = 16;

struct AreaLine {
  std::string Path;  // as written, blanks at either end included
  // 0: the directory alone; n: also its subdirectories n levels down.
  int Depth = 0;
  // Names of files and subdirectories left out, each a mask with "*" and
  // "?" over the whole name, in any letter case.
  std::vector<std::string> Excludes;
  bool HasOptions = false;  // the line had a TAB and options behind it
};

// Splits |line| at its first TAB into the path and its options.  Empty
// when the line is usable, else what is wrong with its options.
std::string parse_area_line(std::string_view line, AreaLine* area);

// Whether |name| is left out by one of |masks|.
bool excluded_by(std::string_view name, const std::vector<std::string>& masks);

// Whether |mask| ("*" any run, "?" one character) selects the whole of
// |name|, in any letter case.
bool mask_matches(std::string_view name, std::string_view mask);

#endif  // FENWA_INDEXER_AREA_LINE_H_
