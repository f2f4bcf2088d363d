/*
 * Checks which files SendableCheck lets go out, on a scratch tree of areas listed in a DIRS.KLT
 * index. The fixture builds the tree and loads the index before each test. check() looks an area
 * up by its number and asks for the verdict, and rules() chooses the AreaRules that apply. One
 * table test runs every entry under six rule sets. Two further tests look at the modification time
 * and resolved target a check reports, and at magic names, which skip the area rules.
 */
#include "sendable.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>
#endif

#include "directory.h"
#include "file_status.h"
#include "file_util.h"
#include "scratch_dir.h"

namespace {

#ifndef _WIN32  // links, FIFOs and file times set through utimes(): POSIX

// An open area with every kind of entry, a second open area reached through
// a link, a secured-only area with a subdirectory, an open area that a
// local user swapped for a link into the secured one, and a directory that
// no list names.
class SendableCheckTest : public ::testing::Test {
 protected:
  // The order matters: targets exist before the links to them, and the index is written last,
  // naming areas 1 to 4 in the order it lists them.
  void SetUp() override {
    for (const char* d : {"pub", "pub2", "sysop", "sysop/sub", "outside"})
      mkdir(dir_.file(d).c_str(), 0755);
    for (const char* f : {"pub/regular", "pub2/file", "sysop/secret", "sysop/sub/deep",
                          "outside/FENWA.CNF"})
      write_file(dir_.file(f), "x");
    // utimes takes the access time first and the modification time second, so pub2/file is
    // modified at 1650000000, the time later reported through the to-pub2 link.
    const timeval times[2] = {{1600000000, 0}, {1650000000, 0}};
    utimes(dir_.file("pub2/file").c_str(), times);
    // A different time for pub/regular, so the timestamp test can tell a link's target from the
    // area's own file.
    const timeval later[2] = {{1700000000, 0}, {1700000000, 0}};
    utimes(dir_.file("pub/regular").c_str(), later);
    symlink(dir_.file("pub2").c_str(), dir_.file("alias-of-pub2").c_str());
    symlink(dir_.file("sysop").c_str(), dir_.file("swapped").c_str());
    mkfifo(dir_.file("pub/fifo").c_str(), 0644);
    mkdir(dir_.file("pub/dir").c_str(), 0755);
    struct {
      const char* link;
      const char* target;
    } links[] = {{"pub/own", "regular"},
                 {"pub/to-pub2", "../pub2/file"},
                 {"pub/to-secured", "../sysop/secret"},
                 {"pub/to-below-secured", "../sysop/sub/deep"},
                 {"pub/to-outside", "../outside/FENWA.CNF"},
                 {"pub/to-fifo", "fifo"},
                 {"pub/to-dir", "dir"},
                 {"pub/dangling", "nowhere"},
                 {"sysop/to-pub", "../pub/regular"}};
    // Relative targets resolve from the link's own directory, so "../" leads out of pub.
    for (const auto& l : links) symlink(l.target, dir_.file(l.link).c_str());
    // Each area is an absolute path with a trailing slash, each line ending in CR LF.
    write_file(dir_.file("DIRS.KLT"), dir_.file("pub/") + "\r\n" + dir_.file("alias-of-pub2/") +
                                          "\r\n" + dir_.file("swapped/") + "\r\n" +
                                          dir_.file("sysop/") + "\r\n");
    ASSERT_TRUE(dirs_.load(dir_.file("DIRS.KLT")));
  }

  // A fresh SendableCheck is built for each call, so each rule set is checked on its own.
  Sendable check(const AreaRules& rules, long number, const std::string& name) {
    std::string directory;
    dirs_.find(number, &directory);
    return SendableCheck(rules).check_file(number, directory, name).Verdict;
  }

  AreaRules rules(bool stamp, bool links_out, bool secured) {
    AreaRules r;
    r.Directories = &dirs_;
    r.HasStamp = stamp;
    r.LastOpenDirectory = 3;  // pub, alias-of-pub2, swapped; sysop is secured-only
    r.LinksOutOfAreas = links_out;
    r.SecuredSession = secured;
    return r;
  }

  ScratchDir dir_;
  DirectoryIndex dirs_;
};

TEST_F(SendableCheckTest, WhatGoesToWhichSession) {
  const Sendable Y = Sendable::kYes, G = Sendable::kGone, N = Sendable::kNotRegular,
                 S = Sendable::kSecuredArea, O = Sendable::kOutsideAreas,
                 U = Sendable::kUnknownArea;
  struct Case {
    long number;
    const char* name;
    // With a stamp: ordinary session, the same with links out of the areas,
    // secured session.  Without: ordinary, ordinary with links out, secured
    // with links out.
    Sendable ordinary, links_out, secured, legacy, legacy_links_out, legacy_secured;
  } cases[] = {
      {1, "regular", Y, Y, Y, Y, Y, Y},
      {1, "missing", G, G, G, G, G, G},
      {1, "fifo", N, N, N, N, N, N},
      {1, "dir", N, N, N, N, N, N},
      {1, "own", Y, Y, Y, Y, Y, Y},
      {1, "to-pub2", Y, Y, Y, O, U, Y},  // another open area, listed through a link
      {1, "to-secured", S, S, Y, O, U, Y},
      {1, "to-below-secured", S, S, Y, O, U, Y},
      {1, "to-outside", O, Y, O, O, U, Y},
      {1, "to-fifo", N, N, N, N, N, N},
      {1, "to-dir", N, N, N, N, N, N},
      {1, "dangling", G, G, G, G, G, G},
      {3, "secret", S, S, Y, Y, Y, Y},  // an open area that now leads into a secured one
      {4, "to-pub", Y, Y, Y, O, U, Y},
  };
  // Column order matters: legacy_secured pairs a secured session with links out, so the last
  // column uses rules(false, true, true).
  for (const Case& c : cases) {
    EXPECT_EQ(c.ordinary, check(rules(true, false, false), c.number, c.name)) << c.name;
    EXPECT_EQ(c.links_out, check(rules(true, true, false), c.number, c.name)) << c.name;
    EXPECT_EQ(c.secured, check(rules(true, false, true), c.number, c.name)) << c.name;
    EXPECT_EQ(c.legacy, check(rules(false, false, false), c.number, c.name)) << c.name;
    EXPECT_EQ(c.legacy_links_out, check(rules(false, true, false), c.number, c.name)) << c.name;
    EXPECT_EQ(c.legacy_secured, check(rules(false, true, true), c.number, c.name)) << c.name;
  }
}

// Through a link, the check reports the target's modification time and its fully resolved path; a
// plain file reports an empty LeadsTo and its own time.
TEST_F(SendableCheckTest, ModificationTimeAndWhereALinkLeads) {
  SendableCheck check(rules(true, false, false));
  std::string pub;
  dirs_.find(1, &pub);
  const FileCheck file = check.check_file(1, pub, "to-pub2");
  EXPECT_EQ(Sendable::kYes, file.Verdict);
  EXPECT_EQ(1650000000, file.ModificationTime);
  std::string real;
  // The expected path is resolved too, so the comparison holds whatever links lie along the
  // scratch directory's own path.
  ASSERT_TRUE(platform::resolve_path(dir_.file("pub2/file"), &real));
  EXPECT_EQ(real, file.LeadsTo);
  const FileCheck regular = check.check_file(1, pub, "regular");
  EXPECT_EQ("", regular.LeadsTo);
  EXPECT_EQ(1700000000, regular.ModificationTime);
}

// Magic names are checked by path alone: a file in the secured area or outside every area is still
// kYes, while a FIFO reached through a link, a directory, a missing file and an empty path are
// refused as they are in areas.
TEST_F(SendableCheckTest, MagicTargetsAreOfferedWhereverTheyLie) {
  SendableCheck check(rules(true, false, false));
  EXPECT_EQ(Sendable::kYes, check.check_magic(dir_.file("sysop/secret")).Verdict);
  EXPECT_EQ(Sendable::kYes, check.check_magic(dir_.file("pub/to-outside")).Verdict);
  EXPECT_EQ(1650000000, check.check_magic(dir_.file("pub/to-pub2")).ModificationTime);
  EXPECT_EQ(Sendable::kNotRegular, check.check_magic(dir_.file("pub/to-fifo")).Verdict);
  EXPECT_EQ(Sendable::kNotRegular, check.check_magic(dir_.file("pub")).Verdict);
  EXPECT_EQ(Sendable::kGone, check.check_magic(dir_.file("pub/none")).Verdict);
  EXPECT_EQ(Sendable::kGone, check.check_magic("").Verdict);
}

#endif  // _WIN32

}  // namespace
