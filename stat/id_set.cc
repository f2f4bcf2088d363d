#include "id_set.h"

#include <algorithm>
#include <cstddef>

namespace {

// A bit per id of the span is kept while the span is at most this many
// times the number of ids: the bits then take at most what the ids did.
constexpr std::uint64_t kDenseSpanPerId = 64;

// The distance from |first| to |last| (last >= first), without the
// overflow of subtracting ids of opposite signs.
std::uint64_t span(std::int64_t first, std::int64_t last) {
  return static_cast<std::uint64_t>(last) - static_cast<std::uint64_t>(first);
}

}  // namespace

void IdSet::seal() {
  if (ids_.empty()) return;
  std::sort(ids_.begin(), ids_.end());
  ids_.erase(std::unique(ids_.begin(), ids_.end()), ids_.end());
  first_ = ids_.front();
  last_ = ids_.back();
  if (span(first_, last_) / kDenseSpanPerId >= ids_.size()) return;
  bits_.assign(static_cast<std::size_t>(span(first_, last_) + 1), false);
  for (std::int64_t id : ids_) bits_[static_cast<std::size_t>(span(first_, id))] = true;
  ids_.clear();
  ids_.shrink_to_fit();
}

bool IdSet::contains(std::int64_t id) const {
  if (id < first_ || id > last_) return false;
  if (!bits_.empty()) return bits_[static_cast<std::size_t>(span(first_, id))];
  return std::binary_search(ids_.begin(), ids_.end(), id);
}
