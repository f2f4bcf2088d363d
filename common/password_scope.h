// Which files a Password rule of FENWA.SET protects: the one rule the
// request processor answers by and the index builder leaves protected
// files out of the public lists by.
//
// A file is judged by what it really is, as the places of the areas are
// (area_place.h), so that a second name opens nothing:
//   - a File rule protects every file of its name in the index and every
//     link that leads to a file of its name;
//   - an Area rule protects the files of its directory and of every
//     directory below it, compared by resolved paths: an area listed
//     through a link to a protected one, and a link that leads into one,
//     are protected as well.  Where the directory cannot be resolved, the
//     directory as the lists write it still counts.
#ifndef FENWA_COMMON_PASSWORD_SCOPE_H_
#define FENWA_COMMON_PASSWORD_SCOPE_H_

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "settings.h"

// A file as the index offers it, and what it really is.
struct ProtectedFileQuery {
  std::string_view CapitalName;  // its name in the index, in capitals
  std::string_view Directory;    // its area as the lists write it, closing separator included
  std::string_view RealArea;     // the area's resolved path; empty when not known
  std::string_view RealPath;     // when the file is a link: the resolved path it leads to
};

// An area of the lists: as written there, closing separator included, and
// its resolved path (empty when it cannot be resolved).
struct ListedArea {
  std::string Written;
  std::string Real;
};

class PasswordScope {
 public:
  // Resolves the directory of every Area rule once.
  explicit PasswordScope(const std::vector<PasswordRule>& rules);

  const std::vector<PasswordRule>& rules() const { return rules_; }
  // Whether some Area rule needs the file's resolved area to judge it.
  bool has_areas() const { return has_areas_; }

  // Whether rule |index| protects |file|.
  bool covers(std::size_t index, const ProtectedFileQuery& file) const;
  // Whether any File or Area rule protects |file|.
  bool protects(const ProtectedFileQuery& file) const;

  // The Area rules that protect no area of |areas|: their directory is
  // none of the areas, nor above one, by resolved path or as written.
  std::vector<const PasswordRule*> unlisted_areas(const std::vector<ListedArea>& areas) const;

 private:
  bool area_covers(std::size_t index, std::string_view written, std::string_view real) const;

  std::vector<PasswordRule> rules_;
  std::vector<std::string> real_areas_;  // by rule; empty for other kinds and unresolved ones
  bool has_areas_ = false;
};

// The first Area rule that names none of the directories of the index,
// |directories| as the lists write them, closing separator included (see
// unlisted_areas()); nullptr when every Area rule names one.  Such a rule
// makes the settings unusable, as a bad line does, for the index builder
// and the request processor alike: what it was meant to protect cannot be
// told, and would be open.  The directories are resolved only when some
// Area rule is none of them as written.
const PasswordRule* first_unlisted_area(const PasswordScope& scope,
                                        const std::vector<std::string>& directories);

// What the index holds, for password_rules_that_protect_nothing().
struct IndexedNames {
  std::function<bool(std::string_view capital_name)> HasFile;
  std::function<bool(std::string_view capital_name)> HasMagic;
};

// The rules that protect nothing, in the order of the file: an Area rule
// that names no listed area (see unlisted_areas()), a File rule that no
// file of the index bears, a Magic rule that no magic name of the index
// bears.  Each is a mistake the operator must hear of.
std::vector<const PasswordRule*> password_rules_that_protect_nothing(
    const PasswordScope& scope, const std::vector<ListedArea>& areas, const IndexedNames& names);

// The text that tells why |rule| protects nothing, for a console or a log
// line behind the settings file's name and the line number.
std::string protects_nothing_text(const PasswordRule& rule);

#endif  // FENWA_COMMON_PASSWORD_SCOPE_H_
