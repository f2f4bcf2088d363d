/*
 * Sorts resolved directories and files into open, secured or outside. Secured is tested first,
 * walking up through the parents, so a secured ancestor outranks an exact open entry. Open needs
 * an exact match, and a file goes by the directory that holds it.
 */
#include "area_place.h"

#include "directory.h"

bool lies_at_or_below(std::string_view real_directory, std::string_view real_area) {
  if (real_area.empty() || real_directory.compare(0, real_area.size(), real_area) != 0)
    return false;
  // The match must end at a separator, so "/srv/files/private2" fails against "/srv/files/private"
  // because '2' follows it.
  return real_directory.size() == real_area.size() ||
         real_area.back() == platform::kPathSeparator ||
         real_directory[real_area.size()] == platform::kPathSeparator;
}

void AreaPlaces::add(const std::string& real_directory, bool secured) {
  (secured ? secured_ : open_).insert(real_directory);
}

bool AreaPlaces::lies_in_secured(std::string_view directory) const {
  if (secured_.empty()) return false;
  for (;;) {
    if (secured_.count(directory) != 0) return true;
    const std::string_view parent = platform::directory_of_resolved(directory);
    // Stops at the root, where the parent is empty or the directory itself.
    if (parent.empty() || parent == directory) return false;
    directory = parent;
  }
}

AreaPlace AreaPlaces::place_of_directory(std::string_view real_directory) const {
  if (lies_in_secured(real_directory)) return AreaPlace::kSecured;
  if (open_.count(real_directory) != 0) return AreaPlace::kOpen;
  return AreaPlace::kOutside;
}

AreaPlace AreaPlaces::place_of_file(std::string_view real_path) const {
  return place_of_directory(platform::directory_of_resolved(real_path));
}
