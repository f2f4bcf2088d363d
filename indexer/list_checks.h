// The checks of what the operator writes: the lists, the description files
// kept in the areas, and the Password lines of FENWA.SET.  None of them
// stops a run; each finding is one console line that names the file and
// the line it is about,
//
//   Warning: /etc/fenwa/areas.lst:3: /srv/fles/ does not exist
//
// or, for a whole file, "Warning: /srv/pub/FILES.BBS: ...".
#ifndef FENWA_INDEXER_LIST_CHECKS_H_
#define FENWA_INDEXER_LIST_CHECKS_H_

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "password_scope.h"
#include "settings.h"

// The console of kltidx2: what it does (left out when quiet), and the
// warnings and errors, which are always shown and counted.
class Console {
 public:
  explicit Console(bool quiet = false) : quiet_(quiet) {}
  // A line about the progress of the run; |text| ends in its own "\n".
  void info(const std::string& text) const;
  // A finding of the checks, in the shape above.
  void warning(const std::string& file, int line, const std::string& text);
  void warning(const std::string& file, const std::string& text);
  // A line the operator must see that is not a finding of the checks
  // (a refused entry, a skipped line, a fatal error); ends in its own "\n".
  void problem(const std::string& text);

  bool quiet() const { return quiet_; }
  int findings() const { return findings_; }

 private:
  bool quiet_;
  int findings_ = 0;
};

// kMaxDescriptionFileBytes of files_bbs.h, as messages say it.
extern const char kMaxDescriptionFileText[];  // "16 MB"

// Whether |name| is FILES.BBS or DIR.BBS in any letter case.
bool is_files_bbs(std::string_view name);
bool is_dir_bbs(std::string_view name);

// What is wrong with the directory of a list line, |path| with its closing
// separator; empty when nothing is.
std::string directory_problem(const std::string& path);

// What is wrong with the target of an alias line; empty when nothing is.
// A target whose name is a pattern must select a file now.
std::string magic_target_problem(const std::string& target);

// The warning about a description file of |size| bytes; empty when it is
// within the cap.
std::string description_file_problem(std::uint64_t size);

// Which File and Magic lines of FENWA.SET protect nothing (password_scope.h
// says when), from what the run found: the file names of the index and its
// magic names.  An Area line that names no directory is no warning but
// makes the settings unusable (first_unlisted_area()).
class PasswordUse {
 public:
  explicit PasswordUse(const PasswordScope& scope);

  void add_file(std::string_view name);
  void add_magic(std::string_view name);

  // By the line of each rule that protects nothing, what is wrong with it.
  std::map<int, std::string> problems() const;

 private:
  const PasswordScope& scope_;
  std::set<std::string, std::less<>> wanted_files_;
  std::set<std::string, std::less<>> wanted_magics_;
  std::set<std::string, std::less<>> files_;
  std::set<std::string, std::less<>> magics_;
};

#endif  // FENWA_INDEXER_LIST_CHECKS_H_
