// Where a resolved path lies among the directories of both lists: the one
// rule the index builder and the request processor share, so that a link
// can never carry a file of a secured-only directory, or a file the
// operator never listed, to a caller who may not have it.
//
// Secured wins: a directory listed in both lists, or lying below a
// secured-only one, counts as secured, also when it is on the open list
// itself.  Below an open directory is outside: its subdirectories are not
// offered.
#ifndef FENWA_COMMON_AREA_PLACE_H_
#define FENWA_COMMON_AREA_PLACE_H_

#include <set>
#include <string>
#include <string_view>

enum class AreaPlace {
  kOpen,     // a directory of the open list
  kSecured,  // a directory of the secure list, or one below it
  kOutside,  // none of them
};

// Whether the resolved directory |real_directory| is |real_area| or lies
// below it.
bool lies_at_or_below(std::string_view real_directory, std::string_view real_area);

class AreaPlaces {
 public:
  // |real_directory| as resolve_path() gives it: absolute, no closing
  // separator (the root alone is just the separator), every link resolved.
  void add(const std::string& real_directory, bool secured);

  AreaPlace place_of_directory(std::string_view real_directory) const;
  // The place of the file at |real_path|, by the directory that holds it.
  AreaPlace place_of_file(std::string_view real_path) const;

  // Whether |real_directory| is a secured-only directory or lies below one.
  bool lies_in_secured(std::string_view real_directory) const;

 private:
  std::set<std::string, std::less<>> open_;
  std::set<std::string, std::less<>> secured_;
};

#endif  // FENWA_COMMON_AREA_PLACE_H_
