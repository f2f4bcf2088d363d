/*
 * Turns a request number into a request without keeping any list. mix scrambles n, and the bits of
 * the result pick the caller and how many names it asks for. Each name's own scramble, of the
 * result plus its line, picks its file and whether it is found. record_samples writes all count of
 * them through RequestStore in one transaction and rolls back on the first failure.
 */
#include "sample_requests.h"

#include <sqlite3.h>

#include "report.h"

const std::vector<std::string> kSampleSysops = {
    "Joe Sample",
    "<script>alert(1)</script>",
    "\"><img src=x onerror=alert(2)>",
    "=HYPERLINK(\"http://x.invalid\",\"y\")",
    "Eve\x1B]0;owned\x07\r\nX",
    "Hans M\xFCller",
    "J\xC3\xBCrgen & Co",
    "Ada, \"the\" Lovelace",
};

namespace {

// A fixed scramble of |n|, so that neighbours differ.
std::uint64_t mix(std::uint64_t n) {
  n ^= n >> 33;
  n *= 0xff51afd7ed558ccdULL;
  n ^= n >> 33;
  n *= 0xc4ceb9fe1a85ec53ULL;
  n ^= n >> 33;
  return n;
}

std::string caller_address(int caller) {
  // Caller 123 becomes 2:5001/23.0; with fewer than 100 callers, every node lies in net 5000.
  return "2:" + std::to_string(5000 + caller / 100) + "/" + std::to_string(caller % 100) + ".0";
}

std::string caller_sysop(int caller) {
  const std::size_t kinds = kSampleSysops.size();
  std::string name = kSampleSysops[static_cast<std::size_t>(caller) % kinds];
  // With eight names, caller 9 gets the second name followed by " 9", so no two callers share a
  // sysop name.
  if (static_cast<std::size_t>(caller) >= kinds) name += " " + std::to_string(caller);
  return name;
}

const char* const kDenialKindsUsed[] = {"files", "kb", "quota kb", "password"};

}  // namespace

RequestRecord sample_request(std::int64_t n, const SampleShape& shape) {
  const std::uint64_t r = mix(static_cast<std::uint64_t>(n));
  const int caller = static_cast<int>(r % static_cast<std::uint64_t>(shape.callers));
  const std::int64_t span = shape.days * kSecondsPerDay;
  RequestRecord record;
  // Request n lies n/count of the way through the span, from the start of its first day: with days
  // 7 and count 100, request 50 falls 302400 seconds, three and a half days, after that start.
  record.Time = (shape.today - shape.days + 1) * kSecondsPerDay + n * span / shape.count;
  record.Address = caller_address(caller);
  record.Addresses = {record.Address};
  // Every third caller also has an address in zone 1, so a mask can take it by its second address
  // alone.
  if (caller % 3 == 0) record.Addresses.push_back("1:" + std::to_string(100 + caller) + "/1.0");
  record.Sysop = caller_sysop(caller);
  record.Secured = caller % 4 == 0;
  const int names = 1 + static_cast<int>((r >> 20) % 3);
  for (int line = 1; line <= names; ++line) {
    const std::uint64_t pick = mix(r + static_cast<std::uint64_t>(line));
    const std::string file = "FILE" + std::to_string(pick % 60) + ".ZIP";
    // One name in five is not found, one is denied with a denial on its own line, and the other
    // three are found with one file sent.
    switch (pick % 5) {
      case 0:
        record.Names.push_back({"NOPE" + std::to_string(pick % 7), "not found", 0});
        break;
      case 1:
        record.Names.push_back({file, "denied", 0});
        record.Denials.push_back({line, file, 1, kDenialKindsUsed[(pick >> 8) % 4], ""});
        break;
      default:
        record.Names.push_back({file, "found", 1});
        record.Files.push_back({line, "/srv/files/" + file, 1000 + (pick >> 12) % 900000});
        break;
    }
  }
  return record;
}

bool record_samples(const std::string& path, const SampleShape& shape, std::string* error) {
  RequestStore store;
  if (!store.open(path, 10000, error) || !store.begin(error)) return false;
  // A million requests touch more of the store than SQLite's own cache
  // holds; without this they take minutes.
  sqlite3_exec(store.handle(), "PRAGMA cache_size=-262144", nullptr, nullptr, nullptr);
  for (std::int64_t n = 0; n < shape.count; ++n) {
    if (!store.record(sample_request(n, shape), error)) {
      store.rollback();
      return false;
    }
  }
  return store.commit(error);
}
