// Where a file really lies among the directories of both lists, so that a
// symbolic link can never carry a file of a secured-only directory, or a
// file the operator never listed, to a caller who may not have it.
#ifndef FENWA_INDEXER_AREA_MAP_H_
#define FENWA_INDEXER_AREA_MAP_H_

#include <set>
#include <string>
#include <string_view>

enum class AreaPlace {
  kOpen,     // a directory of the Directory-File
  kSecured,  // a directory of the Secure-Directory-File, or one below it
  kOutside,  // none of them
};

class AreaMap {
 public:
  // |real_directory| as resolve_path() gives it: absolute, no closing
  // separator (the root alone is just the separator), every link resolved.
  void add(const std::string& real_directory, bool secured);

  // Secured wins: a directory listed in both lists, or lying below a
  // secured-only one, counts as secured.  Below an open directory is
  // outside: its subdirectories are not offered.
  AreaPlace place_of_directory(std::string_view real_directory) const;

  // The place of the file at |real_path|, by the directory that holds it.
  AreaPlace place_of_file(std::string_view real_path) const;

 private:
  bool lies_in_secured(std::string_view real_directory) const;

  std::set<std::string, std::less<>> open_;
  std::set<std::string, std::less<>> secured_;
};

#endif  // FENWA_INDEXER_AREA_MAP_H_
