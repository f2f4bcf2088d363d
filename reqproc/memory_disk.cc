/*
 * Keeps a fake disk as a sorted map from normalized path to entry, filled through the add_
 * methods, and answers the Disk status, resolve and listing calls from it. Each path loses a
 * closing "/" before it is used as a key, and adding an entry creates each missing ancestor as a
 * directory. Status calls bump Looks under the path as passed, and each successful listing appends
 * to Listed, so a caller can read back what was asked.
 */
#include "memory_disk.h"

namespace {

using platform::FileKind;

// "/srv/" becomes "/srv"; the root "/" is kept, since stripping it would leave an empty key.
std::string without_closing_slash(const std::string& path) {
  if (path.size() > 1 && path.back() == '/') return path.substr(0, path.size() - 1);
  return path;
}

// Empty for a path with no "/" (a relative top-level name), "/" for "/srv", and "/" again for "/"
// itself.
std::string parent_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return std::string();
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

}  // namespace

void MemoryDisk::add(const std::string& path, const Entry& entry) {
  const std::string key = without_closing_slash(path);
  // Walks upward and stops at the first ancestor already present, whatever its kind; "/" maps to
  // the empty string because parent_of("/") is "/" and would loop. Example: "/srv/x/f" into an
  // empty map makes "/srv/x", "/srv" and "/" directories.
  for (std::string parent = parent_of(key); !parent.empty() && !entries_.count(parent);
       parent = parent == "/" ? std::string() : parent_of(parent))
    entries_[parent].Status.Kind = FileKind::kDirectory;
  entries_[key] = entry;
}

void MemoryDisk::add_file(const std::string& path, std::uint64_t size, std::int64_t time) {
  Entry entry;
  entry.Status.Kind = FileKind::kRegular;
  entry.Status.Size = size;
  entry.Status.ModificationTime = time;
  add(path, entry);
}

void MemoryDisk::add_directory(const std::string& path) {
  Entry entry;
  entry.Status.Kind = FileKind::kDirectory;
  add(path, entry);
}

void MemoryDisk::add_other(const std::string& path) {
  Entry entry;
  entry.Status.Kind = FileKind::kOther;
  add(path, entry);
}

void MemoryDisk::add_link(const std::string& path, const std::string& target) {
  Entry entry;
  entry.Status.Kind = FileKind::kLink;
  entry.Target = target;
  add(path, entry);
}

void MemoryDisk::remove(const std::string& path) { entries_.erase(without_closing_slash(path)); }

const MemoryDisk::Entry* MemoryDisk::follow(const std::string& path, std::string* resolved) const {
  std::string at = without_closing_slash(path);
  // At most eight links are followed, so a longer chain or a cycle yields nullptr. |resolved| must
  // be non-null and is written only on success. Targets are looked up as keys as they stand.
  for (int hops = 0; hops < 8; ++hops) {
    const auto found = entries_.find(at);
    if (found == entries_.end()) return nullptr;
    if (found->second.Status.Kind != FileKind::kLink) {
      *resolved = at;
      return &found->second;
    }
    at = without_closing_slash(found->second.Target);
  }
  return nullptr;
}

platform::FileStatus MemoryDisk::link_status(const std::string& path) {
  ++Looks[path];
  const auto found = entries_.find(without_closing_slash(path));
  return found == entries_.end() ? platform::FileStatus() : found->second.Status;
}

platform::FileStatus MemoryDisk::file_status(const std::string& path) {
  ++Looks[path];
  std::string resolved;
  const Entry* entry = follow(path, &resolved);
  return entry ? entry->Status : platform::FileStatus();
}

bool MemoryDisk::resolve_path(const std::string& path, std::string* resolved) {
  return follow(path, resolved) != nullptr;
}

bool MemoryDisk::list_directory_kinds(
    const std::string& directory,
    const std::function<void(std::string_view, platform::FileKind)>& take) {
  const std::string key = without_closing_slash(directory);
  const auto found = entries_.find(key);
  if (found == entries_.end() || found->second.Status.Kind != FileKind::kDirectory) return false;
  Listed.push_back(key);
  // Scans every entry and keeps only direct children; each name is cut after "key/", or after the
  // single "/" when the root is listed.
  for (const auto& [path, entry] : entries_)
    if (parent_of(path) == key) take(std::string_view(path).substr(key.size() == 1 ? 1 : key.size() + 1), entry.Status.Kind);
  return true;
}
