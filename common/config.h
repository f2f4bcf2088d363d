// The configuration record and its file "FENWA.CNF": revision 9, and the
// older revision 8 that the editor converts.  One reader and one writer for
// both programs, so that they always agree on the field order.
#ifndef FENWA_COMMON_CONFIG_H_
#define FENWA_COMMON_CONFIG_H_

#include <cstdint>
#include <string>

struct FidoAddress {
  std::uint16_t zone = 0;
  std::uint16_t net = 0;
  std::uint16_t node = 0;
  std::uint16_t point = 0;
};

// This system's address until the operator sets one.
FidoAddress default_node_address();

// Bytes that each text field holds, its terminating NUL included.
constexpr std::size_t kSysopNameCapacity = 35;
constexpr std::size_t kLogfileCapacity = 80;

struct ConfigRecord {
  FidoAddress OwnAddress;
  std::string SysopName;
  std::string Logfile;
  std::uint16_t Maxkb = 0;
  std::uint16_t Minbps = 0;
  std::uint16_t Maxfiles = 0;
  std::uint16_t Maxtime = 0;
  std::uint16_t SecureMaxkb = 0;
  std::uint16_t SecureMaxfiles = 0;
  std::uint16_t SecureMaxtime = 0;
};

// What the editor starts with when there is no usable file.
ConfigRecord new_configuration();
// What the request processor runs with when there is no usable file.
ConfigRecord fallback_configuration();

enum class ConfigReadResult {
  kRevision9,      // all fields read
  kRevision8,      // read and converted: the secure limits copy the normal ones
  kCannotOpen,     // the file could not be opened
  kWrongRevision,  // another revision byte, an empty file, or (for readers
                   // that refuse it) revision 8
  kUnusable,       // the file ends early or a text has no NUL within its field
};

// Reads |path| into |record|.  Revision 8 is accepted only when
// |accept_revision_8| is set.  |record| is changed only when the result is
// kRevision9 or kRevision8.
ConfigReadResult read_config(const std::string& path, bool accept_revision_8,
                             ConfigRecord* record);

// The revision-9 bytes of |record|, end byte included.
std::string encode_config(const ConfigRecord& record);

// Writes |record| as revision 9.  The new file is completed beside the old
// one and then renamed over it, so a failed write leaves the old file whole.
enum class ConfigWriteResult { kWritten, kCannotCreate, kWriteFailed };
ConfigWriteResult write_config(const std::string& path, const ConfigRecord& record);

#endif  // FENWA_COMMON_CONFIG_H_
