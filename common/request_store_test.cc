/*
 * Checks RequestStore against a real SQLite file in a scratch directory: what open() creates, what
 * record() writes into each table, what usage() counts, how remove_older() deletes in bounded
 * steps, how transactions block one another, how the write-ahead log stays bounded from run to
 * run, and which files open() and open_to_read() refuse. Most tests use the StoreTest fixture,
 * which opens a new store before each test. The run tests open and close a store per simulated
 * run, each run being a connection of its own. Results are read back with raw SQL through
 * handle(), so the stored rows themselves are checked, not only the class's own view of them.
 */
#include "request_store.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <cstdio>
#ifndef _WIN32
#include <unistd.h>
#endif

#include "config.h"
#include "file_util.h"
#include "platform.h"
#include "scratch_dir.h"

namespace {

// Short, so that the lock test below fails quickly; this is how long begin() and record() wait for
// a lock held elsewhere.
constexpr int kWaitMs = 200;

// One value a query yields, as text ("NULL" for none).
std::string query(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* stmt = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sql;
  // "no row" tells an empty result apart from a NULL value, which comes back as "NULL".
  std::string value = "no row";
  if (sqlite3_step(stmt) == SQLITE_ROW) {
    const unsigned char* text = sqlite3_column_text(stmt, 0);
    value = text ? reinterpret_cast<const char*>(text) : "NULL";
  }
  sqlite3_finalize(stmt);
  return value;
}

RequestRecord request_at(std::int64_t time, const std::string& address,
                         const std::vector<std::uint64_t>& sizes) {
  RequestRecord record;
  record.Time = time;
  record.Sysop = "Joe Caller";
  record.Address = address;
  record.Names.push_back({"README.TXT", "found", static_cast<int>(sizes.size())});
  for (std::uint64_t size : sizes) record.Files.push_back({1, "/files/README.TXT", size});
  return record;
}

struct StoreTest : ::testing::Test {
  ScratchDir dir;
  // Declared after dir, so the scratch directory exists when the path is formed: members are
  // initialised in declaration order.
  std::string path = dir.file(kRequestStoreFileName);
  RequestStore store;
  std::string error;

  // Each test starts in its own scratch directory, so the store is created here, not reopened.
  void SetUp() override { ASSERT_TRUE(store.open(path, kWaitMs, &error)) << error; }
  void record(const RequestRecord& request) { ASSERT_TRUE(store.record(request, &error)) << error; }
  Usage usage(const std::string& address, std::int64_t since) {
    Usage taken;
    EXPECT_TRUE(store.usage(address, since, &taken, &error)) << error;
    return taken;
  }
};

TEST_F(StoreTest, IsCreatedWithItsVersionInWriteAheadLogMode) {
  EXPECT_EQ(query(store.handle(), "PRAGMA user_version"), "1");
  EXPECT_EQ(query(store.handle(), "PRAGMA journal_mode"), "wal");
  // Five tables: requests, caller_addresses, requested_names, sent_files and denials.
  EXPECT_EQ(query(store.handle(), "SELECT COUNT(*) FROM sqlite_schema WHERE type = 'table'"), "5");
  // Opened again, it is taken as it is.
  record(request_at(100, "2:5020/1.0", {2048}));
  RequestStore again;
  ASSERT_TRUE(again.open(path, kWaitMs, &error)) << error;
  EXPECT_EQ(query(again.handle(), "SELECT COUNT(*) FROM requests"), "1");
}

TEST_F(StoreTest, RecordsEveryPartOfARequest) {
  RequestRecord request;
  request.Time = 1800000000;
  // Quotes and SQL text in the sysop name must come back unchanged, byte for byte.
  request.Sysop = "O'Brien\"; DROP TABLE requests; --";
  request.Address = "2:5020/1.0";
  request.Addresses = {"1:2/3.0", "2:5020/1.0"};
  request.Secured = true;
  request.Listed = 0;
  request.CallerIp = "192.0.2.7";
  request.Rule = "Caller 2:5020/* Limit Files 3";
  request.Names = {{"README.TXT", "found", 2}, {"NOPE", "not found", 0}, {"BIG.ZIP", "denied", 0}};
  request.Files = {{1, "/files/a/README.TXT", 3000}, {1, "/files/b/README.TXT", 1023}};
  request.Denials = {{3, "BIG.ZIP", 1, "quota kb", "Quota * Day Kb 100"}, {3, "", 7, "files", ""}};
  record(request);
  sqlite3* db = store.handle();
  EXPECT_EQ(query(db, "SELECT sysop FROM requests"), request.Sysop);
  // kb sums each file's size / 1024 rounded down: 3000 / 1024 = 2 and 1023 / 1024 = 0 give 2,
  // while bytes is 3000 + 1023 = 4023.
  EXPECT_EQ(query(db, "SELECT time || ' ' || address || ' ' || secured || ' ' || listed || ' ' ||"
                      " caller_ip || ' ' || files || ' ' || kb || ' ' || bytes FROM requests"),
            "1800000000 2:5020/1.0 1 0 192.0.2.7 2 2 4023");
  EXPECT_EQ(query(db, "SELECT rule FROM requests"), request.Rule);
  // Sorted in the query, so the check does not depend on the order in which the rows were
  // inserted.
  EXPECT_EQ(query(db, "SELECT group_concat(address, ' ') FROM"
                      " (SELECT address FROM caller_addresses ORDER BY address)"),
            "1:2/3.0 2:5020/1.0");
  EXPECT_EQ(query(db, "SELECT group_concat(line || '=' || name || '=' || result || '=' || files,"
                      " ' ') FROM (SELECT * FROM requested_names ORDER BY line)"),
            "1=README.TXT=found=2 2=NOPE=not found=0 3=BIG.ZIP=denied=0");
  EXPECT_EQ(query(db, "SELECT group_concat(path || ':' || bytes, ' ') FROM sent_files"),
            "/files/a/README.TXT:3000 /files/b/README.TXT:1023");
  // The second denial's empty File and Detail are stored as NULL, shown here through IFNULL.
  EXPECT_EQ(query(db, "SELECT group_concat(line || '|' || IFNULL(file, 'NULL') || '|' || count ||"
                      " '|' || kind || '|' || IFNULL(detail, 'NULL'), ' / ') FROM denials"),
            "3|BIG.ZIP|1|quota kb|Quota * Day Kb 100 / 3|NULL|7|files|NULL");
}

TEST_F(StoreTest, UnknownFactsAreRecordedAsNull) {
  // Listed stays -1, CallerIp and Rule stay empty, and Addresses is left empty.
  record(request_at(100, "2:5020/1.0", {}));
  EXPECT_EQ(query(store.handle(), "SELECT IFNULL(listed, 'NULL') || IFNULL(caller_ip, 'NULL') ||"
                                  " IFNULL(rule, 'NULL') FROM requests"),
            "NULLNULLNULL");
  // The main address counts as one of the caller's addresses.
  EXPECT_EQ(query(store.handle(), "SELECT address FROM caller_addresses"), "2:5020/1.0");
}

TEST_F(StoreTest, UsageCountsOneAddressFromATimeOn) {
  record(request_at(100, "2:5020/1.0", {1024, 5000}));  // 2 files, 1 + 4 kB
  record(request_at(200, "2:5020/1.0", {1023}));        // 1 file, 0 kB
  record(request_at(200, "2:5020/2.0", {1 << 20}));     // another caller
  RequestRecord aka = request_at(300, "1:2/3.0", {4096});
  aka.Addresses = {"1:2/3.0", "2:5020/1.0"};
  record(aka);  // counts for both addresses

  // For 2:5020/1.0 since 0: the request at 100 gives 2 files and 1 + 4 = 5 kB, the one at 200
  // gives 1 file and 0 kB, the alias request at 300 gives 1 file and 4 kB, 4 files and 9 kB in
  // all; since 100 counts the request at exactly 100, since 101 leaves 2 files and 4 kB; 1 << 20
  // bytes are 1024 kB.
  struct Case {
    const char* address;
    std::int64_t since;
    std::int64_t files, kb;
  } cases[] = {
      {"2:5020/1.0", 0, 4, 9},   {"2:5020/1.0", 100, 4, 9}, {"2:5020/1.0", 101, 2, 4},
      {"2:5020/1.0", 301, 0, 0}, {"1:2/3.0", 0, 1, 4},      {"2:5020/2.0", 0, 1, 1024},
      {"2:5020/1", 0, 0, 0},  // addresses are compared as written
  };
  for (const Case& c : cases) {
    const Usage taken = usage(c.address, c.since);
    EXPECT_EQ(taken.Files, c.files) << c.address << " since " << c.since;
    EXPECT_EQ(taken.Kb, c.kb) << c.address << " since " << c.since;
  }
}

TEST_F(StoreTest, RemovesOldRequestsInBoundedStepsWithAllTheirRows) {
  // Five requests at 100 to 500, each with one row in every table, the main address standing in
  // for the caller's addresses.
  for (std::int64_t time = 1; time <= 5; ++time) {
    RequestRecord request = request_at(time * 100, "2:5020/1.0", {100});
    request.Denials = {{1, "X", 1, "files", ""}};
    record(request);
  }
  int removed = -1;
  // Older than 450 are the four at 100 to 400; at most 2 per call, the first call removes 100 and
  // 200, the second 300 and 400, the third finds none.
  ASSERT_TRUE(store.remove_older(450, 2, &removed, &error)) << error;
  EXPECT_EQ(removed, 2);
  ASSERT_TRUE(store.remove_older(450, 2, &removed, &error)) << error;
  EXPECT_EQ(removed, 2);
  ASSERT_TRUE(store.remove_older(450, 2, &removed, &error)) << error;
  EXPECT_EQ(removed, 0);
  // Each table is down to the one row of the request at 500, so the removed requests' rows went
  // with them.
  for (const char* table : {"requests", "caller_addresses", "requested_names", "sent_files",
                            "denials"})
    EXPECT_EQ(query(store.handle(), std::string("SELECT COUNT(*) FROM ") + table), "1") << table;
  EXPECT_EQ(query(store.handle(), "SELECT time FROM requests"), "500");
}

TEST_F(StoreTest, ATransactionHeldElsewhereStopsBeginAfterTheWait) {
  RequestStore other;
  ASSERT_TRUE(other.open(path, kWaitMs, &error)) << error;
  // begin() takes the write lock at once, so store cannot take it while other holds it.
  ASSERT_TRUE(other.begin(&error)) << error;
  // Fails only after waiting kWaitMs for the lock.
  EXPECT_FALSE(store.begin(&error));
  EXPECT_NE(error.find("locked"), std::string::npos) << error;
  // Outside begin(), record() is a transaction of its own and needs the same lock.
  EXPECT_FALSE(store.record(request_at(1, "2:5020/1.0", {}), &error));
  other.rollback();
  EXPECT_TRUE(store.begin(&error)) << error;
  store.rollback();
}

TEST_F(StoreTest, AnAbandonedTransactionLeavesNothing) {
  ASSERT_TRUE(store.begin(&error)) << error;
  record(request_at(1, "2:5020/1.0", {10}));
  store.rollback();
  // The rolled-back request is not counted.
  EXPECT_EQ(usage("2:5020/1.0", 0).Files, 0);
}

// Every run is a connection of its own.  The write-ahead log must not keep
// what earlier runs wrote: it would grow with every run, and every run
// would read all of it when it opens the store.
TEST(RequestStoreRuns, TheWriteAheadLogStaysBoundedFromRunToRun) {
  ScratchDir dir;
  const std::string path = dir.file(kRequestStoreFileName);
  // 0 when there is no -wal file.
  const auto log_size = [&] {
    std::FILE* f = std::fopen((path + "-wal").c_str(), "rb");
    if (!f) return 0L;
    std::fseek(f, 0, SEEK_END);
    const long size = std::ftell(f);
    std::fclose(f);
    return size;
  };
  // 2000 files per run, so each run writes many pages to the log.
  const std::vector<std::uint64_t> sizes(2000, 4096);
  long after_first = 0;
  for (int run = 1; run <= 20; ++run) {
    {
      // Closed at the end of this block, as a run ends.
      RequestStore store;
      std::string error;
      ASSERT_TRUE(store.open(path, kWaitMs, &error)) << error;
      ASSERT_TRUE(store.record(request_at(run, "2:5020/1.0", sizes), &error)) << error;
    }
    // The log after one run sets the allowance for one run's own pages.
    if (run == 1) after_first = log_size();
    // At most the pages that empty it and one run's more.
    EXPECT_LE(log_size(), kWalCheckpointPages * 4200L + after_first) << "after run " << run;
  }
  RequestStore store;
  std::string error;
  ASSERT_TRUE(store.open(path, kWaitMs, &error)) << error;
  // 20 runs of 2000 files each.
  EXPECT_EQ(query(store.handle(), "SELECT COUNT(*) FROM sent_files"), "40000");
}

// A reader in the middle of a report holds the log: a run records all the
// same, without waiting for it, and a commit after the reader is done
// empties the log.
TEST(RequestStoreRuns, AReaderHoldingTheLogNeitherStopsNorDelaysARun) {
  ScratchDir dir;
  const std::string path = dir.file(kRequestStoreFileName);
  const auto log_size = [&] {
    std::FILE* f = std::fopen((path + "-wal").c_str(), "rb");
    if (!f) return 0L;
    std::fseek(f, 0, SEEK_END);
    const long size = std::ftell(f);
    std::fclose(f);
    return size;
  };
  const std::vector<std::uint64_t> many(30000, 4096);  // past kWalCheckpointPages
  std::string error;
  RequestStore reader;
  ASSERT_TRUE(reader.open(path, kWaitMs, &error)) << error;
  // The open read transaction holds a snapshot, which keeps the log from being emptied while it
  // lasts.
  ASSERT_EQ(sqlite3_exec(reader.handle(), "BEGIN; SELECT COUNT(*) FROM requests;", nullptr,
                         nullptr, nullptr),
            SQLITE_OK);
  {
    RequestStore run;
    ASSERT_TRUE(run.open(path, 60000, &error)) << error;
    ASSERT_TRUE(run.record(request_at(1, "2:5020/1.0", many), &error)) << error;
  }
  // Held by the reader, the log has grown past kWalCheckpointPages pages.
  EXPECT_GT(log_size(), kWalCheckpointPages * 4096L);
  // Ending the read transaction lets the next commit empty the log.
  ASSERT_EQ(sqlite3_exec(reader.handle(), "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
  {
    RequestStore run;
    ASSERT_TRUE(run.open(path, kWaitMs, &error)) << error;
    ASSERT_TRUE(run.record(request_at(2, "2:5020/1.0", {1}), &error)) << error;
  }
  // The next run's commit emptied the log.
  EXPECT_EQ(log_size(), 0);
  // A statement after the finished transaction sees both runs: 30000 + 1 files.
  EXPECT_EQ(query(reader.handle(), "SELECT COUNT(*) FROM sent_files"), "30001");
}

TEST(RequestStoreOpen, RefusesWhatIsNoStoreOfItsOwn) {
  ScratchDir dir;
  const std::string path = dir.file(kRequestStoreFileName);
  std::string error;
  {
    // 4096 bytes of 'x' are no SQLite file.
    write_file(path, std::string(4096, 'x'));
    RequestStore store;
    EXPECT_FALSE(store.open(path, kWaitMs, &error));
    EXPECT_NE(error.find("not a database"), std::string::npos) << error;
  }
  {
    sqlite3* db = nullptr;
    const std::string newer = dir.file("NEWER.DB");
    ASSERT_EQ(sqlite3_open(newer.c_str(), &db), SQLITE_OK);
    // An empty database whose user_version is above kRequestStoreVersion.
    sqlite3_exec(db, "PRAGMA user_version=2", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    RequestStore store;
    EXPECT_FALSE(store.open(newer, kWaitMs, &error));
    EXPECT_NE(error.find("version 2 is newer"), std::string::npos) << error;
  }
  {
    const std::string directory = dir.file("DIR.DB");
    ASSERT_TRUE(make_directory(directory));
    RequestStore store;
    // A directory in the store's place is refused too; any error text will do.
    EXPECT_FALSE(store.open(directory, kWaitMs, &error));
    EXPECT_FALSE(error.empty());
  }
}

#ifndef _WIN32  // links: POSIX
// Whether to record or only to read, the store and its two files open only
// as regular files, never through a link; reading never makes anything.
TEST(RequestStoreOpen, NeverThroughALink) {
  ScratchDir dir;
  const std::string path = dir.file(kRequestStoreFileName);
  const std::string elsewhere = dir.file("elsewhere");
  std::string error;
  {
    RequestStore reader;
    // A missing store gives kMissing and, as the next check shows, nothing is created.
    EXPECT_EQ(RequestStore::Opened::kMissing, reader.open_to_read(path, kWaitMs, &error));
    EXPECT_TRUE(platform::file_is_missing(path));
  }
  const struct {
    const char* link;  // beside a store made before, or in its place
    const char* error;
  } cases[] = {
      {"", "cannot open: it is a symbolic link"},
      {"-wal", "cannot open its -wal file: it is a symbolic link"},
      {"-shm", "cannot open its -shm file: it is a symbolic link"},
      {"-journal", "cannot open its -journal file: it is a symbolic link"},
  };
  for (const auto& c : cases) {
    {
      RequestStore made;
      // A store is made first, so the file to be replaced may exist.
      ASSERT_TRUE(made.open(path, kWaitMs, &error)) << error;
    }
    const std::string link = path + c.link;
    // symlink() fails on a name that exists, so whatever is there goes first.
    std::remove(link.c_str());
    // The link points at a name that does not exist, so following it would create elsewhere.
    ASSERT_EQ(0, symlink(elsewhere.c_str(), link.c_str()));
    RequestStore writer, reader;
    error.clear();
    EXPECT_FALSE(writer.open(path, kWaitMs, &error)) << c.link;
    // Writer and reader both fail with exactly this text.
    EXPECT_EQ(c.error, error);
    error.clear();
    EXPECT_EQ(RequestStore::Opened::kFailed, reader.open_to_read(path, kWaitMs, &error));
    EXPECT_EQ(c.error, error);
    // Nothing was created through the link.
    EXPECT_TRUE(platform::file_is_missing(elsewhere)) << c.link;
    std::remove(link.c_str());
    // The next case starts with no store at all.
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) std::remove((path + suffix).c_str());
  }
}
#endif

TEST(RequestStoreOpen, AnEmptyFileBecomesAStore) {
  ScratchDir dir;
  const std::string path = dir.file(kRequestStoreFileName);
  // A zero-byte file at the path is given the schema and the version.
  write_file(path, "");
  RequestStore store;
  std::string error;
  ASSERT_TRUE(store.open(path, kWaitMs, &error)) << error;
  EXPECT_EQ(query(store.handle(), "PRAGMA user_version"), "1");
}

TEST(AddressText, AlwaysGivesThePoint) {
  FidoAddress address;
  address.zone = 2;
  address.net = 5020;
  address.node = 1;
  EXPECT_EQ(address_text(address), "2:5020/1.0");
  // 65535, the largest point a 16-bit field holds, is written in full.
  address.point = 65535;
  EXPECT_EQ(address_text(address), "2:5020/1.65535");
}

}  // namespace
