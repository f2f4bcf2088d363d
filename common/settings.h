// The settings file "FENWA.SET" in the base directory: every setting
// beyond FENWA.CNF, for every program, as plain text the sysop edits.
//
//   # A comment, at the start of a line or behind a blank anywhere in it
//   # ("FileLists yes  # no" is yes); blank lines are ignored.  Keywords in
//   # any letter case.
//   LinksOutOfAreas  no            send files that links lead to outside the areas
//   FileLists        yes           kltidx2 writes the file lists
//   LogStamps        no            every log line begins with the time and the process id
//   AllFilesNames    FILES ALLFILES
//   NewFilesNames    NEWFILES
//   NewFilesDays     14
//   Password <word> File  <name>        one file, by its name in the index
//   Password <word> Area  <directory>   every file of one directory of the lists
//   Password <word> Magic <name>        one magic name
//   Address 1:234/5 21:1/100   further own addresses; FENWA.CNF holds the main one
//   Nodelist /var/spool/ftn/nodelist/NODELIST.*
//                  the nodelist: the newest file the name takes (nodelist.h);
//                  kltidx2 compiles it, and Listed then means listed in it
//   Caller, Quota, KeepDays             rules by caller (caller_rules.h)
//
// A file with one bad line is refused whole: a typo must never leave a
// protected file open, or a list written under a name nobody asked for.
#ifndef FENWA_COMMON_SETTINGS_H_
#define FENWA_COMMON_SETTINGS_H_

#include <string>
#include <string_view>
#include <vector>

#include "config.h"
#include "caller_rules.h"

extern const char kSettingsFileName[];  // "FENWA.SET"

// Longest password the file and a request line may carry.
constexpr std::size_t kMaxPassword = 64;
// Longest line of the settings file, its line end included.
constexpr std::size_t kMaxSettingsLine = 1024;

struct PasswordRule {
  enum Kind { kFile, kArea, kMagic };
  Kind What = kFile;
  std::string Password;
  // kFile and kMagic: the name in capitals.  kArea: the directory as the
  // lists give it, with its closing separator.
  std::string Target;
  // Its line in the file, for messages about it.
  int Line = 0;
};

struct Settings {
  bool LinksOutOfAreas = false;
  bool FileLists = true;
  bool LogStamps = false;
  std::vector<std::string> AllFilesNames{"FILES", "ALLFILES"};
  std::vector<std::string> NewFilesNames{"NEWFILES"};
  int NewFilesDays = 14;
  std::vector<PasswordRule> Passwords;
  // The node's own addresses beyond FENWA.CNF's, in the file's order.
  std::vector<FidoAddress> Addresses;
  // The nodelist's path, "*" and "?" allowed in its file name; empty: none.
  std::string Nodelist;
  CallerSettings Callers;  // Caller, Quota and KeepDays lines (caller_rules.h)
};

enum class SettingsReadResult {
  kRead,     // the file was read whole
  kMissing,  // there is no file: every setting has its default
  kBad,      // unreadable, or a line is wrong: |problem| says which
};

// Reads |path| into |settings|, which is changed only on kRead.  |problem|
// names the file, the line number and what is wrong.
SettingsReadResult read_settings(const std::string& path, Settings* settings,
                                 std::string* problem);

// Parses the text of a settings file; |file_name| only names it in
// |problem|.  False on the first bad line.
bool parse_settings(std::string_view text, const std::string& file_name, Settings* settings,
                    std::string* problem);

// Whether two passwords are the same: compared without regard to the case
// of the letters a to z, as callers' mailers have always sent them.
bool same_password(std::string_view a, std::string_view b);

#endif  // FENWA_COMMON_SETTINGS_H_
