/*
 * Decides whether a protected file, magic name or link target may be given by running the matching
 * rules through one shared access() loop, and counts a request's wrong passwords in PasswordGuard.
 * file_access caches each directory's resolved path, which is why it alone is non-const.
 */
#include "passwords.h"

#include "directory.h"

bool PasswordRules::is_known(std::string_view word) const {
  for (const PasswordRule& rule : scope_.rules())
    if (same_password(rule.Password, word)) return true;
  return false;
}

template <typename Matches>
Access PasswordRules::access(const Matches& matches, const CallerPassword& password) const {
  bool protected_entry = false;
  const std::vector<PasswordRule>& rules = scope_.rules();
  for (std::size_t i = 0; i < rules.size(); ++i) {
    if (!matches(i)) continue;
    protected_entry = true;
    if (password.Given && !password.Barred && same_password(rules[i].Password, password.Word))
      return Access::kGranted;
  }
  if (!protected_entry) return Access::kUnprotected;
  if (password.Barred) return Access::kBarred;
  return password.Given ? Access::kWrong : Access::kMissing;
}

const std::string& PasswordRules::real_area(const std::string& directory) {
  auto found = real_areas_.find(directory);
  if (found == real_areas_.end()) {
    found = real_areas_.emplace(directory, std::string()).first;
    // A failed resolve is cached as an empty string, so it is not tried again; the reference stays
    // valid because unordered_map keeps its elements in place on rehash.
    if (!platform::resolve_path(directory, &found->second)) found->second.clear();
  }
  return found->second;
}

Access PasswordRules::file_access(std::string_view name, const std::string& directory,
                                  const CallerPassword& password) {
  ProtectedFileQuery file;
  file.CapitalName = name;
  file.Directory = directory;
  // Resolved once a directory and run, and only where an Area rule needs it.
  if (scope_.has_areas()) file.RealArea = real_area(directory);
  return access([&](std::size_t i) { return scope_.covers(i, file); }, password);
}

Access PasswordRules::magic_access(std::string_view name, const CallerPassword& password) const {
  const std::vector<PasswordRule>& rules = scope_.rules();
  return access(
      [&](std::size_t i) {
        // Magic rules match only by exact Target text, and file_access never reaches them.
        return rules[i].What == PasswordRule::kMagic && rules[i].Target == name;
      },
      password);
}

Access PasswordRules::linked_access(const std::string& leads_to, const CallerPassword& password,
                                    bool* by_area) const {
  ProtectedFileQuery file;
  file.RealPath = leads_to;
  bool area = false;
  const Access result = access(
      [&](std::size_t i) {
        const bool covers = scope_.covers(i, file);
        // Records whether any covering rule seen was an Area rule; access() stops at a grant, so
        // rules after it are not seen.
        area = area || (covers && scope_.rules()[i].What == PasswordRule::kArea);
        return covers;
      },
      password);
  if (by_area) *by_area = area;
  return result;
}

const PasswordRule* PasswordRules::unlisted_area(const DirectoryIndex& directories) const {
  if (!scope_.has_areas()) return nullptr;
  std::vector<std::string> paths;
  std::string path;
  // Directory numbers run from 1 to size(); numbers that fail to resolve or hold kNoDirectory are
  // left out.
  for (long number = 1; static_cast<std::size_t>(number) <= directories.size(); ++number)
    if (directories.find(number, &path) && path != platform::kNoDirectory) paths.push_back(path);
  return first_unlisted_area(scope_, paths);
}

CallerPassword PasswordGuard::take(bool given, const std::string& word) {
  CallerPassword password;
  password.Given = given;
  password.Word = word;
  // Judged on the count before this line, so the third wrong password itself is not barred; the
  // lines after it are.
  password.Barred = wrong_ >= kMaxWrongPasswords;
  just_closed_ = false;
  // A password that any rule knows is not counted even where it opens nothing, and with no rules
  // nothing is counted at all.
  if (given && !password.Barred && !rules_.empty() && !rules_.is_known(word)) {
    ++wrong_;
    just_closed_ = wrong_ == kMaxWrongPasswords;
  }
  return password;
}
