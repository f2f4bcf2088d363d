// SOURCES.KLT as a full disk, a crash or an editor may leave it in the
// base directory; kltidx2 --if-changed reads it back.  Oracle: the reader
// ends on any bytes, and since there is no index stamp here, every record
// gets one of the reasons that need no look at a source: what is wrong
// with the record, or that the index is not the one recorded.  A record
// whose form is right but that names no complete index is never current.
#include <set>
#include <string>
#include <vector>

#include "fuzz_util.h"
#include "sources_record.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::set<std::string> kReasons = {
      "the record is incomplete", "the record is damaged", "the record is of another version",
      "the index is not the one recorded", "other lists than last time",
      "other setting files than last time"};
  static const std::vector<std::string> kLists = {"/nonexistent/dirs.lst",
                                                  "/nonexistent/alias.lst",
                                                  "/nonexistent/secure.lst"};
  const std::string& record = input_file(as_text(data, size));
  static const std::vector<std::string> kSettings = {"/nonexistent/FENWA.SET",
                                                     "/nonexistent/FENWA.CNF"};
  const std::string reason =
      reason_to_rebuild(record, "/nonexistent/STAMP.KLT", kLists, kSettings);
  FUZZ_CHECK(kReasons.count(reason) == 1);
  return 0;
}
