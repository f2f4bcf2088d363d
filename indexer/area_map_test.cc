#include "area_map.h"

#include <gtest/gtest.h>

namespace {

TEST(AreaMapTest, SecuredWinsAndReachesBelow) {
  AreaMap areas;
  areas.add("/srv/files", false);
  areas.add("/srv/files/private", true);
  areas.add("/srv/nodelist", false);
  areas.add("/srv/nodelist", true);  // the same directory in both lists
  areas.add("/srv/sysop", true);
  struct Case {
    const char* directory;
    AreaPlace place;
  } cases[] = {
      {"/srv/files", AreaPlace::kOpen},
      {"/srv/files/private", AreaPlace::kSecured},
      {"/srv/files/private/deep/er", AreaPlace::kSecured},
      {"/srv/files/private2", AreaPlace::kOutside},  // a name that only begins alike
      {"/srv/files/sub", AreaPlace::kOutside},       // below an open one: not offered
      {"/srv/nodelist", AreaPlace::kSecured},
      {"/srv/sysop", AreaPlace::kSecured},
      {"/srv/sysop/x", AreaPlace::kSecured},
      {"/srv", AreaPlace::kOutside},
      {"/", AreaPlace::kOutside},
      {"/etc", AreaPlace::kOutside},
  };
  for (const Case& c : cases) EXPECT_EQ(c.place, areas.place_of_directory(c.directory)) << c.directory;
  EXPECT_EQ(AreaPlace::kOpen, areas.place_of_file("/srv/files/README.TXT"));
  EXPECT_EQ(AreaPlace::kSecured, areas.place_of_file("/srv/sysop/POINTS.ZIP"));
  EXPECT_EQ(AreaPlace::kOutside, areas.place_of_file("/etc/binkd.cfg"));
  EXPECT_EQ(AreaPlace::kOutside, areas.place_of_file("/FILE"));
}

TEST(AreaMapTest, TheRootAsASecuredDirectoryHoldsEverything) {
  AreaMap areas;
  areas.add("/srv/files", false);
  areas.add("/", true);
  EXPECT_EQ(AreaPlace::kSecured, areas.place_of_file("/srv/files/README.TXT"));
  EXPECT_EQ(AreaPlace::kSecured, areas.place_of_file("/FILE"));
}

}  // namespace
