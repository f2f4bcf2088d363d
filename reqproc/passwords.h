// Passwords of FENWA.SET: a file (by its name in the index), an area (a
// directory of the lists) or a magic name can be protected, and then goes
// only to a request line that carries one of its passwords as "!password".
// Passwords compare without regard to the case of the letters a to z.
//
// A caller may guess: a password that opens nothing in the settings is a
// wrong one, and from the third wrong password of a request on, the rest
// of its lines open no protected entry, even with the right password.
#ifndef FENWA_REQPROC_PASSWORDS_H_
#define FENWA_REQPROC_PASSWORDS_H_

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "settings.h"

// Wrong passwords a request may send before its protected entries close.
constexpr int kMaxWrongPasswords = 3;

// The password a request line carries, as the guard left it.
struct CallerPassword {
  bool Given = false;
  std::string Word;
  bool Barred = false;  // sent after too many wrong ones: opens nothing
};

enum class Access {
  kUnprotected,
  kGranted,
  kMissing,  // protected, and the line carries no password
  kWrong,    // protected, and the line's password is not one of its own
  kBarred,   // protected, and the request sent too many wrong passwords before
};

class PasswordRules {
 public:
  explicit PasswordRules(const std::vector<PasswordRule>& rules) : rules_(rules) {}

  bool empty() const { return rules_.empty(); }
  // Whether any rule has |word| as its password.
  bool is_known(std::string_view word) const;

  // A file: |name| in capitals, |directory| as the directory index holds it.
  Access file_access(std::string_view name, const std::string& directory,
                     const CallerPassword& password) const;
  Access magic_access(std::string_view name, const CallerPassword& password) const;
  // A file reached through a link whose target lies in |resolved_directory|:
  // the areas are compared by their resolved paths.
  Access linked_access(const std::string& resolved_directory, const CallerPassword& password);

 private:
  // |matches| picks the rules that protect the entry.
  template <typename Matches>
  Access access(const Matches& matches, const CallerPassword& password) const;

  std::vector<PasswordRule> rules_;
  bool areas_resolved_ = false;
  std::vector<std::string> resolved_areas_;  // by rule; empty for other kinds
};

// Counts the wrong passwords of one request, line by line in request order.
class PasswordGuard {
 public:
  explicit PasswordGuard(const PasswordRules& rules) : rules_(rules) {}
  // The password of the next request line.
  CallerPassword take(bool given, const std::string& word);
  // Whether the last take() was the wrong password that closed the rest.
  bool just_closed() const { return just_closed_; }

 private:
  const PasswordRules& rules_;
  int wrong_ = 0;
  bool just_closed_ = false;
};

#endif  // FENWA_REQPROC_PASSWORDS_H_
