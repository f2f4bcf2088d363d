/*
 * Finds the base directory from WQ or from a leading --base option, and builds paths to the shared
 * files in it. It also names and recognises the reply packet of each processor run.
 */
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
  // The mask keeps the low six hex digits, so 0x1234567 gives "FE234567.PKT".
  return format("%s%06X.PKT", kReplyPacketPrefix, number & 0xFFFFFF);
}

bool is_reply_packet_name(std::string_view name) {
  // Twelve characters: two of prefix, six digits and four of ".PKT". The digits must be capital
  // hex, as %X writes them.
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

bool take_base_option(int* argc, char** argv, std::string* problem) {
  if (*argc < 2) return true;
  const std::string_view first = argv[1];
  constexpr std::string_view kOption = "--base";
  int taken = 0;
  std::string directory;
  if (first == kOption) {
    if (*argc < 3) {
      *problem = "a directory must follow --base";
      return false;
    }
    directory = argv[2];
    taken = 2;
  } else if (first.substr(0, kOption.size() + 1) == "--base=") {
    directory = std::string(first.substr(kOption.size() + 1));
    taken = 1;
  } else {
    return true;
  }
  if (directory.empty()) {
    *problem = "a directory must follow --base";
    return false;
  }
  // WQ is set before argv changes, so a failure leaves the arguments as they were.
  if (!platform::set_env("WQ", directory.c_str())) {
    *problem = "cannot set WQ to " + directory;
    return false;
  }
  // The loop reaches argv[*argc] and so moves the closing null pointer down too. With argc 4 and
  // taken 2, argv[1] gets argv[3] and argv[2] gets argv[4].
  for (int i = 1; i + taken <= *argc; ++i) argv[i] = argv[i + taken];
  *argc -= taken;
  return true;
}

std::string shared_file_path(const std::string& base_dir, const char* file_name) {
  return base_dir + platform::kPathSeparator + file_name;
}
