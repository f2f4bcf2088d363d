// The files one request has answered: one file is answered once.  A file
// is the path the mailer is given, handed over in two parts, a directory
// (by its number) and a name, that are compared as the one text they make
// together.
//
// The set copies neither part: the directories and the names must live as
// long as it (the answer's kept texts).  It holds each path as a key of 16
// bytes and a slot of 8 in a flat table, so that a request of many hits
// touches few pages; the slot's check of the hash spares most probes a look
// at the texts, and the texts are compared whenever the checks agree, so
// that two paths are never taken for one.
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
  // The directory number of a name that is a whole path.
  static constexpr std::uint32_t kWholePath = 0xFFFFFFFF;

  using Hash = std::uint64_t (*)(std::string_view directory, std::string_view name);
  // |directories| by number, grown as the request is answered; |hash| is
  // path_hash but for tests, which force collisions.
  explicit AnsweredPaths(const std::vector<std::string_view>& directories, Hash hash = path_hash)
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
    std::uint32_t Key = 0;    // 1 + its index in keys_; 0: an empty slot
    std::uint32_t Check = 0;  // the high half of the path's hash
  };

  std::string_view directory(std::uint32_t number) const;
  bool same(const Key& key, std::string_view directory, std::string_view name) const;
  void grow();
  void place(std::uint32_t key, std::uint64_t hash);

  const std::vector<std::string_view>& directories_;
  Hash hash_;
  std::vector<Slot> slots_;
  std::deque<Key> keys_;  // a deque: it grows without moving what it holds
};

#endif  // FENWA_REQPROC_ANSWERED_PATHS_H_
