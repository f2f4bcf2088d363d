// The response list that fenwasrif hands the mailer, made from the
// processor's list (whose lines come from the names of files in the
// areas).  Oracle: a packet in the base directory comes first, every line the mailer gets is a
// line of the processor's list ending as it ended, and none holds a path
// that the mailer would cut at a blank.
#include "fuzz_util.h"
#include "response_list.h"

namespace {

const char kBaseDir[] = "/fido";
const char kPacket[] = "/fido/FE0A1B2C.PKT";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string list(as_text(data, size));
  // Mostly past the first-line check, which is where the rest is read.
  if (!list.empty() && (list[0] & 1)) list = "-" + std::string(kPacket) + "\r\n" + list.substr(1);
  ResponseListRewrite rewrite;
  if (!rewrite_response_list(list, kBaseDir, &rewrite)) return 0;
  // Only a packet in the base directory can stand first: the mailer
  // erases it.
  FUZZ_CHECK(rewrite.Packet.rfind("/fido/", 0) == 0 && rewrite.Packet.size() == 18);
  FUZZ_CHECK(rewrite.Packet.find_first_of("/.", 6) == 14);
  std::size_t searched = list.find('\n');
  searched = searched == std::string::npos ? list.size() : searched + 1;
  const std::string first = list.substr(0, searched);
  FUZZ_CHECK(first.compare(0, rewrite.Packet.size() + 1, "-" + rewrite.Packet) == 0);
  FUZZ_CHECK(rewrite.Text.compare(0, first.size(), first) == 0);
  for (std::size_t begin = first.size(); begin < rewrite.Text.size();) {
    std::size_t end = rewrite.Text.find('\n', begin);
    end = end == std::string::npos ? rewrite.Text.size() : end + 1;
    const std::string line = rewrite.Text.substr(begin, end - begin);
    const std::string path = line.substr(1, line.find_first_of("\r\n") - 1);
    FUZZ_CHECK(path.find_first_of(" \t") == std::string::npos);
    // In order, and whole: at the start of a line of the processor's list.
    const std::size_t at = list.find("\n" + line, searched - 1);
    FUZZ_CHECK(at != std::string::npos);
    searched = at + 1 + line.size();
    begin = end;
  }
  for (const std::string& left_out : rewrite.LeftOut)
    FUZZ_CHECK(left_out.find_first_of(" \t") != std::string::npos);
  return 0;
}
