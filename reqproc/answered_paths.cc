#include "answered_paths.h"

namespace {

std::uint64_t fnv_add(std::uint64_t hash, std::string_view text) {
  for (unsigned char c : text) {
    hash ^= c;
    hash *= 1099511628211ULL;
  }
  return hash;
}

std::uint64_t fnv_start(std::string_view directory) {
  return fnv_add(14695981039346656037ULL, directory);
}

}  // namespace

const PathHash kPathHash = {fnv_start, fnv_add};

std::string_view AnsweredPaths::directory(std::uint32_t number) const {
  return number == kWholePath ? std::string_view() : directories_[number];
}

std::uint32_t AnsweredPaths::hash(std::uint32_t number, std::string_view name) {
  if (number == kWholePath) return static_cast<std::uint32_t>(hash_.Add(hash_.Start(""), name));
  if (number >= started_.size()) started_.resize(number + 1, 0);
  std::uint64_t& started = started_[number];
  // A directory whose part is 0 is started again each time: rare, and right.
  if (started == 0) started = hash_.Start(directories_[number]);
  return static_cast<std::uint32_t>(hash_.Add(started, name));
}

// Whether |key| and |directory| + |name| are one text, however each is
// split.  Names differ more often than directories: the texts are
// compared from their ends.
bool AnsweredPaths::same(const Key& key, std::string_view directory,
                         std::string_view name) const {
  const std::string_view kept_directory = this->directory(key.Directory);
  const std::string_view kept_name(key.Name, key.NameSize);
  const std::size_t size = directory.size() + name.size();
  if (kept_directory.size() + kept_name.size() != size) return false;
  const auto at = [](std::string_view first, std::string_view second, std::size_t i) {
    return i < first.size() ? first[i] : second[i - first.size()];
  };
  for (std::size_t i = size; i-- > 0;)
    if (at(kept_directory, kept_name, i) != at(directory, name, i)) return false;
  return true;
}

bool AnsweredPaths::first_time(std::uint32_t directory_number, std::string_view name) {
  // At most three quarters full: short probes, few pages.
  if (4 * (keys_.size() + 1) > 3 * slots_.size()) grow();
  const std::string_view directory = this->directory(directory_number);
  const std::uint32_t path_hash = hash(directory_number, name);
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = path_hash & mask; slots_[i].Key != 0; i = (i + 1) & mask)
    if (slots_[i].Hash == path_hash && same(keys_[slots_[i].Key - 1], directory, name))
      return false;
  keys_.push_back(Key{name.data(), static_cast<std::uint32_t>(name.size()), directory_number});
  place(Slot{static_cast<std::uint32_t>(keys_.size()), path_hash});
  return true;
}

void AnsweredPaths::place(const Slot& slot) {
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = slot.Hash & mask;
  while (slots_[i].Key != 0) i = (i + 1) & mask;
  slots_[i] = slot;
}

// The slots keep the hash the table places by: growing needs no text.
void AnsweredPaths::grow() {
  std::vector<Slot> old(slots_.empty() ? 64 : 2 * slots_.size());
  old.swap(slots_);
  for (const Slot& slot : old)
    if (slot.Key != 0) place(slot);
}
