/*
 * Writes stamps into a scratch directory and reads them back: a missing file, a round trip at the
 * largest even generation and the highest directory number, near-miss texts that must each come
 * back unusable, and an odd generation that reads as being replaced.
 */
#include "index_stamp.h"

#include <gtest/gtest.h>

#include "file_util.h"
#include "scratch_dir.h"

namespace {

TEST(IndexStampTest, RoundTripAndRefusals) {
  ScratchDir dir;
  const std::string path = dir.file("STAMP.KLT");
  IndexStamp stamp;
  EXPECT_EQ(StampReadResult::kMissing, read_index_stamp(path, &stamp));
  IndexStamp written;
  // UINT64_MAX - 1, the largest even generation that a complete stamp can carry.
  written.Generation = 18446744073709551614ULL;
  written.LastOpenDirectory = 32767;
  EXPECT_EQ("18446744073709551614 32767\r\n", encode_index_stamp(written));
  write_file(path, encode_index_stamp(written));
  ASSERT_EQ(StampReadResult::kRead, read_index_stamp(path, &stamp));
  EXPECT_EQ(written, stamp);
  EXPECT_FALSE(stamp.being_replaced());
  for (const char* bad : {"", "3\r\n", "3 4", "3 4\n", "3  4\r\n", "-3 4\r\n", "3 32768\r\n",
                          "99999999999999999999 1\r\n", "3 4\r\nmore\r\n"}) {
    write_file(path, bad);
    EXPECT_EQ(StampReadResult::kUnusable, read_index_stamp(path, &stamp)) << bad;
  }
  write_file(path, "7 0\r\n");
  ASSERT_EQ(StampReadResult::kRead, read_index_stamp(path, &stamp));
  EXPECT_TRUE(stamp.being_replaced());
}

}  // namespace
