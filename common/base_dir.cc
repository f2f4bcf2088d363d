#include "base_dir.h"

#include "platform.h"
#include "text.h"

const char kConfigFileName[] = "FENWA.CNF";
const char kNameIndexFileName[] = "NAMES.KLT";
const char kDirIndexFileName[] = "DIRS.KLT";
const char kReplyFileName[] = "FENWA002.PKT";

namespace {
constexpr char kReplyPacketPrefix[] = "FE";
}  // namespace

std::string reply_packet_name(unsigned number) {
  return format("%s%06X.PKT", kReplyPacketPrefix, number & 0xFFFFFF);
}

bool is_reply_packet_name(std::string_view name) {
  if (name.size() != 12 || name.substr(0, 2) != kReplyPacketPrefix || name.substr(8) != ".PKT")
    return false;
  for (char c : name.substr(2, 6))
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
  return true;
}

bool lookup_base_dir(std::string* base_dir) {
  // An empty WQ would put the shared files into the root directory: it
  // counts as no WQ at all.
  const char* value = platform::get_env("WQ");
  if (!value || !*value) return false;
  *base_dir = value;
  return true;
}

std::string shared_file_path(const std::string& base_dir, const char* file_name) {
  return base_dir + platform::kPathSeparator + file_name;
}
