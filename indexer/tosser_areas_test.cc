#include "tosser_areas.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "fifo_guard.h"
#include "file_util.h"
#include "platform.h"
#include "scratch_dir.h"

namespace {

// "TAG=PATH@FILE:LINE" for each area, or the error.
std::string areas_of(const TosserAreas& areas, const std::string& dir) {
  std::string out;
  for (const TosserArea& a : areas.Areas) {
    std::string file = a.File.substr(dir.size() + 1);
    out += a.Tag + "=" + a.Path + "@" + file + ":" + std::to_string(a.Line) + " ";
  }
  return out;
}

// Configurations as fidoconfig's documentation writes them: comments,
// keywords in any case, options behind the path, passthrough areas and
// keywords of other programs; includes beside the including file.
TEST(TosserAreasTest, TakesTheFileAreas) {
  struct Case {
    std::string config;
    std::string include;  // written as "inc" beside it
    std::string areas;
  } cases[] = {
      {"# Fido config\n"
       "Address 2:5020/1\n"
       "FileAreaBaseDir /var/spool/ftn/files\n"
       "FileArea NODEDIFF /ftn/nodediff -a 2:5020/1 -d \"Nodelist diffs\"\n"
       "  filearea  Pass  passthrough  -p 14\n"
       "FILEAREA SOFT /ftn/soft # software\n"
       "EchoArea R50.SYSOP /ftn/msg/r50sysop -b Squish\n",
       "", "NODEDIFF=/ftn/nodediff@config:4 SOFT=/ftn/soft@config:6 "},
      {"FileArea A#1 /ftn/a#1\r\n#FileArea OFF /ftn/off\r\n", "", "A#1=/ftn/a#1@config:1 "},
      {"FileArea ONE /ftn/one\ninclude inc\nFileArea THREE /ftn/three\n",
       "# areas of the other uplink\nFileArea TWO /ftn/two\n",
       "ONE=/ftn/one@config:1 TWO=/ftn/two@inc:2 THREE=/ftn/three@config:3 "},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    write_file(dir.file("config"), c.config);
    write_file(dir.file("inc"), c.include);
    TosserAreas areas;
    EXPECT_EQ("", read_tosser_areas(dir.file("config"), &areas)) << c.config;
    EXPECT_EQ(c.areas, areas_of(areas, dir.path())) << c.config;
  }
}

// Every error names the file and the line it stands in, an included
// file's its own.
TEST(TosserAreasTest, NamesEachErrorByFileAndLine) {
  struct Case {
    std::string config;
    std::string include;
    std::string error;  // {dir} for the scratch directory
  } cases[] = {
      {"FileArea ONE\n", "", "{dir}/config line 1: FileArea takes an area tag and a directory or passthrough"},
      {"\nFileArea ONE ftn/one\n", "",
       "{dir}/config line 2: area ONE: ftn/one is a relative path; give the area's whole path"},
      {"FileArea ONE /a\nfilearea one /b\n", "",
       "{dir}/config line 2: area one is defined twice, first at {dir}/config line 1"},
      {"include inc\n", "x\nif $OS==UNIX\n",
       "{dir}/inc line 2: if is not read here: which areas it selects cannot be told"},
      {"include inc\n", "include config\n",
       "{dir}/inc line 1: the include is a loop: {dir}/config includes itself"},
      {"include inc\n", "include inc\n",
       "{dir}/inc line 1: the include is a loop: {dir}/inc includes itself"},
      {"include missing\n", "", "{dir}/missing: No such file or directory"},
      {"include\n", "", "{dir}/config line 1: include takes one file"},
      {"FileArea A /a \\\n  -d x\n", "",
       "{dir}/config line 1: continued lines are not read here: join the line"},
      {"FileAreaBaseDir\n", "", "{dir}/config line 1: FileAreaBaseDir takes one directory"},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    write_file(dir.file("config"), c.config);
    write_file(dir.file("inc"), c.include);
    TosserAreas areas;
    std::string error = c.error;
    // "{dir}/" is the scratch directory with the system's separator.
    for (std::size_t at; (at = error.find("{dir}/")) != std::string::npos;)
      error.replace(at, 6, dir.path() + platform::kPathSeparator);
    for (std::size_t at; (at = error.find("{dir}")) != std::string::npos;)
      error.replace(at, 5, dir.path());
    EXPECT_EQ(error, read_tosser_areas(dir.file("config"), &areas)) << c.config;
  }
}

// Includes nest to a bound, so a chain of files cannot run on.
TEST(TosserAreasTest, IncludesNestToABound) {
  ScratchDir dir;
  for (int i = 0; i <= kMaxIncludeDepth + 1; ++i)
    write_file(dir.file("c" + std::to_string(i)),
               "FileArea A" + std::to_string(i) + " /a\ninclude c" + std::to_string(i + 1) + "\n");
  write_file(dir.file("c" + std::to_string(kMaxIncludeDepth)), "FileArea LAST /last\n");
  TosserAreas areas;
  EXPECT_EQ("", read_tosser_areas(dir.file("c0"), &areas));
  EXPECT_EQ(static_cast<std::size_t>(kMaxIncludeDepth + 1), areas.Areas.size());
  EXPECT_EQ(static_cast<std::size_t>(kMaxIncludeDepth + 1), areas.Files.size());
  write_file(dir.file("c" + std::to_string(kMaxIncludeDepth)), "include c0x\n");
  write_file(dir.file("c0x"), "\n");
  EXPECT_EQ(dir.file("c" + std::to_string(kMaxIncludeDepth)) +
                " line 1: includes nest deeper than 8 files",
            read_tosser_areas(dir.file("c0"), &areas));
}

#ifndef _WIN32
// An include that names a FIFO is an error of its line, never a stalled
// build.
TEST(TosserAreasTest, AFifoIsNoConfiguration) {
  ScratchDir dir;
  write_file(dir.file("config"), "FileArea A /a\ninclude pipe\n");
  ASSERT_EQ(0, mkfifo(dir.file("pipe").c_str(), 0644));
  FifoGuard guard(dir.file("pipe"), 3000);
  TosserAreas areas;
  EXPECT_NE("", read_tosser_areas(dir.file("config"), &areas));
  EXPECT_FALSE(guard.had_to_unblock()) << "the FIFO was read";
}
#endif

}  // namespace
