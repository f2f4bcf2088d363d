// The requests a report takes, by id, asked of every row of the tables
// that belong to a request.  The ids come from the store, which anyone who
// can write it may have filled with any 64-bit numbers: the set's memory
// grows with the number of ids, never with their values.
#ifndef FENWA_STAT_ID_SET_H_
#define FENWA_STAT_ID_SET_H_

#include <cstdint>
#include <vector>

class IdSet {
 public:
  void add(std::int64_t id) { ids_.push_back(id); }
  // Call once every id is added.
  void seal();
  bool empty() const { return ids_.empty() && bits_.empty(); }
  std::int64_t first() const { return first_; }
  std::int64_t last() const { return last_; }
  bool contains(std::int64_t id) const;

 private:
  // The processor's ids run from 1 without gaps but those of removed old
  // requests: a bit for each id from the first to the last is then small
  // and answers at once.  Ids far apart are looked up in sorted order.
  std::vector<std::int64_t> ids_;  // sorted once sealed, unless |bits_| holds them
  std::vector<bool> bits_;
  std::int64_t first_ = 0, last_ = -1;
};

#endif  // FENWA_STAT_ID_SET_H_
