#include "newest_file.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>
#endif

#include "file_util.h"
#include "scratch_dir.h"

namespace {

#ifndef _WIN32  // links, FIFOs and file times set through utimes(): POSIX
void put(const std::string& path, long modified) {
  write_file(path, "x");
  const timeval times[2] = {{modified, 0}, {modified, 0}};
  utimes(path.c_str(), times);
}

#endif  // _WIN32

TEST(NewestFileTest, PatternOnlyInTheLastComponent) {
  EXPECT_TRUE(names_newest_file("/srv/nodelist/NODELIST.Z??"));
  EXPECT_TRUE(names_newest_file("NODELIST.*"));
  EXPECT_FALSE(names_newest_file("/srv/n?de/NODELIST.Z42"));
  EXPECT_FALSE(names_newest_file("/srv/fido/allfiles.lst"));
  EXPECT_FALSE(names_newest_file(""));
}

#ifndef _WIN32
TEST(NewestFileTest, TheNewestRegularFileThePatternSelects) {
  ScratchDir dir;
  // Rules under which every link goes: what the pattern selects is tested
  // here, the link rules below.
  AreaRules rules;
  rules.LinksOutOfAreas = true;
  rules.SecuredSession = true;
  SendableCheck check(rules);
  const std::string n = dir.file("nodelist") + "/";
  mkdir(n.c_str(), 0755);
  put(n + "NODELIST.Z35", 1700000000);
  put(n + "nodelist.z42", 1700600000);   // letter case does not matter
  put(n + "NODELIST.Z4", 1800000000);    // two "?" want two characters
  put(n + "NODELIST.ZIP2", 1800000000);
  put(n + ".NODELIST.Z99", 1800000000);  // hidden
  put(dir.file("elsewhere.z77"), 1800000000);
  symlink(dir.file("elsewhere.z77").c_str(), (n + "NODELIST.Z77").c_str());  // a link counts
  mkdir((n + "NODELIST.Z88").c_str(), 0755);
  mkfifo((n + "NODELIST.Z89").c_str(), 0644);
  std::string path;
  ASSERT_TRUE(find_newest_file(n + "NODELIST.Z??", check, &path));
  EXPECT_EQ(n + "NODELIST.Z77", path);
  unlink((n + "NODELIST.Z77").c_str());
  ASSERT_TRUE(find_newest_file(n + "NODELIST.Z??", check, &path));
  EXPECT_EQ(n + "nodelist.z42", path);
  put(n + "NODELIST.Z41", 1700600000);  // as new as Z42: the name that sorts last wins
  ASSERT_TRUE(find_newest_file(n + "NODELIST.Z??", check, &path));
  EXPECT_EQ(n + "nodelist.z42", path);
  put(n + "NODELIST.Z43", 1700600000);
  ASSERT_TRUE(find_newest_file(n + "NODELIST.Z??", check, &path));
  EXPECT_EQ(n + "NODELIST.Z43", path);
  EXPECT_FALSE(find_newest_file(n + "NODEDIFF.A??", check, &path));
  EXPECT_FALSE(find_newest_file(dir.file("missing/NODELIST.Z??"), check, &path));
}

// A link planted in the magic's directory obeys the rules of every other
// link: one into a secured-only area goes to secured sessions only, one out
// of the areas only where the operator allows it.  The choice passes over
// what the caller may not have, so a planted link hides no nodelist either.
TEST(NewestFileTest, LinksInTheDirectoryObeyTheLinkRules) {
  ScratchDir dir;
  for (const char* d : {"nodelist", "pub", "sysop", "outside"}) mkdir(dir.file(d).c_str(), 0755);
  const std::string n = dir.file("nodelist") + "/";
  put(n + "NODELIST.Z10", 1700000000);
  put(dir.file("pub/OPEN.Z70"), 1760000000);
  put(dir.file("sysop/SECRET.ZIP"), 1800000000);
  put(dir.file("outside/FENWA.SET"), 1850000000);
  symlink(dir.file("pub/OPEN.Z70").c_str(), (n + "NODELIST.Z70").c_str());
  symlink(dir.file("sysop/SECRET.ZIP").c_str(), (n + "NODELIST.Z90").c_str());
  symlink(dir.file("outside/FENWA.SET").c_str(), (n + "NODELIST.Z95").c_str());
  write_file(dir.file("DIRS.KLT"), dir.file("pub/") + "\r\n" + dir.file("sysop/") + "\r\n");
  DirectoryIndex dirs;
  ASSERT_TRUE(dirs.load(dir.file("DIRS.KLT")));
  const struct {
    bool secured, stamp, links_out;
    const char* newest;
  } cases[] = {
      {false, true, false, "NODELIST.Z70"},  // into an open area: for everyone
      {true, true, false, "NODELIST.Z90"},
      {false, true, true, "NODELIST.Z95"},
      {true, true, true, "NODELIST.Z95"},
      // Without a stamp nothing tells where the areas lie: every link out
      // of the directory counts as leading outside, and maybe secured-only.
      {false, false, true, "NODELIST.Z10"},
      {true, false, false, "NODELIST.Z10"},
      {true, false, true, "NODELIST.Z95"},
  };
  for (const auto& c : cases) {
    AreaRules rules;
    rules.Directories = &dirs;
    rules.HasStamp = c.stamp;
    rules.LastOpenDirectory = 1;
    rules.LinksOutOfAreas = c.links_out;
    rules.SecuredSession = c.secured;
    SendableCheck check(rules);
    std::string path;
    ASSERT_TRUE(find_newest_file(n + "NODELIST.Z??", check, &path));
    EXPECT_EQ(n + c.newest, path) << "secured " << c.secured << ", stamp " << c.stamp
                                  << ", links out " << c.links_out;
  }

  // The look before sending keeps to the rules of the choice: a link put
  // in the place of the chosen file since is judged as a link.
  AreaRules rules;
  rules.Directories = &dirs;
  rules.HasStamp = true;
  rules.LastOpenDirectory = 1;
  SendableCheck check(rules);
  std::string path;
  ASSERT_TRUE(find_newest_file(n + "NODELIST.Z??", check, &path));
  ASSERT_EQ(n + "NODELIST.Z70", path);
  EXPECT_EQ(Sendable::kYes, check.check_magic(path).Verdict);
  unlink(path.c_str());
  symlink(dir.file("sysop/SECRET.ZIP").c_str(), path.c_str());
  EXPECT_EQ(Sendable::kSecuredArea, check.check_magic(path).Verdict);
  // A magic target the operator named is offered wherever it leads.
  EXPECT_EQ(Sendable::kYes, check.check_magic(n + "NODELIST.Z90").Verdict);
}
#endif  // _WIN32

}  // namespace
