// The file system as the answer sees it: every look at a file, the choice
// of a newest-file magic and every read of a directory go through one
// Disk, so that the deciding step can be run over a tree held in memory,
// sizes and times included, as well as over the real one.
#ifndef FENWA_REQPROC_DISK_H_
#define FENWA_REQPROC_DISK_H_

#include <functional>
#include <string>
#include <string_view>

#include "file_status.h"

class Disk {
 public:
  virtual ~Disk() = default;
  // As platform::link_status(), file_status(), resolve_path() and
  // list_directory_kinds(): nothing is ever opened.
  virtual platform::FileStatus link_status(const std::string& path) = 0;
  virtual platform::FileStatus file_status(const std::string& path) = 0;
  virtual bool resolve_path(const std::string& path, std::string* resolved) = 0;
  virtual bool list_directory_kinds(
      const std::string& directory,
      const std::function<void(std::string_view, platform::FileKind)>& take) = 0;
};

// The real file system.
class RealDisk : public Disk {
 public:
  platform::FileStatus link_status(const std::string& path) override;
  platform::FileStatus file_status(const std::string& path) override;
  bool resolve_path(const std::string& path, std::string* resolved) override;
  bool list_directory_kinds(
      const std::string& directory,
      const std::function<void(std::string_view, platform::FileKind)>& take) override;
};

// The one RealDisk of a run.
Disk& real_disk();

#endif  // FENWA_REQPROC_DISK_H_
