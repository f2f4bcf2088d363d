// The files one request has answered: one file is answered once.  A file
// is the path the mailer is given, handed over in two parts, a directory
// and a name, that are compared as the one text they make together.
//
// The set copies neither part: both must live as long as it (the answer's
// kept texts).  It holds a view of each and a check of its hash in a flat
// table, so that a request of many hits touches few pages, and compares
// the texts whenever the checks agree, so that two paths are never taken
// for one.
#ifndef FENWA_REQPROC_ANSWERED_PATHS_H_
#define FENWA_REQPROC_ANSWERED_PATHS_H_

#include <cstdint>
#include <deque>
#include <string_view>
#include <vector>

// FNV-1a (64 bits) of |directory| and |name| one after the other.
std::uint64_t path_hash(std::string_view directory, std::string_view name);

class AnsweredPaths {
 public:
  using Hash = std::uint64_t (*)(std::string_view directory, std::string_view name);
  // |hash| is path_hash but for tests, which force collisions.
  explicit AnsweredPaths(Hash hash = path_hash) : hash_(hash) {}

  // False when the path was answered before.
  bool first_time(std::string_view directory, std::string_view name);

 private:
  struct Path {
    std::string_view Directory;
    std::string_view Name;
  };
  struct Slot {
    std::uint32_t Entry = 0;  // 1 + the index in paths_; 0 for an empty slot
    std::uint32_t Check = 0;  // the high half of the path's hash
  };

  bool same(const Path& path, std::string_view directory, std::string_view name) const;
  void grow();
  void place(std::uint32_t entry, std::uint64_t hash);

  Hash hash_;
  std::vector<Slot> slots_;
  std::deque<Path> paths_;  // a deque: it grows without moving what it holds
};

#endif  // FENWA_REQPROC_ANSWERED_PATHS_H_
