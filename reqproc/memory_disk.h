// A file tree held in memory for the tests of the deciding step: regular
// files with their sizes and times, directories, and links to absolute
// paths.  Paths use "/"; it counts every look, so that a test can tell
// that no file was looked at twice.
#ifndef FENWA_REQPROC_MEMORY_DISK_H_
#define FENWA_REQPROC_MEMORY_DISK_H_

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "disk.h"

class MemoryDisk : public Disk {
 public:
  // Each makes the directories above |path|, and replaces what stood there.
  void add_file(const std::string& path, std::uint64_t size, std::int64_t time);
  void add_directory(const std::string& path);
  void add_other(const std::string& path);  // a FIFO, device or socket
  void add_link(const std::string& path, const std::string& target);
  void remove(const std::string& path);

  platform::FileStatus link_status(const std::string& path) override;
  platform::FileStatus file_status(const std::string& path) override;
  bool resolve_path(const std::string& path, std::string* resolved) override;
  bool list_directory_kinds(
      const std::string& directory,
      const std::function<void(std::string_view, platform::FileKind)>& take) override;

  // Status calls, by path, and the directories read.
  std::map<std::string, int> Looks;
  std::vector<std::string> Listed;

 private:
  struct Entry {
    platform::FileStatus Status;
    std::string Target;  // of a link
  };
  void add(const std::string& path, const Entry& entry);
  // The entry at the end of |path|'s links; nullptr for none.
  const Entry* follow(const std::string& path, std::string* resolved) const;

  std::map<std::string, Entry> entries_;  // by path without a closing "/"
};

#endif  // FENWA_REQPROC_MEMORY_DISK_H_
