#include "passwords.h"

#include "directory.h"

bool PasswordRules::is_known(std::string_view word) const {
  for (const PasswordRule& rule : rules_)
    if (same_password(rule.Password, word)) return true;
  return false;
}

template <typename Matches>
Access PasswordRules::access(const Matches& matches, const CallerPassword& password) const {
  bool protected_entry = false;
  for (std::size_t i = 0; i < rules_.size(); ++i) {
    if (!matches(i)) continue;
    protected_entry = true;
    if (password.Given && !password.Barred && same_password(rules_[i].Password, password.Word))
      return Access::kGranted;
  }
  if (!protected_entry) return Access::kUnprotected;
  if (password.Barred) return Access::kBarred;
  return password.Given ? Access::kWrong : Access::kMissing;
}

Access PasswordRules::file_access(std::string_view name, const std::string& directory,
                                  const CallerPassword& password) const {
  return access(
      [&](std::size_t i) { return rule_covers_file(rules_[i], name, directory); },
      password);
}

Access PasswordRules::magic_access(std::string_view name, const CallerPassword& password) const {
  return access(
      [&](std::size_t i) {
        return rules_[i].What == PasswordRule::kMagic && rules_[i].Target == name;
      },
      password);
}

Access PasswordRules::linked_access(const std::string& resolved_directory,
                                    const CallerPassword& password) {
  if (!areas_resolved_) {
    areas_resolved_ = true;
    resolved_areas_.resize(rules_.size());
    for (std::size_t i = 0; i < rules_.size(); ++i)
      if (rules_[i].What == PasswordRule::kArea &&
          !platform::resolve_path(rules_[i].Target, &resolved_areas_[i]))
        resolved_areas_[i].clear();
  }
  return access(
      [&](std::size_t i) {
        return !resolved_areas_[i].empty() && resolved_areas_[i] == resolved_directory;
      },
      password);
}

CallerPassword PasswordGuard::take(bool given, const std::string& word) {
  CallerPassword password;
  password.Given = given;
  password.Word = word;
  password.Barred = wrong_ >= kMaxWrongPasswords;
  just_closed_ = false;
  if (given && !password.Barred && !rules_.empty() && !rules_.is_known(word)) {
    ++wrong_;
    just_closed_ = wrong_ == kMaxWrongPasswords;
  }
  return password;
}
