/*
 * Tests the configuration file code with bytes built by hand or by encode_config in a scratch
 * directory: the exact revision-9 layout, a round trip, revision-8 conversion, refusal of damaged
 * files without touching the caller's record, and a failed write that keeps the old file.
 */
#include "config.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "file_util.h"
#include "sample_config.h"
#include "scratch_dir.h"

namespace {

// A valid revision-9 file with the given texts and every other field from distinct_config.
std::string revision9_bytes(const std::string& name, const std::string& log) {
  ConfigRecord r = distinct_config();
  r.SysopName = name;
  r.Logfile = log;
  return encode_config(r);
}

TEST(ConfigTest, NewConfigurationIs51Bytes) {
  std::string bytes = encode_config(new_configuration());
  // 51 = 1 revision byte + 8 for the address, low byte first + 17 for the name and its NUL + 10
  // for FENWA.LOG and its NUL + 14 for seven words + 1 end byte; Minbps 300 is stored as 2C 01.
  std::string expected("\x09\x02\x00\xF1\x00\x05\x00\x00\x00", 9);
  expected += std::string("Eskil Mardenholt") + '\0' + "FENWA.LOG" + '\0';
  expected += std::string("\x00\x00\x2C\x01", 4) + std::string(10, '\0') + '\0';
  EXPECT_EQ(51u, bytes.size());
  EXPECT_EQ(expected, bytes);
}

TEST(ConfigTest, WriteThenReadKeepsEveryField) {
  ScratchDir dir;
  std::string path = dir.file("FENWA.CNF");
  ConfigRecord r;
  // Net 40000 and SecureMaxtime 65535 need the high byte and the top of the word range; the empty
  // Logfile is a lone NUL.
  r.OwnAddress = {1, 40000, 3, 4};
  r.SysopName = "A B";
  r.Logfile = "";
  r.Maxkb = 1;
  r.Minbps = 2;
  r.Maxfiles = 3;
  r.Maxtime = 4;
  r.SecureMaxkb = 5;
  r.SecureMaxfiles = 6;
  r.SecureMaxtime = 65535;
  ASSERT_EQ(ConfigWriteResult::kWritten, write_config(path, r));
  EXPECT_FALSE(file_exists(path + ".new"));
  ConfigRecord back;
  ASSERT_EQ(ConfigReadResult::kRevision9, read_config(path, false, &back));
  EXPECT_EQ(encode_config(r), encode_config(back));
  EXPECT_EQ(40000, back.OwnAddress.net);
}

TEST(ConfigTest, ExtraBytesAfterTheLastLimitAreIgnored) {
  ScratchDir dir;
  std::string path = dir.file("FENWA.CNF");
  write_file(path, revision9_bytes("Sysop", "x.log") + "garbage");
  ConfigRecord back;
  ASSERT_EQ(ConfigReadResult::kRevision9, read_config(path, false, &back));
  EXPECT_EQ("Sysop", back.SysopName);
  EXPECT_EQ(distinct_config().SecureMaxtime, back.SecureMaxtime);
}

TEST(ConfigTest, Revision8ConvertsOnlyWhereAccepted) {
  ScratchDir dir;
  std::string path = dir.file("FENWA.CNF");
  // Revision 8 has no secure limits: the file ends after Maxtime's two bytes, with no end byte.
  std::string bytes("\x08\x02\x00\xF0\x00\x01\x00\x00\x00", 9);
  bytes += std::string("Old") + '\0' + "old.log" + '\0';
  bytes += std::string("\xF4\x01\x2C\x01\x0A\x00\x14\x00", 8);  // 500 300 10 20
  write_file(path, bytes);
  ConfigRecord r = new_configuration();
  // A refused revision leaves |r| as new_configuration made it.
  EXPECT_EQ(ConfigReadResult::kWrongRevision, read_config(path, false, &r));
  EXPECT_EQ("Eskil Mardenholt", r.SysopName);
  ASSERT_EQ(ConfigReadResult::kRevision8, read_config(path, true, &r));
  EXPECT_EQ(500, r.SecureMaxkb);
  EXPECT_EQ(10, r.SecureMaxfiles);
  EXPECT_EQ(20, r.SecureMaxtime);
  EXPECT_EQ(300, r.Minbps);
}

TEST(ConfigTest, DamagedFilesAreRefusedWithoutTouchingTheRecord) {
  // Cut lengths: 6 bytes end inside the address words, 12 inside the name, and size - 2 drops the
  // end byte and SecureMaxtime's high byte.
  const std::string good = revision9_bytes("Sysop", "x.log");
  struct Case {
    const char* what;
    std::string bytes;
    ConfigReadResult expected;
  } cases[] = {
      {"empty", "", ConfigReadResult::kWrongRevision},
      {"revision 7", std::string(1, '\x07') + good.substr(1), ConfigReadResult::kWrongRevision},
      {"ends in the address", good.substr(0, 6), ConfigReadResult::kUnusable},
      {"ends in the name", good.substr(0, 12), ConfigReadResult::kUnusable},
      {"ends before the last limit", good.substr(0, good.size() - 2),
       ConfigReadResult::kUnusable},
      {"name without NUL in 35 bytes",
       std::string(good.substr(0, 9)) + std::string(35, 'N') + '\0' + "x.log" + '\0' +
           std::string(14, '\0'),
       ConfigReadResult::kUnusable},
      {"log without NUL in 80 bytes",
       std::string(good.substr(0, 9)) + "S" + '\0' + std::string(80, 'L') + '\0' +
           std::string(14, '\0'),
       ConfigReadResult::kUnusable},
  };
  ScratchDir dir;
  std::string path = dir.file("FENWA.CNF");
  for (const Case& c : cases) {
    write_file(path, c.bytes);
    // An unchanged record keeps its log name and empty sysop name, so these checks show nothing
    // was written.
    ConfigRecord r = fallback_configuration();
    EXPECT_EQ(c.expected, read_config(path, true, &r)) << c.what;
    EXPECT_EQ("FENWA.LOG", r.Logfile) << c.what;
    EXPECT_EQ("", r.SysopName) << c.what;
  }
  // Names of exactly the capacity still fit.
  write_file(path, std::string(good.substr(0, 9)) + std::string(34, 'N') + '\0' +
                       std::string(79, 'L') + '\0' + std::string(15, '\0'));
  // The file just written holds 34 and 79 characters, one short of each capacity, then 15 zero
  // bytes: seven words and the end byte.
  ConfigRecord r;
  EXPECT_EQ(ConfigReadResult::kRevision9, read_config(path, false, &r));
  EXPECT_EQ(34u, r.SysopName.size());
  EXPECT_EQ(79u, r.Logfile.size());
}

TEST(ConfigTest, FailedWriteLeavesTheOldFileWhole) {
  ScratchDir dir;
  std::string missing_dir = dir.file("nonexistent/FENWA.CNF");
  EXPECT_EQ(ConfigWriteResult::kCannotCreate, write_config(missing_dir, new_configuration()));
  std::string path = dir.file("FENWA.CNF");
  write_file(path, "old");
  // A directory at the .new path makes creating the temporary file fail, so the old contents must
  // survive.
  ASSERT_TRUE(make_directory(path + ".new"));  // the new file cannot be made
  EXPECT_EQ(ConfigWriteResult::kCannotCreate, write_config(path, new_configuration()));
  EXPECT_EQ("old", read_file(path));
}

}  // namespace
