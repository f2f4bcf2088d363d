// The session-information record for a caller named in an SRIF file.
#ifndef FENWA_SRIF_CALLER_RECORD_H_
#define FENWA_SRIF_CALLER_RECORD_H_

#include <string>

#include "session_record.h"

// The processor takes "_" in the name for the blank between words (its
// greeting uses the first word only), so blanks are written as "_".
std::string encode_caller_record(const std::string& sysop, const FidoAddress& address);

#endif  // FENWA_SRIF_CALLER_RECORD_H_
