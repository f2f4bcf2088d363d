// The base directory: the mailer's home directory, named by WQ, where all
// programs find their shared files.
#ifndef FENWA_COMMON_BASE_DIR_H_
#define FENWA_COMMON_BASE_DIR_H_

#include <string>
#include <string_view>

// The value of WQ, used unchanged; false when WQ is not set or empty.
bool lookup_base_dir(std::string* base_dir);

// "--base DIR" or "--base=DIR" as the first argument names the base
// directory in place of WQ: it is taken off |argv| and set as WQ, so that
// the programs this one starts find the same base directory and an exec
// line or a timer needs no environment.  False, with |problem| set, when
// no directory follows.
bool take_base_option(int* argc, char** argv, std::string* problem);

// |base_dir|, the platform's separator and |file_name|.  The separator is
// always put in, whatever |base_dir| ends with.
std::string shared_file_path(const std::string& base_dir, const char* file_name);

// Longest path to a shared file that the programs accept.
constexpr std::size_t kMaxSharedPath = 79;

// Fixed names of the shared files.
extern const char kConfigFileName[];     // "FENWA.CNF"
extern const char kNameIndexFileName[];  // "NAMES.KLT"
extern const char kDirIndexFileName[];   // "DIRS.KLT"
extern const char kReplyFileName[];      // "FENWA002.PKT", the processor's packet of old

// The reply packet of one processor run: "FE", six hex digits and ".PKT",
// the 8.3 form tossers take for a packet.  |number| gives the six digits.
std::string reply_packet_name(unsigned number);
// Whether |name| has that form, so that the processor may remove its own
// old packets and the bridge knows a reply when the processor names one.
bool is_reply_packet_name(std::string_view name);

#endif  // FENWA_COMMON_BASE_DIR_H_
