/*
 * Tests AreaMap with paths turned into the system's separator: open and secured lists that
 * overlap, nest, or include the root, checked for directories and for files.
 */
#include "area_map.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform.h"

namespace {

// |path| with the system's separator.
std::string native(std::string path) {
  // Every '/' is replaced, so one set of cases serves either separator.
  std::replace(path.begin(), path.end(), '/', platform::kPathSeparator);
  return path;
}

TEST(AreaMapTest, SecuredWinsAndReachesBelow) {
  AreaMap areas;
  areas.add(native("/srv/files"), false);
  areas.add(native("/srv/files/private"), true);
  areas.add(native("/srv/nodelist"), false);
  // The same directory in both lists must come out secured.
  areas.add(native("/srv/nodelist"), true);  // the same directory in both lists
  areas.add(native("/srv/sysop"), true);
  struct Case {
    std::string directory;
    AreaPlace place;
  } cases[] = {
      {native("/srv/files"), AreaPlace::kOpen},
      {native("/srv/files/private"), AreaPlace::kSecured},
      {native("/srv/files/private/deep/er"), AreaPlace::kSecured},
      {native("/srv/files/private2"), AreaPlace::kOutside},  // a name that only begins alike
      {native("/srv/files/sub"), AreaPlace::kOutside},       // below an open one: not offered
      {native("/srv/nodelist"), AreaPlace::kSecured},
      {native("/srv/sysop"), AreaPlace::kSecured},
      {native("/srv/sysop/x"), AreaPlace::kSecured},
      {native("/srv"), AreaPlace::kOutside},
      {native("/"), AreaPlace::kOutside},
      {native("/etc"), AreaPlace::kOutside},
  };
  // The directory is streamed into each failure message to show which case broke.
  for (const Case& c : cases) EXPECT_EQ(c.place, areas.place_of_directory(c.directory)) << c.directory;
  EXPECT_EQ(AreaPlace::kOpen, areas.place_of_file(native("/srv/files/README.TXT")));
  EXPECT_EQ(AreaPlace::kSecured, areas.place_of_file(native("/srv/sysop/POINTS.ZIP")));
  EXPECT_EQ(AreaPlace::kOutside, areas.place_of_file(native("/etc/binkd.cfg")));
  // A file directly in the root, which neither list holds here.
  EXPECT_EQ(AreaPlace::kOutside, areas.place_of_file(native("/FILE")));
}

TEST(AreaMapTest, TheRootAsASecuredDirectoryHoldsEverything) {
  AreaMap areas;
  areas.add(native("/srv/files"), false);
  // The root as a secured directory makes even files inside the open /srv/files count as secured.
  areas.add(native("/"), true);
  EXPECT_EQ(AreaPlace::kSecured, areas.place_of_file(native("/srv/files/README.TXT")));
  EXPECT_EQ(AreaPlace::kSecured, areas.place_of_file(native("/FILE")));
}

}  // namespace
