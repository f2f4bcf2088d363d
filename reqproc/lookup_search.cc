#include "lookup_search.h"

#include <algorithm>
#include <string>

#include "text.h"

namespace {

// Hits that are cheaper read one by one than in a scan: a line read where
// it lies costs about as much as a hundred lines scanned.
constexpr std::uint64_t kFewestLimit = 1024;
constexpr std::uint64_t kMostLines = 65536;
constexpr std::uint64_t kScanCostPerRead = 128;

// Where an entry's name lies against a stretch.
enum class Place { kBefore, kInside, kAfter };

Place place_of(const std::string& key, const NameRange& range) {
  if (key < range.Text) return Place::kBefore;
  if (range.WholeName ? key == range.Text : key.compare(0, range.Text.size(), range.Text) == 0)
    return Place::kInside;
  return Place::kAfter;
}

struct Hit {
  std::uint64_t Offset;
  std::size_t At;  // of the line in Search::lines_
  std::size_t Length;
};

class Search {
 public:
  Search(NameLookupReader& lookup, NameIndexReader& names) : lookup_(lookup), names_(names) {}

  // Collects the lines of |range|; false when the lookup does not agree
  // with the name index or holds more lines than are worth reading apart.
  bool collect(const NameRange& range, std::uint64_t limit, LookupAnswer* failure);
  // Hands the lines over in index order, each once.
  void hand_over(const LineFilter& filter,
                 const std::function<bool(const NameIndexLine&)>& take);

 private:
  // The place of entry |number|; false when it does not point at a line.
  bool place(std::uint64_t number, const NameRange& range, Place* where, std::uint64_t* offset);
  // The first entry not before (|past| false) or after (|past| true) the
  // stretch; false when an entry does not point at a line.
  bool boundary(const NameRange& range, bool past, std::uint64_t* first);

  NameLookupReader& lookup_;
  NameIndexReader& names_;
  NameIndexLine line_;
  std::string_view raw_;
  std::string key_;
  std::vector<std::uint64_t> offsets_;
  std::string lines_;
  std::vector<Hit> hits_;
};

bool Search::place(std::uint64_t number, const NameRange& range, Place* where,
                   std::uint64_t* offset) {
  if (!lookup_.read(number, offset) || !names_.line_at(*offset, &line_, &raw_)) return false;
  key_ = lookup_key(line_.Name);
  *where = place_of(key_, range);
  return true;
}

bool Search::boundary(const NameRange& range, bool past, std::uint64_t* first) {
  std::uint64_t low = 0;
  std::uint64_t count = lookup_.entries();
  while (count > 0) {
    const std::uint64_t step = count / 2;
    Place where;
    std::uint64_t offset;
    if (!place(low + step, range, &where, &offset)) return false;
    if (where == Place::kBefore || (past && where == Place::kInside)) {
      low += step + 1;
      count -= step + 1;
    } else {
      count = step;
    }
  }
  *first = low;
  return true;
}

bool Search::collect(const NameRange& range, std::uint64_t limit, LookupAnswer* failure) {
  *failure = LookupAnswer::kDamaged;
  std::uint64_t first, end;
  if (!boundary(range, false, &first) || !boundary(range, true, &end) || end < first)
    return false;
  Place where;
  std::uint64_t offset;
  // The neighbours of the stretch confirm where it begins and ends.
  if (first > 0 && (!place(first - 1, range, &where, &offset) || where != Place::kBefore))
    return false;
  if (end < lookup_.entries() &&
      (!place(end, range, &where, &offset) || where != Place::kAfter))
    return false;
  if (end - first > limit - std::min<std::uint64_t>(limit, hits_.size())) {
    *failure = LookupAnswer::kTooMany;
    return false;
  }
  if (!lookup_.read(first, static_cast<std::size_t>(end - first), &offsets_)) return false;
  std::vector<std::uint64_t> seen = offsets_;
  std::sort(seen.begin(), seen.end());
  if (std::adjacent_find(seen.begin(), seen.end()) != seen.end()) return false;
  for (std::uint64_t at : offsets_) {
    if (!names_.line_at(at, &line_, &raw_) || place_of(lookup_key(line_.Name), range) != Place::kInside)
      return false;
    hits_.push_back(Hit{at, lines_.size(), raw_.size()});
    lines_.append(raw_.data(), raw_.size());
  }
  return true;
}

void Search::hand_over(const LineFilter& filter,
                       const std::function<bool(const NameIndexLine&)>& take) {
  std::sort(hits_.begin(), hits_.end(),
            [](const Hit& a, const Hit& b) { return a.Offset < b.Offset; });
  for (std::size_t i = 0; i < hits_.size(); ++i) {
    if (i > 0 && hits_[i].Offset == hits_[i - 1].Offset) continue;  // two stretches overlap
    const std::string_view raw(lines_.data() + hits_[i].At, hits_[i].Length);
    NameIndexLine line;
    if (!filter.passes(raw) || !NameIndexReader::split_line(raw, &line)) continue;
    if (!take(line)) return;
  }
}

}  // namespace

LookupAnswer answer_from_lookup(NameLookupReader& lookup, NameIndexReader& names,
                                const std::vector<NameRange>& ranges, const LineFilter& filter,
                                const std::function<bool(const NameIndexLine&)>& take) {
  const std::uint64_t limit =
      std::min(kMostLines, std::max(kFewestLimit, lookup.entries() / kScanCostPerRead));
  Search search(lookup, names);
  for (const NameRange& range : ranges) {
    LookupAnswer failure;
    if (!search.collect(range, limit, &failure)) return failure;
  }
  search.hand_over(filter, take);
  return LookupAnswer::kAnswered;
}
