// The request store "FENWA.DB" in the base directory: an SQLite database
// in which every processor run that answers records its request, from which
// the quotas are counted, and which the statistics read.
//
// The schema below is the contract between the programs that write and
// read the store.  Columns may be added in later versions, never renamed or
// given another meaning; a reader checks PRAGMA user_version and takes
// every version from 1 up to the newest it knows.
//
// Times are seconds since 1970-01-01 00:00 UTC.  Addresses are written
// "zone:net/node.point", the point always given ("2:5020/1.0").  Text from
// the caller (sysop name, requested names, IP) is stored as the session
// gave it, byte for byte: a reader makes it printable itself.
#ifndef FENWA_COMMON_REQUEST_STORE_H_
#define FENWA_COMMON_REQUEST_STORE_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

extern const char kRequestStoreFileName[];  // "FENWA.DB"

// The version this program writes into PRAGMA user_version.
constexpr int kRequestStoreVersion = 1;

// The schema of version 1, as this program creates it.
//
// requests: one row per answered request.
//   id         the request; the other tables name it in request_id
//   time       when the run answered
//   sysop      the caller's sysop name
//   address    the caller's main address (the session record's)
//   secured    1 for a secured (password-protected) session, else 0
//   listed     1 when one of the caller's addresses is listed, 0 when none is,
//              NULL when the mailer did not say
//   caller_ip  the caller's IP or caller ID as the mailer gave it, NULL
//              when it did not
//   rule       the "Caller" line of FENWA.SET that decided, as written;
//              NULL when none took the caller
//   files      files listed to send (magic targets included)
//   kb         their kilobytes, each file's size / 1024 rounded down and
//              summed, as the limits count them
//   bytes      their bytes
// caller_addresses: every address the caller presented, the main one
//   included, one row each; quotas are counted per address through it.
// requested_names: one row per requested name taken (a name asked twice
//   is one row); line counts from 1 in the order of the request.
//   result     the name's answer, one of the words of kNameResults
//   files      files of this name listed to send
// sent_files: one row per file listed to send: the requested name (line)
//   that listed it, its full path and size in bytes.
// denials: one row per denial the reply reports.
//   line       the requested name
//   file       the denied file's name in capitals; NULL for a line that
//              sums several denials, or when the whole name was refused
//   count      files this row stands for (1, or the number summed)
//   kind       one of the words of kDenialKinds
//   detail     for a limit, quota or caller rule: the setting that denied,
//              as the log names it; else NULL
extern const char kRequestStoreSchema[];

// requested_names.result:
//   "found"          at least one file of the name is listed to send
//   "not found"      nothing in the index matched
//   "denied"         every file was denied (see denials)
//   "secured only"   the files lie in secured-only areas
//   "not available"  matched, but nothing could be sent (gone, unreadable,
//                    wrong password, held back by time)
//   "refused"        a "Caller ... Deny" rule refused the whole request
//   "metacommand"    a line starting with "%"
extern const char* const kNameResults[];  // ends with nullptr

// denials.kind:
//   "files" "kb" "minutes"  a per-request limit (FENWA.CNF, or a "Caller
//                           ... Limit" rule) was reached
//   "quota files" "quota kb" a "Quota" line was reached, or the store
//                           could not count it
//   "deny"                  a "Caller ... Deny" rule
//   "secured only"          a secured-only file to an ordinary session
//   "password"              a missing or wrong password
//   "held back"             an update request's time held the file back
extern const char* const kDenialKinds[];  // ends with nullptr

struct RecordedName {
  std::string Name;
  std::string Result;  // a word of kNameResults
  int Files = 0;
};

struct RecordedFile {
  int Line = 0;  // the requested name, from 1
  std::string Path;
  std::uint64_t Bytes = 0;
};

struct RecordedDenial {
  int Line = 0;
  std::string File;  // empty: NULL
  int Count = 1;
  std::string Kind;    // a word of kDenialKinds
  std::string Detail;  // empty: NULL
};

// One answered request, as recorded.
struct RequestRecord {
  std::int64_t Time = 0;
  std::string Sysop;
  std::string Address;                 // the main address
  std::vector<std::string> Addresses;  // all of them; the main one is added when missing
  bool Secured = false;
  int Listed = -1;       // 1, 0, or -1 for unknown
  std::string CallerIp;  // empty: unknown
  std::string Rule;      // empty: none
  std::vector<RecordedName> Names;
  std::vector<RecordedFile> Files;
  std::vector<RecordedDenial> Denials;
};

// What one address took over a span of time.
struct Usage {
  std::int64_t Files = 0;
  std::int64_t Kb = 0;
  std::int64_t Oldest = 0;  // the oldest counted request that took something; 0 for none
};

struct sqlite3;

// The pages (4 KB) the store's write-ahead log may hold before the commit
// that passes them empties it into the store: a run reads the whole log
// when it opens the store.
constexpr int kWalCheckpointPages = 256;

// An open store.  Every call returns false on failure with |*error| saying
// what SQLite said; the store then stays usable for rollback() and close.
class RequestStore {
 public:
  RequestStore();
  ~RequestStore();
  RequestStore(const RequestStore&) = delete;
  RequestStore& operator=(const RequestStore&) = delete;

  // Opens |path| to record and count, creating it with the schema when it
  // is missing or empty, in write-ahead-log mode.  The store and its -wal
  // and -shm files are opened only as regular files of the user this
  // program runs as, never through a link, and are made readable and
  // writable by that user alone: they hold every caller's address and
  // requests, and whoever may read them may also lock them.  Every wait
  // for another run, the making of the store included, lasts up to
  // |wait_ms| milliseconds before it fails.  Fails for a store of a newer
  // version than this program knows.
  bool open(const std::string& path, int wait_ms, std::string* error);

  enum class Opened { kOpened, kMissing, kFailed };
  // Opens |path| only to read it: never creates, changes or follows a link
  // to it, and takes a store of another user too (a sysop reading the
  // mailer's).  kMissing when nothing is there.  The reader checks the
  // version itself.
  Opened open_to_read(const std::string& path, int wait_ms, std::string* error);
  bool is_open() const { return db_ != nullptr; }

  // A write transaction, taken at once: whoever counts under it sees
  // every request recorded before and none recorded until commit().
  bool begin(std::string* error);
  bool commit(std::string* error);
  void rollback();
  bool in_transaction() const { return in_transaction_; }

  // What |address| took in the requests recorded at |since| or later.
  bool usage(const std::string& address, std::int64_t since, Usage* usage, std::string* error);

  // Records |record|; inside begin()/commit() or as a transaction of its own.
  bool record(const RequestRecord& record, std::string* error);

  // Removes at most |max_requests| requests older than |before|, oldest
  // first, with all their rows; |*removed| says how many went.
  bool remove_older(std::int64_t before, int max_requests, int* removed, std::string* error);

  sqlite3* handle() const { return db_; }

 private:
  bool connect(const std::string& path, int flags, int wait_ms, std::string* error);
  bool execute(const char* sql, std::string* error);
  bool use_wal(std::string* error);
  bool check_version(std::int64_t* found, std::string* error);
  bool read_version(std::int64_t* version, std::string* error);
  bool create_schema(std::string* error);

  bool record_rows(const RequestRecord& record, std::string* error);

  static int after_commit(void* store, sqlite3* db, const char* name, int pages);

  struct Recording;
  sqlite3* db_ = nullptr;
  std::unique_ptr<Recording> recording_;
  int wait_ms_ = 0;
  bool in_transaction_ = false;
};

// "zone:net/node.point" of an address.
struct FidoAddress;
std::string address_text(const FidoAddress& address);

// The seconds of |days| days.
constexpr std::int64_t days_in_seconds(int days) { return std::int64_t{days} * 24 * 60 * 60; }

#endif  // FENWA_COMMON_REQUEST_STORE_H_
