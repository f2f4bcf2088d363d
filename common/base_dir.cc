#include "base_dir.h"

#include "platform.h"

const char kConfigFileName[] = "FENWA.CNF";
const char kNameIndexFileName[] = "NAMES.KLT";
const char kDirIndexFileName[] = "DIRS.KLT";
const char kReplyFileName[] = "FENWA002.PKT";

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
