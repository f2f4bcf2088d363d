// FENWA.CNF as anyone with write access to the base directory may leave it.
// Oracle: whatever the reader takes, the writer writes back in a form the
// reader takes again unchanged, and the texts fit their fields.
#include "config.h"
#include "fuzz_util.h"

namespace {

bool same(const ConfigRecord& a, const ConfigRecord& b) {
  const FidoAddress &x = a.OwnAddress, &y = b.OwnAddress;
  return x.zone == y.zone && x.net == y.net && x.node == y.node && x.point == y.point &&
         a.SysopName == b.SysopName && a.Logfile == b.Logfile && a.Maxkb == b.Maxkb &&
         a.Minbps == b.Minbps && a.Maxfiles == b.Maxfiles && a.Maxtime == b.Maxtime &&
         a.SecureMaxkb == b.SecureMaxkb && a.SecureMaxfiles == b.SecureMaxfiles &&
         a.SecureMaxtime == b.SecureMaxtime;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  for (bool accept_revision_8 : {false, true}) {
    ConfigRecord record;
    const ConfigReadResult result =
        read_config(input_file(as_text(data, size)), accept_revision_8, &record);
    if (result != ConfigReadResult::kRevision9 && result != ConfigReadResult::kRevision8) continue;
    FUZZ_CHECK(record.SysopName.size() < kSysopNameCapacity);
    FUZZ_CHECK(record.Logfile.size() < kLogfileCapacity);
    FUZZ_CHECK(record.SysopName.find('\0') == std::string::npos);
    FUZZ_CHECK(record.Logfile.find('\0') == std::string::npos);
    ConfigRecord again;
    FUZZ_CHECK(read_config(input_file(encode_config(record)), false, &again) ==
               ConfigReadResult::kRevision9);
    FUZZ_CHECK(same(record, again));
  }
  return 0;
}
