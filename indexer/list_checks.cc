/*
 * Checks what the operator wrote and reports through Console: directories of list lines, alias
 * targets, description file sizes and Password rules that protect nothing. Each path check returns
 * an empty string when all is well, otherwise a message starting with the printable path, for the
 * caller to pass to Console::warning. PasswordUse is fed names with add_file and add_magic during
 * the run and asked for problems() only after that; it keeps its PasswordScope by reference, so
 * the scope must outlive it.
 */
#include "list_checks.h"

#include <cstdio>

#include "directory.h"
#include "file_status.h"
#include "files_bbs.h"
#include "name_match.h"
#include "platform.h"
#include "text.h"

const char kMaxDescriptionFileText[] = "16 MB";

// Only progress text obeys quiet; warning and problem always print and add to findings_.
void Console::info(const std::string& text) const {
  if (!quiet_) std::fputs(text.c_str(), stdout);
}

void Console::warning(const std::string& file, int line, const std::string& text) {
  // Folds the line number into the file part, which gives "Warning: areas.lst:3: ...".
  warning(format("%s:%d", file.c_str(), line), text);
}

void Console::warning(const std::string& file, const std::string& text) {
  ++findings_;
  std::printf("Warning: %s: %s\n", printable(file).c_str(), text.c_str());
}

void Console::problem(const std::string& text) {
  ++findings_;
  std::fputs(text.c_str(), stdout);
}

bool is_files_bbs(std::string_view name) { return to_capitals(name) == "FILES.BBS"; }
bool is_dir_bbs(std::string_view name) { return to_capitals(name) == "DIR.BBS"; }

namespace {

// Windows takes "/" as well as its own "\\".
std::size_t start_of_last_component(const std::string& path) {
  const char* separators = platform::kPathSeparator == '/' ? "/" : "/\\";
  const std::size_t separator = path.find_last_of(separators);
  return separator == std::string::npos ? 0 : separator + 1;
}

bool pattern_selects_a_file(const std::string& directory, std::string_view pattern) {
  // Stops at the first entry whose capitalized name matches the capitalized pattern.
  const CapitalName capital_pattern(pattern);
  platform::DirectorySearch search(directory.empty() ? "." : directory);
  platform::DirectoryEntry entry;
  while (search.next(&entry))
    if (match_split(CapitalName(entry.Name), capital_pattern)) return true;
  return false;
}

const char kRelative[] =
    "is a relative path: the request processor looks for it relative to its own working "
    "directory";

}  // namespace

std::string directory_problem(const std::string& path) {
  const std::string shown = printable(path);
  if (!platform::is_absolute_path(path)) return shown + " " + kRelative;
  // Without its closing separator: "file/" names nothing at all.
  std::string bare = path;
  while (bare.size() > 1 && bare.back() == platform::kPathSeparator) bare.pop_back();
  // Trailing separators were stripped down to at least one character, so "/srv/pub//" is checked
  // as "/srv/pub" and "/" stays "/".
  switch (platform::file_status(bare).Kind) {
    case platform::FileKind::kDirectory:
      return std::string();
    case platform::FileKind::kMissing:
      return shown + " does not exist";
    default:
      return shown + " is no directory";
  }
}

std::string magic_target_problem(const std::string& target) {
  const std::string shown = printable(target);
  if (!platform::is_absolute_path(target)) return shown + " " + kRelative;
  const std::size_t start = start_of_last_component(target);
  const std::string_view name = std::string_view(target).substr(start);
  // A "*" or "?" in the last component makes it a pattern, which passes only if an entry of its
  // directory matches it at this moment.
  if (name.find_first_of("*?") != std::string_view::npos) {
    if (pattern_selects_a_file(target.substr(0, start), name)) return std::string();
    return shown + " selects no file now";
  }
  switch (platform::file_status(target).Kind) {
    case platform::FileKind::kRegular:
      return std::string();
    case platform::FileKind::kMissing:
      return shown + " does not exist";
    default:
      return shown + " is no file";
  }
}

std::string description_file_problem(std::uint64_t size) {
  // A size equal to the cap still passes.
  if (size <= kMaxDescriptionFileBytes) return std::string();
  return format("larger than %s: only its first %s are read", kMaxDescriptionFileText,
                kMaxDescriptionFileText);
}

// Only the targets of File and Magic rules are kept, so the add_ calls can drop every other name
// the run sees.
PasswordUse::PasswordUse(const PasswordScope& scope) : scope_(scope) {
  for (const PasswordRule& rule : scope_.rules()) {
    if (rule.What == PasswordRule::kFile) wanted_files_.insert(rule.Target);
    if (rule.What == PasswordRule::kMagic) wanted_magics_.insert(rule.Target);
  }
}

void PasswordUse::add_file(std::string_view name) {
  if (wanted_files_.empty()) return;
  const std::string capitals = to_capitals(name);
  if (wanted_files_.count(capitals) != 0) files_.insert(capitals);
}

void PasswordUse::add_magic(std::string_view name) {
  const std::string capitals = to_capitals(name);
  if (wanted_magics_.count(capitals) != 0) magics_.insert(capitals);
}

std::map<int, std::string> PasswordUse::problems() const {
  IndexedNames names;
  // The callbacks read what add_file and add_magic recorded; the transparent comparator lets them
  // look up a string_view without building a string.
  names.HasFile = [this](std::string_view name) { return files_.count(name) != 0; };
  names.HasMagic = [this](std::string_view name) { return magics_.count(name) != 0; };
  std::map<int, std::string> found;
  for (const PasswordRule* rule : password_rules_that_protect_nothing(scope_, {}, names)) {
    // An Area rule that names no directory is judged apart, and is no warning.
    if (rule->What == PasswordRule::kArea) continue;
    found[rule->Line] = "this Password protects nothing: " + protects_nothing_text(*rule);
  }
  return found;
}
