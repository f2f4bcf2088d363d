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

// Whether |path| and |directory| + |name| are one text, however each is
// split.
bool AnsweredPaths::same(const Path& path, std::string_view directory,
                         std::string_view name) const {
  if (path.Directory.size() + path.Name.size() != directory.size() + name.size()) return false;
  std::size_t i = 0;
  for (std::string_view kept : {path.Directory, path.Name})
    for (char c : kept) {
      const char other = i < directory.size() ? directory[i] : name[i - directory.size()];
      if (c != other) return false;
      ++i;
    }
  return true;
}

bool AnsweredPaths::first_time(std::string_view directory, std::string_view name) {
  // At most three quarters full: short probes, few pages.
  if (4 * (paths_.size() + 1) > 3 * slots_.size()) grow();
  const std::uint64_t hash = hash_(directory, name);
  const auto check = static_cast<std::uint32_t>(hash >> 32);
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = hash & mask; slots_[i].Entry != 0; i = (i + 1) & mask)
    if (slots_[i].Check == check && same(paths_[slots_[i].Entry - 1], directory, name))
      return false;
  paths_.push_back(Path{directory, name});
  place(static_cast<std::uint32_t>(paths_.size()), hash);
  return true;
}

void AnsweredPaths::place(std::uint32_t entry, std::uint64_t hash) {
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = hash & mask;
  while (slots_[i].Entry != 0) i = (i + 1) & mask;
  slots_[i] = Slot{entry, static_cast<std::uint32_t>(hash >> 32)};
}

void AnsweredPaths::grow() {
  slots_.assign(slots_.empty() ? 64 : 2 * slots_.size(), Slot{});
  for (std::size_t i = 0; i < paths_.size(); ++i)
    place(static_cast<std::uint32_t>(i + 1), hash_(paths_[i].Directory, paths_[i].Name));
}
