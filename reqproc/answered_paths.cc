#include "answered_paths.h"

std::uint64_t path_hash(std::string_view directory, std::string_view name) {
  std::uint64_t hash = 14695981039346656037ULL;
  for (std::string_view part : {directory, name})
    for (unsigned char c : part) {
      hash ^= c;
      hash *= 1099511628211ULL;
    }
  return hash;
}

std::string_view AnsweredPaths::directory(std::uint32_t number) const {
  return number == kWholePath ? std::string_view() : directories_[number];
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
  const std::uint64_t hash = hash_(directory, name);
  const auto check = static_cast<std::uint32_t>(hash >> 32);
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = hash & mask; slots_[i].Key != 0; i = (i + 1) & mask)
    if (slots_[i].Check == check && same(keys_[slots_[i].Key - 1], directory, name)) return false;
  keys_.push_back(Key{name.data(), static_cast<std::uint32_t>(name.size()), directory_number});
  place(static_cast<std::uint32_t>(keys_.size()), hash);
  return true;
}

void AnsweredPaths::place(std::uint32_t key, std::uint64_t hash) {
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = hash & mask;
  while (slots_[i].Key != 0) i = (i + 1) & mask;
  slots_[i] = Slot{key, static_cast<std::uint32_t>(hash >> 32)};
}

void AnsweredPaths::grow() {
  slots_.assign(slots_.empty() ? 64 : 2 * slots_.size(), Slot{});
  for (std::size_t i = 0; i < keys_.size(); ++i)
    place(static_cast<std::uint32_t>(i + 1),
          hash_(directory(keys_[i].Directory), std::string_view(keys_[i].Name, keys_[i].NameSize)));
}
