/*
 * Checks AreaPlaces against one set of listed directories. It covers secured reaching below itself
 * and outranking open, open matching only exactly, and files judged by the directory that holds
 * them.
 */
#include "area_place.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform.h"

namespace {

// |path| with the system's separator.
std::string native(std::string path) {
  // Every case is written with '/' and turned into the platform's separator here, so the same
  // table runs on each platform.
  std::replace(path.begin(), path.end(), '/', platform::kPathSeparator);
  return path;
}

TEST(AreaPlacesTest, SecuredWinsAndReachesBelow) {
  AreaPlaces areas;
  areas.add(native("/srv/files"), false);
  areas.add(native("/srv/files/private"), true);
  areas.add(native("/srv/nodelist"), false);
  areas.add(native("/srv/nodelist"), true);  // the same directory in both lists
  areas.add(native("/srv/sysop"), true);
  areas.add(native("/srv/sysop/pub"), false);  // an open directory inside a secured one
  areas.add(native("/other"), false);
  struct Case {
    const char* directory;
    AreaPlace place;
  } cases[] = {
      {"/srv/files", AreaPlace::kOpen},
      {"/other", AreaPlace::kOpen},
      {"/srv/files/private", AreaPlace::kSecured},
      {"/srv/files/private/deep/er", AreaPlace::kSecured},
      {"/srv/files/private2", AreaPlace::kOutside},  // a name that only begins alike
      {"/srv/files/sub", AreaPlace::kOutside},       // below an open one: not offered
      {"/srv/nodelist", AreaPlace::kSecured},
      {"/srv/sysop", AreaPlace::kSecured},
      {"/srv/sysop/x", AreaPlace::kSecured},
      {"/srv/sysop/pub", AreaPlace::kSecured},      // listed open, but below a secured one
      {"/srv/sysop/pub/sub", AreaPlace::kSecured},
      {"/srv", AreaPlace::kOutside},
      {"/", AreaPlace::kOutside},
      {"/etc", AreaPlace::kOutside},
  };
  // The directory goes into the failure message to tell which case broke.
  for (const Case& c : cases)
    EXPECT_EQ(c.place, areas.place_of_directory(native(c.directory))) << c.directory;

  // Each file is judged by its directory, so each expectation follows from the directory table
  // above.
  const struct {
    const char* file;
    AreaPlace place;
  } files[] = {
      {"/srv/files/README.TXT", AreaPlace::kOpen},
      {"/other/OTHER.TXT", AreaPlace::kOpen},
      {"/srv/sysop/POINTS.ZIP", AreaPlace::kSecured},
      {"/srv/sysop/pub/NESTED.TXT", AreaPlace::kSecured},
      {"/etc/binkd.cfg", AreaPlace::kOutside},
      {"/FILE", AreaPlace::kOutside},
  };
  // "/FILE" sits directly in the root, which neither list names, so it is outside.
  for (const auto& f : files) EXPECT_EQ(f.place, areas.place_of_file(native(f.file))) << f.file;
}

TEST(AreaPlacesTest, TheRootAsASecuredDirectoryHoldsEverything) {
  AreaPlaces areas;
  areas.add(native("/srv/files"), false);
  areas.add(native("/"), true);
  // The file's own directory is on the open list, but walking up from it reaches the secured root,
  // and secured is checked first.
  EXPECT_EQ(AreaPlace::kSecured, areas.place_of_file(native("/srv/files/README.TXT")));
  EXPECT_EQ(AreaPlace::kSecured, areas.place_of_file(native("/FILE")));
}

}  // namespace
