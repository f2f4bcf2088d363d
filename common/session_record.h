// The mailer's session-information record: the caller's sysop name and
// address at fixed offsets of a 324-byte block.  The request processor
// reads it; the SRIF bridge and the test mailer write it.
#ifndef FENWA_COMMON_SESSION_RECORD_H_
#define FENWA_COMMON_SESSION_RECORD_H_

#include <cstddef>
#include <string>

#include "config.h"

constexpr std::size_t kSessionRecordSize = 324;
// Bytes of the sysop-name field; a longer name is cut to this.
constexpr std::size_t kSessionNameCapacity = 80;

struct SessionInfo {
  std::string RemoteName;
  FidoAddress RemoteAddress;
};

// The record for |name| (cut to its field) and |address|, every other byte 0.
std::string encode_session_record(const std::string& name, const FidoAddress& address);

// What a record holds.  A short record yields what it holds, missing bytes
// counting as 0; a name length above the field's capacity is taken as the
// capacity, and a NUL ends the name.
SessionInfo decode_session_record(const std::string& bytes);

#endif  // FENWA_COMMON_SESSION_RECORD_H_
