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
#include <unordered_map>
#include <vector>

#include "index_files.h"
#include "password_scope.h"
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
  explicit PasswordRules(const std::vector<PasswordRule>& rules) : scope_(rules) {}

  bool empty() const { return scope_.rules().empty(); }
  // Whether any rule has |word| as its password.
  bool is_known(std::string_view word) const;

  // A file: |name| in capitals, |directory| as the directory index holds
  // it.  Its area counts by its resolved path, too (password_scope.h).
  Access file_access(std::string_view name, const std::string& directory,
                     const CallerPassword& password);
  Access magic_access(std::string_view name, const CallerPassword& password) const;
  // A file reached through a link that leads to |leads_to| (resolved): the
  // name it really has and the directory it really lies in may ask a
  // password, too.  |by_area| tells which of them did.
  Access linked_access(const std::string& leads_to, const CallerPassword& password,
                       bool* by_area = nullptr) const;

  // The first Area rule that protects no directory of |directories|, which
  // would leave what it was meant to protect open; nullptr when none.
  const PasswordRule* unlisted_area(const DirectoryIndex& directories) const;

 private:
  // |matches| picks the rules that protect the entry.
  template <typename Matches>
  Access access(const Matches& matches, const CallerPassword& password) const;
  const std::string& real_area(const std::string& directory);

  PasswordScope scope_;
  std::unordered_map<std::string, std::string> real_areas_;  // by directory as the index holds it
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
