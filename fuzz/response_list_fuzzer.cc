// The response list that fenwasrif hands the mailer, made from the
// processor's list (whose lines come from the names of files in the
// areas).  Oracle: the packet comes first, every line the mailer gets is a
// line of the processor's list ending as it ended, and none holds a path
// that the mailer would cut at a blank.
#include "fuzz_util.h"
#include "response_list.h"

namespace {

const char kProcessorPacket[] = "/fido/FENWA002.PKT";
const char kPacket[] = "/fido/0A1B2C3D.PKT";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string list(as_text(data, size));
  // Mostly past the first-line check, which is where the rest is read.
  if (!list.empty() && (list[0] & 1)) list = "-" + std::string(kProcessorPacket) + "\r\n" + list.substr(1);
  ResponseListRewrite rewrite;
  if (!rewrite_response_list(list, kProcessorPacket, kPacket, &rewrite)) return 0;
  const std::string first = "-" + std::string(kPacket) + "\r\n";
  FUZZ_CHECK(rewrite.Text.compare(0, first.size(), first) == 0);
  std::size_t searched = list.find('\n');
  searched = searched == std::string::npos ? list.size() : searched + 1;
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
