// What the bridge hands the request processor for one SRIF session: the
// session record with the caller's name and address, and the request list
// in the form the processor reads.
#ifndef FENWA_SRIF_PROCESSOR_INPUT_H_
#define FENWA_SRIF_PROCESSOR_INPUT_H_

#include <string>

#include "session_record.h"

// The session record for the caller.  The processor takes "_" in the name
// for the blank between words (its greeting uses the first word only), so
// blanks are written as "_".
std::string caller_session_record(const std::string& sysop, const FidoAddress& address);

// |text| with every line ending in CR LF.  The processor passes over a line
// that ends in a bare LF without a trace, and request files written on Unix
// end every line that way; a last line without any line end would be lost
// as well, so it gets one.  Lines that end in CR LF stay as they are.
std::string with_crlf_line_ends(const std::string& text);

#endif  // FENWA_SRIF_PROCESSOR_INPUT_H_
