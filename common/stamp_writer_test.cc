/*
 * Checks the stamp file's exact bytes through each step. Beginning writes the next odd generation
 * with the given last open directory, and completing writes the even one after it. Cancelling puts
 * back the earlier bytes, or removes the file when there was none. A stamp in a missing directory
 * is refused with the system's message.
 */
#include "stamp_writer.h"

#include <gtest/gtest.h>

#include "file_util.h"
#include "scratch_dir.h"

namespace {

TEST(StampWriterTest, OddWhileReplacingEvenWhenComplete) {
  ScratchDir dir;
  const std::string path = dir.file("STAMP.KLT");
  struct Case {
    const char* before;  // nullptr: no stamp
    const char* begun;
    const char* completed;
  } cases[] = {
      {nullptr, "1 3\r\n", "2 3\r\n"},
      {"2 7\r\n", "3 3\r\n", "4 3\r\n"},
      {"5 7\r\n", "7 3\r\n", "8 3\r\n"},  // a run that stopped half way
      {"garbage", "1 3\r\n", "2 3\r\n"},
  };
  for (const Case& c : cases) {
    // Each case starts from no file, or from exactly the bytes it names.
    std::remove(path.c_str());
    if (c.before) write_file(path, c.before);
    StampWriter stamp(path);
    ASSERT_TRUE(stamp.begin_replacement(3)) << stamp.error();
    EXPECT_EQ(c.begun, read_file(path));
    ASSERT_TRUE(stamp.complete_replacement()) << stamp.error();
    EXPECT_EQ(c.completed, read_file(path));
  }
}

TEST(StampWriterTest, CancelPutsBackWhatWasThere) {
  ScratchDir dir;
  const std::string path = dir.file("STAMP.KLT");
  StampWriter none(path);
  ASSERT_TRUE(none.begin_replacement(1));
  ASSERT_TRUE(none.cancel_replacement());
  EXPECT_FALSE(file_exists(path));

  write_file(path, "4 2\r\n");
  StampWriter some(path);
  ASSERT_TRUE(some.begin_replacement(1));
  // Generation 4 becomes 5, and the last open directory 1 replaces the earlier 2.
  EXPECT_EQ("5 1\r\n", read_file(path));
  ASSERT_TRUE(some.cancel_replacement());
  EXPECT_EQ("4 2\r\n", read_file(path));
}

TEST(StampWriterTest, ReportsAStampThatCannotBeWritten) {
  ScratchDir dir;
  StampWriter stamp(dir.file("missing/STAMP.KLT"));
  EXPECT_FALSE(stamp.begin_replacement(1));
  // The error is the system's own text for a path that does not exist.
  EXPECT_EQ("No such file or directory", stamp.error());
}

}  // namespace
