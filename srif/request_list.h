// The copy of the caller's request list that the request processor reads.
#ifndef FENWA_SRIF_REQUEST_LIST_H_
#define FENWA_SRIF_REQUEST_LIST_H_

#include <string>

// |text| with every line ending in CR LF.  The processor passes over a line
// that ends in a bare LF without a trace, and request files written on Unix
// end every line that way; a last line without any line end would be lost
// as well, so it gets one.  Lines that end in CR LF stay as they are.
std::string with_crlf_line_ends(const std::string& text);

#endif  // FENWA_SRIF_REQUEST_LIST_H_
