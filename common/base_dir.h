// The base directory: the mailer's home directory, named by WQ, where all
// programs find their shared files.
#ifndef FENWA_COMMON_BASE_DIR_H_
#define FENWA_COMMON_BASE_DIR_H_

#include <string>

// The value of WQ, used unchanged; false when WQ is not set or empty.
bool lookup_base_dir(std::string* base_dir);

// |base_dir|, the platform's separator and |file_name|.  The separator is
// always put in, whatever |base_dir| ends with.
std::string shared_file_path(const std::string& base_dir, const char* file_name);

// Longest path to a shared file that the programs accept.
constexpr std::size_t kMaxSharedPath = 79;

// Fixed names of the shared files.
extern const char kConfigFileName[];     // "FENWA.CNF"
extern const char kNameIndexFileName[];  // "NAMES.KLT"
extern const char kDirIndexFileName[];   // "DIRS.KLT"
extern const char kReplyFileName[];      // "FENWA002.PKT"

#endif  // FENWA_COMMON_BASE_DIR_H_
