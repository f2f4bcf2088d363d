#include "newest_file.h"

#include <cstdint>

#include "directory.h"
#include "match.h"
#include "platform.h"

namespace {

// Windows takes "/" as well as its own "\\".
std::size_t start_of_last_component(const std::string& target) {
  const char* separators = platform::kPathSeparator == '/' ? "/" : "/\\";
  const std::size_t separator = target.find_last_of(separators);
  return separator == std::string::npos ? 0 : separator + 1;
}

}  // namespace

bool names_newest_file(const std::string& target) {
  return target.find_first_of("*?", start_of_last_component(target)) != std::string::npos;
}

bool find_newest_file(const std::string& target, std::string* path) {
  const std::size_t start = start_of_last_component(target);
  const std::string directory = target.substr(0, start);
  const CapitalName pattern(std::string_view(target).substr(start));
  platform::DirectorySearch search(directory.empty() ? "." : directory);
  platform::DirectoryEntry entry;
  bool found = false;
  std::int64_t newest = 0;
  std::string newest_name, newest_capitals;
  while (search.next(&entry)) {
    const CapitalName name(entry.Name);
    if (!match_split(name, pattern)) continue;
    if (found && (entry.ModifiedTime < newest ||
                  (entry.ModifiedTime == newest && name.text() < newest_capitals)))
      continue;
    found = true;
    newest = entry.ModifiedTime;
    newest_name = entry.Name;
    newest_capitals = name.text();
  }
  if (found) *path = directory + newest_name;
  return found;
}
