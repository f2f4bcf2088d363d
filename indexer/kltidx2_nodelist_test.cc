// kltidx2 compiling the sysop's newest nodelist into NODES.KLT, and
// --if-changed building again when a new day's nodelist arrives or the
// nodelist changes in place: the real program on real files.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>

#include "file_util.h"
#include "nodelist.h"
#include "platform.h"
#include "process.h"
#include "sample_nodelist.h"
#include "scratch_dir.h"

namespace {

const std::string kBin = FENWA_BIN_DIR;
const std::string kSep(1, platform::kPathSeparator);

class NodelistBuildTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = dir_.file("base");
    nodelists_ = dir_.file("nodelist");
    for (const std::string& d : {base_, nodelists_, dir_.file("pub")}) make_directory(d);
    write_file(dir_.file("dirs.lst"), dir_.file("pub") + "\n");
    write_file(dir_.file("alias.lst"), "");
    write_file(dir_.file("secure.lst"), "");
    // FileLists no keeps the file lists out of the base directory, so after --check it holds
    // FENWA.SET alone; the Nodelist setting is a wildcard pattern under the nodelist directory,
    // which the run resolves to one file.
    write_file(base_ + kSep + "FENWA.SET",
               "FileLists no\nNodelist " + nodelists_ + kSep + "nodelist.*\n");
    // Aged so that an --if-changed run does not take the listed area for one changed in the second
    // it was read.
    set_directory_age(dir_.file("pub"), 3000);
  }

  struct Run {
    int exit_code = -1;
    std::string console;
  };
  // Runs the built program with an optional flag before the three lists and WQ naming the base
  // directory; anything on standard error fails the test, and the console comes back with
  // text-mode line ends undone.
  Run kltidx2(const std::string& option = "") {
    ProcessLaunch launch;
    launch.program = kBin + kSep + "kltidx2";
    if (!option.empty()) launch.args.push_back(option);
    for (const char* list : {"dirs.lst", "alias.lst", "secure.lst"})
      launch.args.push_back(dir_.file(list));
    launch.set_env("WQ", base_);
    const ProcessResult ran = run_process(launch);
    EXPECT_EQ("", ran.err);
    return {ran.status(), from_text_mode(ran.out)};
  }

  // Written |age| seconds ago, long enough before any run that the run
  // cannot take it for a file changed while it was read.
  void write_nodelist(const std::string& name, const std::string& text, int age) {
    write_file(nodelists_ + kSep + name, text);
    set_age(nodelists_ + kSep + name, age);
  }
  // Sets the modification time |age| seconds before now on the filesystem clock, so ages compare
  // across calls: 3600 is newer than 7200.
  void set_age(const std::string& path, int age) {
    std::filesystem::last_write_time(
        path, std::filesystem::file_time_type::clock::now() - std::chrono::seconds(age));
  }
  // Only --if-changed looks at a directory's time, and only POSIX lets a
  // test set it.
  void set_directory_age(const std::string& path, int age) {
#ifndef _WIN32
    set_age(path, age);
#else
    (void)path;
    (void)age;
#endif
  }
  // The compiled lookup as bytes, read from the base directory under the shared file name.
  std::string nodes() const { return read_file(base_ + kSep + kNodesFileName); }

  ScratchDir dir_;
  std::string base_, nodelists_;
};

TEST_F(NodelistBuildTest, TheNewestNodelistIsCompiledAndItsBadLinesNamed) {
  // Written 7200 seconds ago against 3600 for NODELIST.352, so .352 is the newest list and .351 is
  // never read.
  write_nodelist("NODELIST.351", "Zone,2,Old,A,B,C,300\n", 7200);
  write_nodelist("NODELIST.352", kSampleNodelist, 3600);
  // An archive of an older day beside the lists is not the newest.
  write_nodelist("NODELIST.Z51", "not a nodelist", 9000);
  const Run r = kltidx2();
  EXPECT_EQ(0, r.exit_code) << r.console;
  const std::string list = nodelists_ + kSep + "NODELIST.352";
  // Each warning names the list and line and drops only that line; the entry count in the last
  // message matches the "end 20" line of the lookup.
  for (const std::string& warning :
       {"Warning: " + list + ":9: unknown keyword \"Nub\"; the line is left out\n",
        "Warning: " + list + ":23: the number is not one from 0 to 65535; the line is left out\n",
        "Warning: " + list + ":28: 2:5021/2.0 is listed before, on line 27; the line is left out\n",
        "Warning: " + list + ":29: a nodelist line has at least seven fields separated by \",\"; "
                             "the line is left out\n",
        "Nodelist " + list + ": 20 entries in " + base_ + kSep + "NODES.KLT.\n"})
    EXPECT_NE(std::string::npos, r.console.find(warning)) << warning << "\n" << r.console;
  const std::string lookup = nodes();
  // The lookup must begin here, at byte 0: the header naming the compiled list, then the first
  // entry.
  EXPECT_EQ(0u, lookup.find("FENWA NODES 1 " + list + "\n1:1/0.0 Zone North_America CM,INA:z1.example\n"))
      << lookup;
  EXPECT_NE(std::string::npos, lookup.find("\n2:5020/4.0 Down Down_Node CM,IBN:localhost\n"));
  EXPECT_NE(std::string::npos, lookup.find("\n2:5021/2.0 Node First_Of_Two IBN:localhost\nend 20\n"));
}

TEST_F(NodelistBuildTest, CheckNamesTheBadLinesAndWritesNothing) {
  // The Point line comes before any Boss line, so it is the only problem; --check counts it and
  // writes nothing into the base directory.
  write_nodelist("NODELIST.352", "Zone,2,A,B,C,D,300\nPoint,1,A,B,C,D,300\n", 3600);
  const Run r = kltidx2("--check");
  EXPECT_EQ(r.console,
            "Warning: " + nodelists_ + kSep +
                "NODELIST.352:2: a Point line before any Boss line; the line is left out\n"
                "1 problem found.\n");
  EXPECT_EQ(std::vector<std::string>{"FENWA.SET"}, directory_entries(base_));
  std::remove((nodelists_ + kSep + "NODELIST.352").c_str());
  // With the list removed, the pattern matches no file, and --check reports that.
  EXPECT_NE(std::string::npos, kltidx2("--check").console.find("nodelist.*: no file is named so"));
}

#ifndef _WIN32  // directory times set by the test: POSIX
TEST_F(NodelistBuildTest, IfChangedBuildsAgainForANewDayOrAChangedList) {
  write_nodelist("NODELIST.352", kSampleNodelist, 3600);
  // The directory is aged too, so the first run records it as read long before, and the second run
  // finds nothing changed.
  set_age(nodelists_, 3000);
  Run r = kltidx2("--if-changed");
  ASSERT_EQ(0, r.exit_code) << r.console;
  const std::string current = "The index is current: nothing it is built from has changed.\n";
  EXPECT_EQ(current, kltidx2("--if-changed").console);

  // The sysop's tools bring the next day's list and remove the old one.
  write_nodelist("NODELIST.353", "Zone,2,Europe,A,B,C,300\n,9,New,A,B,C,300\n", 600);
  std::remove((nodelists_ + kSep + "NODELIST.352").c_str());
  // The directory's newer time, from the file added and the file removed, is reported as the
  // change; the new list's two lines give "end 2".
  set_age(nodelists_, 500);
  r = kltidx2("--if-changed");
  EXPECT_EQ(0u, r.console.find("Building the index: " + nodelists_ + " has changed.\n"))
      << r.console;
  EXPECT_NE(std::string::npos, nodes().find("\n2:2/9.0 Node New -\nend 2\n")) << nodes();
  EXPECT_EQ(current, kltidx2("--if-changed").console);

  // Changed in place, the directory as it was.
  std::FILE* list = std::fopen((nodelists_ + kSep + "NODELIST.353").c_str(), "ab");
  ASSERT_TRUE(list != nullptr);
  std::fputs("Down,10,Newer,A,B,C,300\n", list);
  std::fclose(list);
  set_age(nodelists_ + kSep + "NODELIST.353", 400);
  r = kltidx2("--if-changed");
  EXPECT_EQ(0u, r.console.find("Building the index: " + nodelists_ + kSep +
                               "NODELIST.353 has changed.\n"))
      << r.console;
  // The appended Down line becomes the third entry, so the count moves from 2 to 3.
  EXPECT_NE(std::string::npos, nodes().find("\n2:2/10.0 Down Newer -\nend 3\n")) << nodes();
}
#endif  // _WIN32

TEST_F(NodelistBuildTest, WithoutANodelistTheLookupStaysAsItWas) {
  // A lookup left by an earlier run; with no nodelist to compile, the run still exits 0 and keeps
  // these bytes unchanged.
  write_file(base_ + kSep + kNodesFileName, "as it was");
  const Run r = kltidx2();
  EXPECT_EQ(0, r.exit_code) << r.console;
  EXPECT_NE(std::string::npos,
            r.console.find("Warning: " + nodelists_ + kSep +
                           "nodelist.*: no file is named so; NODES.KLT stays as it was\n"))
      << r.console;
  EXPECT_EQ("as it was", nodes());
}

}  // namespace
