// The last look at a file before it is listed for sending.  The index was
// true when it was built; by the time a caller asks, a file may be gone, a
// FIFO may stand in its place, or a link may lead into a secured-only area
// or to a file the operator never offered (the mailer's configuration with
// its session passwords).  Links stay useful, a nodelist linked into
// several areas, within these rules:
//   - what is sent is a regular file when the request is answered;
//   - a file whose resolved path lies in a secured-only area goes to
//     secured sessions only;
//   - a file whose resolved path lies outside every listed area goes only
//     where the operator allowed links out of the areas.
// Directories are compared by their resolved paths.  A file lies in an
// area when its directory is the area's directory; a directory below a
// secured-only area counts as secured-only, too, also when it is an open
// area itself (area_place.h holds the rule, shared with the index builder).  Without an index stamp
// nothing is known about which areas are secured-only: a link that leaves
// its own directory counts as leading outside, and as possibly secured-only.
//
// The cost is one status call per file, one resolution per link, and one
// per directory and run.  Nothing is ever opened; every look goes through
// a Disk (disk.h).
#ifndef FENWA_REQPROC_SENDABLE_H_
#define FENWA_REQPROC_SENDABLE_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <memory>
#include <unordered_map>
#include <vector>

#include "area_place.h"
#include "disk.h"
#include "file_status.h"
#include "index_files.h"

enum class Sendable {
  kYes,
  kGone,          // nothing there, or a link that leads nowhere
  kNotRegular,    // a directory, FIFO, device or socket
  kSecuredArea,   // leads into a secured-only area, and the session is not secured
  kOutsideAreas,  // leads outside every area, and links out of the areas are off
  kUnknownArea,   // leads out of its directory, and without a stamp nothing tells
                  // whether it lies in a secured-only area: secured sessions only
};

struct FileCheck {
  Sendable Verdict = Sendable::kGone;
  // Of a file that is sent, as it is now: what the limits count.
  std::int64_t ModificationTime = 0;
  std::string LeadsTo;                // the resolved path of a link
  std::uint64_t Size = 0;
};

struct AreaRules {
  const DirectoryIndex* Directories = nullptr;
  bool HasStamp = false;
  long LastOpenDirectory = 0;  // with a stamp only
  bool LinksOutOfAreas = false;
  bool SecuredSession = false;
};

class SendableCheck {
 public:
  explicit SendableCheck(const AreaRules& rules, Disk& disk = real_disk())
      : rules_(rules), disk_(disk) {}

  Disk& disk() { return disk_; }

  // An ordinary file: |name| in directory |number|, whose path (closing
  // separator included) is |directory|.
  FileCheck check_file(long number, const std::string& directory, std::string_view name);

  // A magic target: the operator offered it, wherever it lies.  A file
  // that a newest-file magic chose (see chosen_by_pattern()) was not
  // offered by name: it is looked at as check_magic_entry() looks, so that
  // nothing put in its place since the choice slips through.
  FileCheck check_magic(const std::string& path);

  // The file |name| that a newest-file magic found in |directory|, the
  // directory of its target (closing separator included).  The operator
  // offered that directory, so its own files, links among them included,
  // go to every caller; a link out of it is judged as a link out of an
  // area, so that a link planted there carries nothing the caller could
  // not have otherwise.  The modification time is always read.
  FileCheck check_magic_entry(const std::string& directory, std::string_view name);
  // Records that a newest-file magic chose |name| in |directory|.
  void chosen_by_pattern(const std::string& directory, const std::string& name);

 private:
  FileCheck check_link(long number, const std::string& path);
  // Where the link at |path| leads: kYes and its target when that is a
  // regular file.
  FileCheck follow_link(const std::string& path);
  // Refuses |check| for a link whose target has |place|, as the rules say.
  void judge_link_place(AreaPlace place, FileCheck* check) const;
  // Whether directory |number| of the index is secured-only, whatever its
  // path resolves to.
  bool is_secured_directory(long number);
  // The place a resolved directory has among the areas.
  AreaPlace place_of_resolved(const std::string& directory);
  const std::string& resolved_directory(long number);
  // The secured-only areas are needed for every file of an ordinary
  // session, the open ones only where a link leaves its directory.
  void add_areas(long first, long last, bool secured);
  void know_secured_areas();
  void know_open_areas();
  bool is_secured_number(long number) const;

  AreaRules rules_;
  Disk& disk_;
  enum class Secured : signed char { kUnknown, kNo, kYes };
  std::vector<Secured> secured_;        // by directory number
  std::vector<std::string> resolved_;   // by directory number; filled as needed
  std::vector<bool> resolved_known_;
  AreaPlaces places_;
  // The paths newest-file magics chose, with the length of their directory.
  std::unordered_map<std::string, std::size_t> pattern_choices_;
  std::string magic_directory_;       // the last one asked for, and where it
  std::string real_magic_directory_;  // resolves to
  bool secured_areas_known_ = false;
  bool open_areas_known_ = false;
};

// The look at the files of the index as they are when the request is
// answered, over |disk|: the real file system, or a tree in memory in the
// tests.
class FileLooks {
 public:
  explicit FileLooks(Disk& disk = real_disk()) : disk_(disk) {}

  // Before the first look: the areas of the index of this run.
  void start(const AreaRules& rules);
  // An ordinary file: |name| in directory |number|, whose path (closing
  // separator included) is |directory|.
  FileCheck look_at_file(long number, const std::string& directory, std::string_view name);
  // A magic target, wherever it lies.
  FileCheck look_at_magic(const std::string& path);
  // The newest file a newest-file magic's |target| selects; false when none.
  bool newest_file(const std::string& target, std::string* path);

 private:
  Disk& disk_;
  std::unique_ptr<SendableCheck> check_;
};

#endif  // FENWA_REQPROC_SENDABLE_H_
