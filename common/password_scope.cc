/*
 * Decides which files the Password rules protect and which rules protect nothing. The constructor
 * resolves each Area rule's directory once into real_areas_, indexed like rules_, and covers()
 * judges a file by its name or area as written and by resolved paths, including where a link
 * leads. unlisted_areas() applies the same area test to the areas of the lists;
 * first_unlisted_area() builds on it to refuse settings, and the remaining functions report
 * useless rules in words.
 */
#include "password_scope.h"

#include "area_place.h"
#include "directory.h"
#include "text.h"

namespace {

// The last component of a resolved path.
std::string_view name_of_resolved(std::string_view resolved) {
  // With no separator the whole text is the name.
  const std::size_t last = resolved.rfind(platform::kPathSeparator);
  return last == std::string_view::npos ? resolved : resolved.substr(last + 1);
}

}  // namespace

PasswordScope::PasswordScope(const std::vector<PasswordRule>& rules)
    : rules_(rules), real_areas_(rules.size()) {
  for (std::size_t i = 0; i < rules_.size(); ++i) {
    if (rules_[i].What != PasswordRule::kArea) continue;
    has_areas_ = true;
    // A directory that does not resolve keeps an empty real path, so only its written form can
    // match.
    if (!platform::resolve_path(rules_[i].Target, &real_areas_[i])) real_areas_[i].clear();
  }
}

bool PasswordScope::area_covers(std::size_t index, std::string_view written,
                                std::string_view real) const {
  // An empty written area never matches, not even a rule with an empty target.
  if (!written.empty() && rules_[index].Target == written) return true;
  const std::string& area = real_areas_[index];
  // Both resolved paths must be known; lies_at_or_below lets a rule cover the directories under
  // its own as well.
  return !area.empty() && !real.empty() && lies_at_or_below(real, area);
}

bool PasswordScope::covers(std::size_t index, const ProtectedFileQuery& file) const {
  const PasswordRule& rule = rules_[index];
  switch (rule.What) {
    case PasswordRule::kFile:
      // Matched by the name in the index, then by the name, in capitals, of the file a link leads
      // to, so a link under another name is caught.
      return rule.Target == file.CapitalName ||
             (!file.RealPath.empty() &&
              rule.Target == to_capitals(name_of_resolved(file.RealPath)));
    case PasswordRule::kArea:
      // The second test takes the directory holding the link's target, with no written form, so a
      // link into a protected area is caught.
      return area_covers(index, file.Directory, file.RealArea) ||
             (!file.RealPath.empty() &&
              area_covers(index, std::string_view(), platform::directory_of_resolved(file.RealPath)));
    case PasswordRule::kMagic:
      return false;
  }
  return false;
}

bool PasswordScope::protects(const ProtectedFileQuery& file) const {
  // Stops at the first rule that covers the file.
  for (std::size_t i = 0; i < rules_.size(); ++i)
    if (covers(i, file)) return true;
  return false;
}

std::vector<const PasswordRule*> PasswordScope::unlisted_areas(
    const std::vector<ListedArea>& areas) const {
  std::vector<const PasswordRule*> unlisted;
  for (std::size_t i = 0; i < rules_.size(); ++i) {
    if (rules_[i].What != PasswordRule::kArea) continue;
    bool listed = false;
    for (const ListedArea& area : areas)
      if ((listed = area_covers(i, area.Written, area.Real))) break;
    if (!listed) unlisted.push_back(&rules_[i]);
  }
  return unlisted;
}

const PasswordRule* first_unlisted_area(const PasswordScope& scope,
                                        const std::vector<std::string>& directories) {
  // Without Area rules no rule can be unlisted, and nothing is resolved.
  if (!scope.has_areas()) return nullptr;
  std::vector<ListedArea> areas;
  areas.reserve(directories.size());
  // First pass by written form only, with Real left empty.
  for (const std::string& directory : directories) areas.push_back(ListedArea{directory, {}});
  // Most Area lines name their area as the lists do: then no directory
  // needs to be resolved.
  if (scope.unlisted_areas(areas).empty()) return nullptr;
  // Only now are directories resolved; one that fails keeps an empty real path.
  for (ListedArea& area : areas)
    if (!platform::resolve_path(area.Written, &area.Real)) area.Real.clear();
  const std::vector<const PasswordRule*> unlisted = scope.unlisted_areas(areas);
  // The first in rule order, since unlisted_areas() walks the rules in order.
  return unlisted.empty() ? nullptr : unlisted.front();
}

std::vector<const PasswordRule*> password_rules_that_protect_nothing(
    const PasswordScope& scope, const std::vector<ListedArea>& areas, const IndexedNames& names) {
  const std::vector<const PasswordRule*> unlisted = scope.unlisted_areas(areas);
  std::vector<const PasswordRule*> nothing;
  for (const PasswordRule& rule : scope.rules()) {
    bool protects_nothing = false;
    switch (rule.What) {
      case PasswordRule::kArea:
        // Compared by address: the unlisted pointers point into the same rules_ that rules()
        // returns.
        for (const PasswordRule* u : unlisted) protects_nothing = protects_nothing || u == &rule;
        break;
      case PasswordRule::kFile:
        // With no HasFile given, File rules are not judged and never reported; the same holds for
        // Magic rules below.
        protects_nothing = names.HasFile && !names.HasFile(rule.Target);
        break;
      case PasswordRule::kMagic:
        protects_nothing = names.HasMagic && !names.HasMagic(rule.Target);
        break;
    }
    if (protects_nothing) nothing.push_back(&rule);
  }
  return nothing;
}

std::string protects_nothing_text(const PasswordRule& rule) {
  switch (rule.What) {
    case PasswordRule::kArea:
      return "Area " + printable(rule.Target) + " is no directory of the lists";
    case PasswordRule::kFile:
      return "File " + printable(rule.Target) + " names no file of the index";
    case PasswordRule::kMagic:
      return "Magic " + printable(rule.Target) + " names no magic name of the index";
  }
  return std::string();
}
