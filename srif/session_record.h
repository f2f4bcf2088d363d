// The session-information record that the request processor reads: the
// caller's sysop name and address at fixed offsets of a 324-byte block.
#ifndef FENWA_SRIF_SESSION_RECORD_H_
#define FENWA_SRIF_SESSION_RECORD_H_

#include <cstddef>
#include <string>

#include "config.h"

constexpr std::size_t kSessionRecordSize = 324;
// Bytes of the sysop-name field; a longer name is cut to this.
constexpr std::size_t kSessionNameCapacity = 80;

// The record for a caller.  The processor takes "_" in the name for the
// blank between words (its greeting uses the first word only), so blanks
// are written as "_".
std::string encode_session_record(const std::string& sysop, const FidoAddress& address);

#endif  // FENWA_SRIF_SESSION_RECORD_H_
