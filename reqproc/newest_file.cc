/*
 * Resolves a magic target whose last component is a wildcard pattern to one file: the directory is
 * listed once, names are filtered by the pattern, and only those are checked through the
 * SendableCheck. Among the entries the check lets through, the newest modification time wins, and
 * a tie goes to the capitalised name that sorts last.
 */
#include "newest_file.h"

#include <cstdint>
#include <vector>

#include "directory.h"
#include "file_status.h"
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
  // Searching only from the last component keeps a "?" in a directory name from counting.
  return target.find_first_of("*?", start_of_last_component(target)) != std::string::npos;
}

bool find_newest_file(const std::string& target, SendableCheck& check, std::string* path) {
  const std::size_t start = start_of_last_component(target);
  // Keeps its closing separator, so directory + name at the end is a full path; empty means a bare
  // pattern in the current directory, listed as ".".
  const std::string directory = target.substr(0, start);
  const CapitalName pattern(std::string_view(target).substr(start));
  // The names first, from one read of the directory: only those that the
  // pattern selects are looked at.
  std::vector<std::string> selected;
  CapitalName name;
  // The listing's result is ignored: a missing directory just selects nothing, and false comes
  // back below.
  check.disk().list_directory_kinds(
      directory.empty() ? "." : directory, [&](std::string_view entry, platform::FileKind kind) {
        // Hidden files are not offered; directories, FIFOs and devices are
        // never sent.
        if (entry[0] == '.' || kind == platform::FileKind::kDirectory ||
            kind == platform::FileKind::kOther)
          return;
        name.assign(entry);
        if (match_split(name, pattern)) selected.emplace_back(entry);
      });
  bool found = false;
  std::int64_t newest = 0;
  std::string newest_name, newest_capitals;
  for (const std::string& entry : selected) {
    const FileCheck looked = check.check_magic_entry(directory, entry);
    if (looked.Verdict != Sendable::kYes) continue;
    name.assign(entry);
    // Replaces the current choice only on a newer time, or on an equal one whose capital name
    // sorts at or after it; Z41 and Z42 at one time leave Z42.
    if (found && (looked.ModificationTime < newest ||
                  (looked.ModificationTime == newest && name.text() < newest_capitals)))
      continue;
    found = true;
    newest = looked.ModificationTime;
    newest_name = entry;
    newest_capitals = name.text();
  }
  if (!found) return false;
  check.chosen_by_pattern(directory, newest_name);
  *path = directory + newest_name;
  return true;
}
