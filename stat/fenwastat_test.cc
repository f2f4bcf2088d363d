// fenwastat, the real program, on stores written by the store's own
// recording: the exact console, CSV and page, exit codes and messages, and
// a store that it only ever reads.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>
#include <ctime>
#include <functional>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "file_status.h"
#include "file_util.h"
#include "mailer_standin.h"
#include "platform.h"
#include "process.h"
#include "program_run.h"
#include "report.h"
#include "request_store.h"
#include "sample_config.h"
#include "scratch_dir.h"

namespace {

// The directory of the built programs, from the FENWA_BIN_DIR macro. Both fenwastat and the
// request processor are run from it.
const std::string kBin = FENWA_BIN_DIR;
const std::string kSep(1, platform::kPathSeparator);

// A bare record of one request; each test fills in its names, files, denials and addresses.
RequestRecord request(std::int64_t time, const std::string& address, const std::string& sysop) {
  RequestRecord r;
  r.Time = time;
  r.Address = address;
  r.Sysop = sysop;
  return r;
}

class FenwastatTest : public ::testing::Test {
 protected:
  // Each test gets a fresh scratch directory with an empty base directory, and FENWA.DB inside it
  // is the store. today_ is the current day as day_of counts it, so records can be dated relative
  // to it.
  void SetUp() override {
    base_ = dir_.file("base");
    make_directory(base_);
    store_ = base_ + kSep + "FENWA.DB";
    today_ = day_of(static_cast<std::int64_t>(std::time(nullptr)));
  }

  // |wq| nullptr leaves WQ unset.
  ProcessResult fenwastat(const std::vector<std::string>& args, const std::string* wq) {
    // Runs the built fenwastat from the scratch directory with WQ set by set_base_dir. It can find
    // the store only through that base directory.
    ProcessLaunch launch;
    launch.program = kBin + kSep + "fenwastat";
    launch.args = args;
    launch.working_directory = dir_.path();
    set_base_dir(&launch, wq);
    return run_text_mode(launch);
  }
  // The usual case, in which WQ names this test's base directory.
  ProcessResult fenwastat(const std::vector<std::string>& args) { return fenwastat(args, &base_); }

  // Yesterday: a caller of net 5020 takes two files, one of them twice
  // asked for; a hostile caller is refused one.  Today: the hostile caller
  // again, from a second address too, takes one file.
  void record_sample_store() {
    RequestStore store;
    std::string error;
    ASSERT_TRUE(store.open(store_, 1000, &error)) << error;
    // The start of yesterday in seconds. The first two records fall one and two hours into it.
    const std::int64_t yesterday = (today_ - 1) * kSecondsPerDay;
    RequestRecord a = request(yesterday + 3600, "2:5020/1.0", "Joe Sample");
    a.Names = {{"NODELIST", "found", 1}, {"*.ZIP", "found", 1}, {"SECRET.ARC", "secured only", 0},
               {"NOPE.ZIP", "not found", 0}};
    a.Files = {{1, "/srv/files/NODELIST.Z42", 250000}, {2, "/srv/files/A, \"B\".ZIP", 10240}};
    // This sysop name carries a formula, HTML and, in the next record, an escape byte, so each
    // output's escaping can be checked.
    RequestRecord b = request(yesterday + 7200, "2:5020/7.0", "=cmd|' /C calc'!A0 <b>x</b>");
    b.Names = {{"NODELIST", "denied", 0}, {"NOPE.ZIP", "not found", 0}};
    // This denial is what the report shows as "denied: kilobytes quota" for NODELIST.
    b.Denials = {{1, "NODELIST.Z42", 1, "quota kb", "Quota * Day Kb 100"}};
    RequestRecord c = request(today_ * kSecondsPerDay + 60, "2:5020/7.0", "Eve\x1B[2J");
    // The second address lets a zone-1 caller mask find this request.
    c.Addresses = {"2:5020/7.0", "1:1/1.0"};
    c.Names = {{"NODELIST", "found", 1}};
    c.Files = {{1, "/srv/files/NODELIST.Z42", 250000}};
    for (const RequestRecord& r : {a, b, c}) ASSERT_TRUE(store.record(r, &error)) << error;
  }

  // The date text of a day counted from today, where -1 is yesterday.
  std::string day(std::int64_t offset) const { return day_text(today_ + offset); }

  ScratchDir dir_;
  std::string base_, store_;
  std::int64_t today_ = 0;
};

// The line of the heading that names the node and the moment of the report,
// "Node 2:241/5.0, reported 2026-12-17 15:04 UTC": checked, then left out.
std::string without_moment(std::string out, const std::string& node, const std::string& today) {
  // The second line of the heading starts after the first newline. Erasing it with its newline
  // leaves the rest to compare exactly.
  const std::size_t start = out.find('\n') + 1;
  const std::size_t end = out.find('\n', start);
  const std::string line = out.substr(start, end - start);
  const std::string head = "Node " + node + ", reported " + today + " ";
  EXPECT_EQ(head, line.substr(0, head.size())) << out;
  const std::string clock = line.substr(std::min(line.size(), head.size()));
  // The clock is HH:MM followed by " UTC": nine characters, with the colon third.
  EXPECT_TRUE(clock.size() == 9 && clock[2] == ':' && clock.substr(5) == " UTC") << line;
  return out.erase(start, end - start + 1);
}

TEST_F(FenwastatTest, ReportOnTheConsole) {
  record_sample_store();
  write_sample_config(base_, sample_config("Ada Lovelace"));
  // Kept to check at the end that no run changed a byte of the store.
  const std::string before = read_file(store_);
  ProcessResult r = fenwastat({"--days", "3"});
  EXPECT_EQ(0, r.status());
  EXPECT_EQ("", r.err);
  // Kilobytes are whole units of 1024 bytes: 250000 bytes show as 244, twice as 488, and with the
  // 10240-byte file as 498. The second caller shows the name from its latest request. A day
  // without requests still gets a row of zeros.
  EXPECT_EQ("Requests from " + day(-2) + " to " + day(0) + " (3 days, UTC), all callers\n"
            "\n"
            "Totals\n"
            "  What                              Count\n"
            "  Requests                              3\n"
            "  Files sent                            3\n"
            "  Kilobytes sent                      498\n"
            "  Files refused: files limit            0\n"
            "  Files refused: kilobytes limit        0\n"
            "  Files refused: minutes limit          0\n"
            "  Files refused: files quota            0\n"
            "  Files refused: kilobytes quota        1\n"
            "  Files refused: caller denied          0\n"
            "  Files refused: secured only           0\n"
            "  Files refused: password               0\n"
            "  Files refused: held back by time      0\n"
            "\n"
            "Most requested files\n"
            "  File                     Times  Kilobytes\n"
            "  /srv/files/NODELIST.Z42      2        488\n"
            "  /srv/files/A, \"B\".ZIP        1         10\n"
            "\n"
            "Asked for and not got\n"
            "  Name        Why                      Times\n"
            "  NOPE.ZIP    not found                    2\n"
            "  NODELIST    denied: kilobytes quota      1\n"
            "  SECRET.ARC  secured only                 1\n"
            "\n"
            "Callers that took most\n"
            "  Address     Sysop       Requests  Files  Kilobytes\n"
            "  2:5020/1.0  Joe Sample         1      2        254\n"
            "  2:5020/7.0  Eve\\x1B[2J         2      1        244\n"
            "\n"
            "Per day\n"
            "  Day         Requests  Files  Kilobytes\n"
            "  " + day(-2) + "         0      0          0\n"
            "  " + day(-1) + "         2      2        254\n"
            "  " + day(0) + "         1      1        244\n",
            without_moment(r.out, "2:241/5.0", day(0)));

  // Without the server's paths, files of one name are one row.
  r = fenwastat({"--days", "3", "--names", "--csv", "files"});
  EXPECT_EQ(0, r.status()) << r.err;
  // With --names only the file name is kept. A CSV field holding a comma is quoted, with its inner
  // quotes doubled.
  EXPECT_EQ("file,times,kilobytes\nNODELIST.Z42,2,488\n\"A, \"\"B\"\".ZIP\",1,10\n", r.out);

  // A node without FENWA.CNF is reported all the same.
  std::remove((base_ + kSep + "FENWA.CNF").c_str());
  r = fenwastat({"--days", "3"});
  EXPECT_EQ(0, r.status()) << r.err;
  EXPECT_NE(std::string::npos, r.out.find("\nNode unknown (no FENWA.CNF), reported ")) << r.out;
  // Compared after all three runs, so none of them wrote to the store.
  EXPECT_EQ(before, read_file(store_)) << "the store is only read";
}

// The mask takes a caller by any of its addresses; the days narrow it.
TEST_F(FenwastatTest, CsvTablesOfChosenCallersAndDays) {
  // The second case counts only the later request, the one recorded with a zone-1 address. The
  // fourth matches no caller yet lists every totals row. The last, without --days, still covers
  // yesterday and today.
  record_sample_store();
  struct Case {
    std::vector<std::string> args;
    std::string csv;
  } cases[] = {
      {{"--csv", "callers", "--caller", "2:5020/*"},
       "address,sysop,requests,files,kilobytes\n"
       "2:5020/1.0,Joe Sample,1,2,254\n"
       "2:5020/7.0,Eve\\x1B[2J,2,1,244\n"},
      {{"--caller", "1:*/*", "--csv", "callers"},
       "address,sysop,requests,files,kilobytes\n2:5020/7.0,Eve\\x1B[2J,1,1,244\n"},
      {{"--caller", "2:5020/1.0", "--csv", "files"},
       "file,times,kilobytes\n/srv/files/NODELIST.Z42,1,244\n\"/srv/files/A, \"\"B\"\".ZIP\",1,10\n"},
      {{"--caller", "3:*/*", "--csv", "totals", "--days", "1"},
       "what,count\nRequests,0\nFiles sent,0\nKilobytes sent,0\n"
       "Files refused: files limit,0\nFiles refused: kilobytes limit,0\n"
       "Files refused: minutes limit,0\nFiles refused: files quota,0\n"
       "Files refused: kilobytes quota,0\nFiles refused: caller denied,0\n"
       "Files refused: secured only,0\nFiles refused: password,0\n"
       "Files refused: held back by time,0\n"},
      {{"--csv", "days", "--days", "1"}, "day,requests,files,kilobytes\n" + day(0) + ",1,1,244\n"},
      {{"--csv", "days"},
       "day,requests,files,kilobytes\n" + day(-1) + ",2,2,254\n" + day(0) + ",1,1,244\n"},
  };
  for (const Case& c : cases) {
    // Labels each case in failure output by its first two arguments.
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    ProcessResult r = fenwastat(c.args);
    EXPECT_EQ(0, r.status()) << r.err;
    EXPECT_EQ(c.csv, r.out);
    EXPECT_EQ("", r.err);
  }
}

// The hostile name that the console shows escaped is, in a spreadsheet, a
// text and no formula.
TEST_F(FenwastatTest, CsvNeverHandsASpreadsheetAFormula) {
  record_sample_store();
  // A mask without a point still matches 2:5020/7.0.
  ProcessResult r = fenwastat({"--csv", "callers", "--caller", "2:5020/7", "--days", "3"});
  EXPECT_EQ("address,sysop,requests,files,kilobytes\n2:5020/7.0,Eve\\x1B[2J,2,1,244\n", r.out);
  // Its other name, of the request before: the one the report would show
  // had it been the latest.
  RequestStore store;
  std::string error;
  ASSERT_TRUE(store.open(store_, 1000, &error)) << error;
  // A sysop name starting with "=" comes out in CSV behind an apostrophe, so a spreadsheet reads
  // it as text.
  RequestRecord later = request(today_ * kSecondsPerDay + 120, "2:5020/8.0", "=cmd|' /C calc'!A0");
  ASSERT_TRUE(store.record(later, &error)) << error;
  r = fenwastat({"--csv", "callers", "--caller", "2:5020/8"});
  EXPECT_EQ("address,sysop,requests,files,kilobytes\n2:5020/8.0,'=cmd|' /C calc'!A0,1,0,0\n",
            r.out);
}

TEST_F(FenwastatTest, PageIsWrittenWholeInPlaceOfTheOldOne) {
  record_sample_store();
  const std::string page = dir_.file("report.html");
  write_file(page, "old page");
  // The old file's text must be gone. The console stays silent because the report goes only to the
  // page.
  ProcessResult r = fenwastat({"--html", page, "--days", "5"});
  EXPECT_EQ(0, r.status()) << r.err;
  EXPECT_EQ("", r.out);
  EXPECT_EQ("", r.err);
  const std::string html = read_file(page);
  EXPECT_EQ(0u, html.find("<!DOCTYPE html>\n"));
  // "</html>\n" is eight characters, so it must end the page exactly.
  EXPECT_EQ(html.size() - 8, html.rfind("</html>\n"));
  std::size_t bars = 0;
  for (std::size_t at = html.find("<rect "); at != std::string::npos;
       at = html.find("<rect ", at + 1))
    ++bars;
  EXPECT_EQ(10u, bars) << "five days, two series";
  // The escape byte shows on the page in its escaped form, inside a table cell.
  EXPECT_NE(std::string::npos, html.find("<td>Eve\\x1B[2J</td>"));
  // Nothing beside it but the page and the base directory.
  EXPECT_EQ((std::vector<std::string>{"base", "report.html"}), directory_entries(dir_.path()));
}

// Each case starts with no store and records the sample only when asked. Exit code 1 means a
// missing store, 2 a bad environment or argument, and 3 a page that cannot be written.
TEST_F(FenwastatTest, ProblemsAndTheirExitCodes) {
  const std::string empty;
  const std::string missing_dir = dir_.file("no such dir") + kSep + "report.html";
  struct Case {
    const char* what;
    std::vector<std::string> args;
    const std::string* wq;
    bool store;  // record the sample store first
    int exit_code;
    std::string err;
  } cases[] = {
      {"no store", {}, &base_, false, 1,
       "fenwastat: there is no request store " + store_ +
           " yet: the request processor makes it when it answers its first request\n"},
      {"WQ unset", {}, nullptr, true, 2,
       "fenwastat: WQ is not set: it names the base directory that holds the store\n"},
      {"WQ empty", {}, &empty, true, 2,
       "fenwastat: WQ is not set: it names the base directory that holds the store\n"},
      {"unknown argument", {"--top", "5"}, &base_, true, 2,
       "fenwastat: unknown argument \"--top\" (see fenwastat --help)\n"},
      {"bad mask", {"--caller", "2:5020"}, &base_, true, 2,
       "fenwastat: --caller takes a mask zone:net/node.point, each part a number or *, or * "
       "alone; not \"2:5020\"\n"},
      {"page into a missing directory", {"--html", missing_dir}, &base_, true, 3, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::remove(store_.c_str());
    if (c.store) record_sample_store();
    ProcessResult r = fenwastat(c.args, c.wq);
    EXPECT_EQ(c.exit_code, r.status());
    EXPECT_EQ("", r.out);
    if (c.err.empty()) {
      // This message ends in the system's error text, so only its start is compared.
      EXPECT_EQ(0u, r.err.find("fenwastat: cannot write " + missing_dir + ": ")) << r.err;
    } else {
      EXPECT_EQ(c.err, r.err);
    }
    // A run that finds no store must create neither a store nor anything else in the base
    // directory.
    if (!c.store) {
      EXPECT_TRUE(directory_entries(base_).empty()) << "no store is made";
    }
  }
}

// The whole road: the real processor answers two callers and records them;
// fenwastat reports what it recorded.
TEST_F(FenwastatTest, ReportsWhatTheProcessorRecorded) {
  // A files limit of one lets only A.ZIP through for the first caller, so B.ZIP counts as refused
  // by the files limit.
  ConfigRecord config = sample_config();
  config.Maxfiles = 1;
  write_sample_config(base_, config);
  const std::string work = dir_.file("work");
  const std::string pub = dir_.file("pub") + kSep;
  make_directory(work);
  make_directory(pub);
  write_file(base_ + kSep + "NAMES.KLT", "A.ZIP;1;3000 ;\r\nB.ZIP;1;5000 ;\r\n");
  write_file(base_ + kSep + "DIRS.KLT", pub + "\r\n");
  write_file(pub + "A.ZIP", std::string(3000, 'a'));  // 2 kB as the limits count
  write_file(pub + "B.ZIP", std::string(5000, 'b'));  // 4 kB
  Request first;  // Joe_Sample of 2:240/1: B.ZIP passes the files limit
  first.request_list = "A.ZIP\r\nB.ZIP\r\nNONE\r\n";
  Request second;
  second.node = 2;
  second.sysop_name = "Eve_<b>";
  second.request_list = "B.ZIP\r\n";
  for (const Request& request : {first, second}) {
    // The real request processor answers each request and records it in the store under the same
    // base directory.
    ProcessorRun r = run_request(kBin, base_, work, request);
    ASSERT_EQ(0, r.exit_code) << r.console;
  }

  // Totals add 2 and 4 kilobytes to 6. The second caller and B.ZIP come first here, having the
  // more kilobytes. The mask 2:240/1 keeps only the first caller's day.
  struct Case {
    std::vector<std::string> args;
    std::string csv;
  } cases[] = {
      {{"--csv", "totals"},
       "what,count\nRequests,2\nFiles sent,2\nKilobytes sent,6\n"
       "Files refused: files limit,1\nFiles refused: kilobytes limit,0\n"
       "Files refused: minutes limit,0\nFiles refused: files quota,0\n"
       "Files refused: kilobytes quota,0\nFiles refused: caller denied,0\n"
       "Files refused: secured only,0\nFiles refused: password,0\n"
       "Files refused: held back by time,0\n"},
      {{"--csv", "callers"},
       "address,sysop,requests,files,kilobytes\n2:240/2.0,Eve_<b>,1,1,4\n"
       "2:240/1.0,Joe_Sample,1,1,2\n"},
      {{"--csv", "files"}, "file,times,kilobytes\n" + pub + "B.ZIP,1,4\n" + pub + "A.ZIP,1,2\n"},
      {{"--csv", "days", "--days", "1", "--caller", "2:240/1"},
       "day,requests,files,kilobytes\n" + day(0) + ",1,1,2\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[1]);
    ProcessResult r = fenwastat(c.args);
    EXPECT_EQ(0, r.status()) << r.err;
    EXPECT_EQ(c.csv, r.out);
    EXPECT_EQ("", r.err);
  }
}

TEST_F(FenwastatTest, AFileThatIsNoStoreIsNamedAndLeftAlone) {
  // A text file in the store's place must be refused with exit code 3 and left byte for byte as it
  // was.
  write_file(store_, "NAMES.KLT;1;20 ;\r\n");
  ProcessResult r = fenwastat({});
  EXPECT_EQ(3, r.status());
  EXPECT_EQ("fenwastat: cannot read the request store " + store_ +
                ": cannot read the store: file is not a database\n",
            r.err);
  EXPECT_EQ("NAMES.KLT;1;20 ;\r\n", read_file(store_));
}

// Runs |sql| on the store as someone who may write it would.
void change_store(const std::string& path, const std::string& sql) {
  // Opens the store for writing, unlike fenwastat, and runs all of |sql| in one call. A failing
  // statement is reported with SQLite's message.
  sqlite3* db = nullptr;
  ASSERT_EQ(SQLITE_OK, sqlite3_open(path.c_str(), &db));
  EXPECT_EQ(SQLITE_OK, sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr))
      << sqlite3_errmsg(db);
  sqlite3_close(db);
}

// Ids are the store's, any 64-bit numbers: one of 4*10^18 is reported like
// any other, in memory that grows with the requests, not with their ids.
TEST_F(FenwastatTest, AnyIdIsReadInBoundedMemory) {
  record_sample_store();
  const ProcessResult before = fenwastat({"--days", "3"});
  ASSERT_EQ(0, before.status()) << before.err;
  // The second id is the largest a signed 64-bit integer can hold.
  for (const char* id : {"4000000000000000000", "9223372036854775807"}) {
    SCOPED_TRACE(id);
    // Moves request 3 and the rows in two tables that point to it onto the new id. The report must
    // come out unchanged.
    change_store(store_, std::string("UPDATE requests SET id = ") + id + " WHERE id = 3;" +
                             "UPDATE caller_addresses SET request_id = " + id +
                             " WHERE request_id = 3;" + "UPDATE sent_files SET request_id = " +
                             id + " WHERE request_id = 3;");
    ProcessResult r = fenwastat({"--days", "3"});
    EXPECT_EQ(0, r.status());
    EXPECT_EQ("", r.err);
    EXPECT_EQ(before.out, r.out);
    // Moves the rows back to id 3, so the next id's update finds them again.
    change_store(store_, std::string("UPDATE requests SET id = 3 WHERE id = ") + id + ";" +
                             "UPDATE caller_addresses SET request_id = 3 WHERE request_id = " +
                             id + ";" + "UPDATE sent_files SET request_id = 3 WHERE request_id = " +
                             id + ";");
  }
}

// What another user may put in the store's place is refused at once, named,
// and left as it was: a view under a table's name (a recursive one would
// never end), a FIFO (an open would wait for a writer for good), a link.
TEST_F(FenwastatTest, AStoreFromElsewhereIsReadOnlyAsTheStore) {
  // Each case plants something else in the store's place or in its write-ahead log's place. Only
  // the view case runs on Windows.
  struct Case {
    const char* what;
    std::function<void(const std::string& store)> plant;
    std::string error;  // after "cannot read the request store PATH: "
  } cases[] = {
      {"a recursive view",
       [](const std::string& store) {
         change_store(store,
                      "DROP TABLE denials; CREATE VIEW denials AS WITH RECURSIVE n(x) AS "
                      "(SELECT 1 UNION ALL SELECT x + 1 FROM n) SELECT x AS request_id, "
                      "'files' AS kind, 1 AS count FROM n");
       },
       "\"denials\" is a view, not a table of the request store"},
#ifndef _WIN32
      {"a FIFO",
       [](const std::string& store) {
         std::remove(store.c_str());
         // A FIFO holds no data, and opening it to read would wait for a writer, so it must be
         // refused by its kind.
         ASSERT_EQ(0, mkfifo(store.c_str(), 0600));
       },
       "it is not a regular file"},
      {"a link to a store",
       [this](const std::string& store) {
         // The link leads to a valid store elsewhere and is refused all the same.
         const std::string elsewhere = dir_.file("elsewhere.db");
         std::rename(store.c_str(), elsewhere.c_str());
         ASSERT_EQ(0, symlink(elsewhere.c_str(), store.c_str()));
       },
       "it is a symbolic link"},
      {"a link that leads nowhere",
       [this](const std::string& store) {
         std::remove(store.c_str());
         ASSERT_EQ(0, symlink(dir_.file("nowhere.db").c_str(), store.c_str()));
       },
       "it is a symbolic link"},
      {"a FIFO as its write-ahead log",
       [](const std::string& store) {
         std::remove((store + "-wal").c_str());
         ASSERT_EQ(0, mkfifo((store + "-wal").c_str(), 0600));
       },
       "its wal file " + store_ + "-wal is not a regular file"},
#endif  // _WIN32
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every entry of the base directory is removed, including an earlier case's WAL FIFO, and then
    // a fresh sample store is recorded.
    for (const std::string& name : directory_entries(base_)) std::remove((base_ + kSep + name).c_str());
    std::remove(dir_.file("elsewhere.db").c_str());
    record_sample_store();
    c.plant(store_);
    // The kind link_status reports before the run must match the kind after it, so the planted
    // thing was neither replaced nor removed.
    const platform::FileKind kind = platform::link_status(store_).Kind;
    ProcessResult r = fenwastat({});
    EXPECT_EQ(3, r.status());
    EXPECT_EQ("", r.out);
    EXPECT_EQ("fenwastat: cannot read the request store " + store_ + ": " + c.error + "\n", r.err);
    EXPECT_EQ(kind, platform::link_status(store_).Kind);
  }
}

}  // namespace
