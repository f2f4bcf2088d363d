/*
 * Opens the name index, directory index and name lookup of one builder run as a matching set, and
 * retries while the index stamp shows a replacement. Each attempt reads the stamp, opens the
 * files, then reads the stamp again. It succeeds only when both readings show one complete
 * generation, or when both find no stamp. Sleeps between attempts double from 2 ms up to 200 ms,
 * and the last one is cut so that a failing open sleeps exactly kIndexWaitMs in all.
 */
#include "index_snapshot.h"

#include <algorithm>

#include "index_stamp.h"

namespace {

// The first waits are short, since a replacement takes only a few renames;
// later ones longer, so that a slow disk is not hammered.
constexpr unsigned kFirstWaitMs = 2;
constexpr unsigned kLongestWaitMs = 200;

struct StampReading {
  StampReadResult Result;
  IndexStamp Stamp;
};

StampReading take_stamp(const std::string& path) {
  StampReading reading;
  reading.Result = read_index_stamp(path, &reading.Stamp);
  return reading;
}

bool same_complete_generation(const StampReading& before, const StampReading& after) {
  // Two missing stamps count as a match, so an index without a stamp opens at once; a stamp that
  // appears or vanishes between the two readings forces another attempt.
  if (before.Result == StampReadResult::kMissing) return after.Result == StampReadResult::kMissing;
  return before.Result == StampReadResult::kRead && after.Result == StampReadResult::kRead &&
         before.Stamp == after.Stamp && !before.Stamp.being_replaced();
}

}  // namespace

void IndexSnapshot::check_lookup(std::uint64_t generation) {
  std::uint64_t names_size = 0;
  lookup_state_ = NameLookupReader::Opened::kMissing;
  if (has_stamp_ && names_->size(&names_size))
    lookup_state_ = lookup_->check(generation, names_size);
}

IndexSnapshot::Outcome IndexSnapshot::open(const IndexPaths& paths,
                                           const std::function<void(unsigned)>& sleep_ms) {
  unsigned waited = 0;
  unsigned wait = kFirstWaitMs;
  for (;;) {
    const StampReading before = take_stamp(paths.Stamp);
    names_ = std::make_unique<NameIndexReader>();
    const bool names_open = names_->open(paths.NameIndex);
    // A missing name index ends the open at once, unless the stamp marks a replacement in progress
    // that may still create it.
    if (!names_open && !(before.Result == StampReadResult::kRead && before.Stamp.being_replaced()))
      return Outcome::kNoNameIndex;
    dirs_loaded_ = names_open && dirs_.load(paths.DirIndex);
    lookup_ = std::make_unique<NameLookupReader>();
    if (names_open && !paths.Lookup.empty()) lookup_->open(paths.Lookup);
    const StampReading after = take_stamp(paths.Stamp);
    if (names_open && same_complete_generation(before, after)) {
      has_stamp_ = after.Result == StampReadResult::kRead;
      last_open_directory_ = has_stamp_ ? after.Stamp.LastOpenDirectory : 0;
      check_lookup(after.Stamp.Generation);
      return Outcome::kOpened;
    }
    // Once the wait is used up, an unusable stamp on either reading is reported as kBadStamp
    // rather than kBeingReplaced.
    if (waited >= kIndexWaitMs) {
      if (!names_open) return Outcome::kNoNameIndex;
      return (before.Result == StampReadResult::kUnusable ||
              after.Result == StampReadResult::kUnusable)
                 ? Outcome::kBadStamp
                 : Outcome::kBeingReplaced;
    }
    const unsigned this_wait = std::min(wait, kIndexWaitMs - waited);
    sleep_ms(this_wait);
    waited += this_wait;
    wait = std::min(wait * 2, kLongestWaitMs);
  }
}
