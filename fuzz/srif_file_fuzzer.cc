// The SRIF file, written by the mailer from what the caller said about
// itself.  Oracle: a session that passes the check has an address that
// reads back the same once written out, and no message carries a control
// byte once made printable.
#include <cstdio>

#include "fuzz_util.h"
#include "srif_file.h"
#include "text.h"

namespace {

void check_printable(const std::string& text) {
  for (char c : printable(text)) FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const SrifSession session = parse_srif(std::string(as_text(data, size)));
  for (const std::string* value : {&session.Sysop, &session.MainAka, &session.Baud,
                                   &session.RequestList, &session.ResponseList,
                                   &session.CalledAka}) {
    FUZZ_CHECK(value->find('\n') == std::string::npos);
    check_printable(*value);
  }
  SrifNumbers numbers;
  std::string problem;
  if (!check_srif(session, &numbers, &problem)) {
    FUZZ_CHECK(!problem.empty());
    check_printable(problem);
    return 0;
  }
  FUZZ_CHECK(!session.RequestList.empty() && !session.ResponseList.empty());
  const FidoAddress& a = numbers.Caller;
  char text[64];
  std::snprintf(text, sizeof text, "%u:%u/%u.%u", a.zone, a.net, a.node, a.point);
  FidoAddress again;
  FUZZ_CHECK(parse_fido_address(text, &again));
  FUZZ_CHECK(again.zone == a.zone && again.net == a.net && again.node == a.node &&
             again.point == a.point);
  std::uint16_t speed;
  FUZZ_CHECK(parse_capped_speed(std::to_string(numbers.Speed), &speed) && speed == numbers.Speed);
  return 0;
}
