// The files one request has answered: one file is answered once.  A file
// is the path the mailer is given, handed over in two parts, a directory
// (by its number) and a name, that are compared as the one text they make
// together.
//
// The set copies neither part: the directories and the names must live as
// long as it (the answer's kept texts).  It holds each path as a key of 16
// bytes and a slot of 8 in a flat table, so that a request of many hits
// touches few pages; the hash kept in the slot spares most probes a look at
// the texts, and the texts are compared whenever the hashes agree, so that
// two paths are never taken for one.
#ifndef FENWA_REQPROC_ANSWERED_PATHS_H_
#define FENWA_REQPROC_ANSWERED_PATHS_H_

#include <cstdint>
#include <deque>
#include <string_view>
#include <vector>

// A hash of a path made of a directory and a name, in two steps, so that
// the directory's part is made once for all the files in it.
struct PathHash {
  std::uint64_t (*Start)(std::string_view directory);
  std::uint64_t (*Add)(std::uint64_t started, std::string_view name);
};
// FNV-1a (64 bits) of the directory and the name one after the other.
extern const PathHash kPathHash;

class AnsweredPaths {
 public:
  // The directory number of a name that is a whole path.
  static constexpr std::uint32_t kWholePath = 0xFFFFFFFF;

  // |directories| by number, grown as the request is answered; |hash| is
  // kPathHash but for tests, which force collisions.
  explicit AnsweredPaths(const std::vector<std::string_view>& directories,
                         PathHash hash = kPathHash)
      : directories_(directories), hash_(hash) {}

  // False when the path was answered before.
  bool first_time(std::uint32_t directory, std::string_view name);

 private:
  struct Key {
    const char* Name;
    std::uint32_t NameSize;
    std::uint32_t Directory;
  };
  struct Slot {
    std::uint32_t Key = 0;   // 1 + its index in keys_; 0: an empty slot
    std::uint32_t Hash = 0;  // the low half of the path's hash
  };

  std::string_view directory(std::uint32_t number) const;
  std::uint32_t hash(std::uint32_t directory, std::string_view name);
  bool same(const Key& key, std::string_view directory, std::string_view name) const;
  void grow();
  void place(const Slot& slot);

  const std::vector<std::string_view>& directories_;
  PathHash hash_;
  std::vector<std::uint64_t> started_;  // by directory number; 0: not yet
  std::vector<Slot> slots_;
  std::deque<Key> keys_;  // a deque: it grows without moving what it holds
};

#endif  // FENWA_REQPROC_ANSWERED_PATHS_H_
