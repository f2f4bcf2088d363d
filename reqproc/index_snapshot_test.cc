/*
 * Tests IndexSnapshot::open against index files in a scratch directory, with the sleep replaced by
 * a counter so that no test really waits. The counter's callback gets the number of waits so far,
 * which lets a test change the files or complete a stamp replacement between attempts. The cases
 * cover an index without a stamp, a complete stamp, missing files, replacements that end during
 * the wait, stamps that never become usable, and stamp paths that are no regular file.
 */
#include "index_snapshot.h"

#include <gtest/gtest.h>

#include <cstdio>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>

#include "fifo_guard.h"
#endif

#include "index_stamp.h"
#include "stamp_writer.h"
#include "file_util.h"
#include "scratch_dir.h"

namespace {

class IndexSnapshotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    paths_ = {dir_.file("NAMES.KLT"), dir_.file("DIRS.KLT"), dir_.file("STAMP.KLT"),
              dir_.file("LOOKUP.KLT")};
    // Each test starts from a pair with name A and directory /old/, and with no stamp file.
    write_pair("A;1;1 ;\r\n", "/old/\r\n");
  }
  void write_pair(const std::string& names, const std::string& dirs) {
    write_file(paths_.NameIndex, names);
    write_file(paths_.DirIndex, dirs);
  }
  void write_stamp(std::uint64_t generation, long last_open) {
    IndexStamp stamp;
    stamp.Generation = generation;
    stamp.LastOpenDirectory = last_open;
    write_file(paths_.Stamp, encode_index_stamp(stamp));
  }
  IndexSnapshot::Outcome open(IndexSnapshot* snapshot,
                              std::function<void(unsigned)> on_wait = nullptr) {
    waited_ = 0;
    waits_ = 0;
    return snapshot->open(paths_, [&](unsigned ms) {
      waited_ += ms;
      ++waits_;
      if (on_wait) on_wait(waits_);
    });
  }
  std::string first_dir(const IndexSnapshot& snapshot) {
    std::string path;
    // "-" stands both for a missing directory index and for one without directory 1.
    if (!snapshot.directories() || !snapshot.directories()->find(1, &path)) return "-";
    return path;
  }

  ScratchDir dir_;
  IndexPaths paths_;
  unsigned waited_ = 0, waits_ = 0;
};

TEST_F(IndexSnapshotTest, WithoutStampAsBefore) {
  IndexSnapshot snapshot;
  ASSERT_EQ(IndexSnapshot::Outcome::kOpened, open(&snapshot));
  EXPECT_FALSE(snapshot.has_stamp());
  EXPECT_EQ("/old/", first_dir(snapshot));
  NameIndexLine line;
  ASSERT_TRUE(snapshot.names().next(&line));
  EXPECT_EQ("A", line.Name);
  EXPECT_EQ(0u, waits_);
}

TEST_F(IndexSnapshotTest, CompleteStampGivesTheOpenDirectories) {
  write_stamp(4, 7);
  IndexSnapshot snapshot;
  ASSERT_EQ(IndexSnapshot::Outcome::kOpened, open(&snapshot));
  EXPECT_TRUE(snapshot.has_stamp());
  EXPECT_EQ(7, snapshot.last_open_directory());
  EXPECT_EQ(0u, waits_);
}

TEST_F(IndexSnapshotTest, MissingFiles) {
  IndexSnapshot snapshot;
  std::remove(paths_.DirIndex.c_str());
  ASSERT_EQ(IndexSnapshot::Outcome::kOpened, open(&snapshot));
  EXPECT_EQ(nullptr, snapshot.directories());  // reported at the first hit that needs it
  // Without a name index, open fails at once, and a complete stamp does not change that, since
  // only a replacement in progress is worth waiting for.
  std::remove(paths_.NameIndex.c_str());
  EXPECT_EQ(IndexSnapshot::Outcome::kNoNameIndex, open(&snapshot));
  EXPECT_EQ(0u, waits_);
  write_stamp(4, 1);
  EXPECT_EQ(IndexSnapshot::Outcome::kNoNameIndex, open(&snapshot));
  EXPECT_EQ(0u, waits_);
}

// The index builder's own stamp writer replaces the pair while the reader
// waits.
TEST_F(IndexSnapshotTest, WaitsForAReplacementToEnd) {
  write_stamp(4, 1);
  StampWriter builder(paths_.Stamp);
  // The stamp is marked as being replaced, so no attempt before the third wait finds a complete
  // generation; the new pair is written before completion, so the attempt that sees the completed
  // stamp opens the new pair.
  ASSERT_TRUE(builder.begin_replacement(1)) << builder.error();
  IndexSnapshot snapshot;
  ASSERT_EQ(IndexSnapshot::Outcome::kOpened, open(&snapshot, [&](unsigned waits) {
              if (waits == 3) {
                write_pair("B;1;1 ;\r\n", "/new/\r\n");
                ASSERT_TRUE(builder.complete_replacement()) << builder.error();
              }
            }));
  EXPECT_EQ(3u, waits_);
  EXPECT_EQ("/new/", first_dir(snapshot));
  NameIndexLine line;
  ASSERT_TRUE(snapshot.names().next(&line));
  EXPECT_EQ("B", line.Name);
}

TEST_F(IndexSnapshotTest, TheFirstIndexAppearsDuringTheWait) {
  std::remove(paths_.NameIndex.c_str());
  std::remove(paths_.DirIndex.c_str());
  StampWriter builder(paths_.Stamp);
  // With the name index missing and a replacement marked, open keeps waiting instead of returning
  // kNoNameIndex; the pair appears at the second wait, but open still waits until completion at
  // the fourth.
  ASSERT_TRUE(builder.begin_replacement(0)) << builder.error();
  IndexSnapshot snapshot;
  ASSERT_EQ(IndexSnapshot::Outcome::kOpened, open(&snapshot, [&](unsigned waits) {
              if (waits == 2) write_pair("B;1;1 ;\r\n", "/new/\r\n");
              if (waits == 4) {
                ASSERT_TRUE(builder.complete_replacement()) << builder.error();
              }
            }));
  EXPECT_EQ("/new/", first_dir(snapshot));
}

TEST_F(IndexSnapshotTest, GivesUpAfterTheBoundedWait) {
  struct Case {
    const char* what;
    std::string stamp;
    IndexSnapshot::Outcome outcome;
  } cases[] = {
      {"stays odd", "9 1\r\n", IndexSnapshot::Outcome::kBeingReplaced},
      {"no stamp", "9\r\n", IndexSnapshot::Outcome::kBadStamp},
  };
  // Neither stamp ever allows an open, so the sleeps run 2, 4, 8 up to 128 ms, then 200 ms each,
  // then a last 146 ms. That is 31 waits adding up to exactly kIndexWaitMs, well under the bound
  // of 60.
  for (const Case& c : cases) {
    write_file(paths_.Stamp, c.stamp);
    IndexSnapshot snapshot;
    EXPECT_EQ(c.outcome, open(&snapshot)) << c.what;
    EXPECT_EQ(kIndexWaitMs, waited_) << c.what;
    EXPECT_LT(waits_, 60u) << c.what;
  }
}

#ifndef _WIN32  // FIFOs, devices and links: POSIX
// Whatever a stamp path holds is read without waiting, and the wait for a
// usable stamp stays bounded.
TEST_F(IndexSnapshotTest, AStampThatIsNoFileEndsTheBoundedWait) {
  const struct {
    const char* what;
    std::function<int(const std::string&)> make;
  } cases[] = {
      {"a FIFO", [](const std::string& p) { return mkfifo(p.c_str(), 0644); }},
      {"a link to a FIFO",
       [this](const std::string& p) {
         // The bitwise or of the two results is 0 only when both calls return 0.
         return mkfifo(dir_.file("fifo").c_str(), 0644) | symlink("fifo", p.c_str());
       }},
      {"a directory", [](const std::string& p) { return mkdir(p.c_str(), 0755); }},
      {"a link to /dev/zero", [](const std::string& p) { return symlink("/dev/zero", p.c_str()); }},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(0, c.make(paths_.Stamp)) << c.what;
    {
      // Each case must still end in kBadStamp after the full wait, and had_to_unblock must stay
      // false, since a true result is reported as the stamp having been waited for.
      FifoGuard guard(paths_.Stamp, 3000);
      IndexSnapshot snapshot;
      EXPECT_EQ(IndexSnapshot::Outcome::kBadStamp, open(&snapshot)) << c.what;
      EXPECT_EQ(kIndexWaitMs, waited_) << c.what;
      EXPECT_FALSE(guard.had_to_unblock()) << c.what << ": the stamp was waited for";
    }
    // This cleanup suits every case: rmdir removes the directory, unlink removes the FIFO or link,
    // and the separate fifo target exists only in the link-to-FIFO case.
    if (rmdir(paths_.Stamp.c_str()) != 0) unlink(paths_.Stamp.c_str());
    unlink(dir_.file("fifo").c_str());
  }
}
#endif

}  // namespace
