#include "file_lists.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <random>

#include "file_util.h"
#include "scratch_dir.h"
#include "text.h"

namespace {

class FileListsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TZ", "UTC", 1);
    tzset();
  }

  // The all-files list of one directory holding |names|, described by
  // |files_bbs|: for each file its description, as the list shows it.
  std::map<std::string, std::string> listed(const std::vector<std::string>& names,
                                            const std::string& files_bbs) {
    const std::string area = dir_.file("area") + "/";
    std::remove((area + "FILES.BBS").c_str());
    mkdir(area.c_str(), 0755);
    write_file(area + "FILES.BBS", files_bbs);
    std::vector<ListedFile> files;
    files.reserve(names.size());
    for (const std::string& name : names) files.push_back({name, to_capitals(name), 1, 0, 0, 0});
    FileLists lists;
    EXPECT_TRUE(lists.create(dir_.file("ALL"), dir_.file("NEW"), ListHeader{}));
    lists.add_directory(area, DescriptionFiles{"FILES.BBS", ""}, &files);
    EXPECT_TRUE(lists.finish() && lists.commit()) << lists.failure();
    std::map<std::string, std::string> out;
    const std::string text = read_file(dir_.file("ALL"));
    for (const std::string& name : names) {
      const std::size_t at = text.find("\r\n" + name + " ");
      if (at == std::string::npos) {
        out[name] = "<not listed>";
        continue;
      }
      const std::string line = text.substr(at + 2, text.find("\r\n", at + 2) - at - 2);
      out[name] = line.size() > 35 ? line.substr(35) : "";
    }
    return out;
  }

  ScratchDir dir_;
};

// Each file gets the first description FILES.BBS gives a name like its own
// in capitals, whatever the order of FILES.BBS: the quick try of the next
// file in order agrees with a search.
TEST_F(FileListsTest, EachFileGetsTheFirstDescriptionOfItsName) {
  const std::vector<std::string> names = {"A.ZIP", "b.zip", "B.ZIP", "C.ZIP", "D.ZIP"};
  struct Case {
    const char* what;
    std::string files_bbs;
    std::map<std::string, std::string> descriptions;
  } cases[] = {
      {"in order", "A.ZIP a\r\nB.ZIP b\r\nC.ZIP c\r\nD.ZIP d\r\n",
       {{"A.ZIP", "a"}, {"b.zip", "b"}, {"B.ZIP", "b"}, {"C.ZIP", "c"}, {"D.ZIP", "d"}}},
      {"backwards", "D.ZIP d\r\nC.ZIP c\r\nb.zip b\r\nA.ZIP a\r\n",
       {{"A.ZIP", "a"}, {"b.zip", "b"}, {"B.ZIP", "b"}, {"C.ZIP", "c"}, {"D.ZIP", "d"}}},
      {"twice, and without a description first",
       "C.ZIP\r\nA.ZIP first\r\nC.ZIP c\r\nA.ZIP second\r\nc.zip third\r\n",
       {{"A.ZIP", "first"}, {"b.zip", ""}, {"B.ZIP", ""}, {"C.ZIP", "c"}, {"D.ZIP", ""}}},
      {"names that are not there", "0.ZIP x\r\nB.ZIP b\r\nBB.ZIP x\r\nZ.ZIP z\r\nD.ZIP d\r\n",
       {{"A.ZIP", ""}, {"b.zip", "b"}, {"B.ZIP", "b"}, {"C.ZIP", ""}, {"D.ZIP", "d"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(c.descriptions, listed(names, c.files_bbs)) << c.what;
}

}  // namespace
