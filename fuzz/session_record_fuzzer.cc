// The session-information record as a mailer, or anything in its place,
// hands it to the request processor.  Oracle: the name fits its field and
// holds no NUL, and encoding what was read gives a record that reads back
// the same.
#include "fuzz_util.h"
#include "session_record.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const SessionInfo info = decode_session_record(std::string(as_text(data, size)));
  FUZZ_CHECK(info.RemoteName.size() <= kSessionNameCapacity);
  FUZZ_CHECK(info.RemoteName.find('\0') == std::string::npos);
  const std::string record = encode_session_record(info.RemoteName, info.RemoteAddress);
  FUZZ_CHECK(record.size() == kSessionRecordSize);
  const SessionInfo again = decode_session_record(record);
  FUZZ_CHECK(again.RemoteName == info.RemoteName);
  const FidoAddress &a = info.RemoteAddress, &b = again.RemoteAddress;
  FUZZ_CHECK(a.zone == b.zone && a.net == b.net && a.node == b.node && a.point == b.point);
  return 0;
}
