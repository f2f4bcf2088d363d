// What the bridge hands the request processor for one SRIF session: the
// session record with the caller's name and address, and the request list
// in the form the processor reads.
#ifndef FENWA_SRIF_PROCESSOR_INPUT_H_
#define FENWA_SRIF_PROCESSOR_INPUT_H_

#include <cstdio>
#include <string>
#include <string_view>

#include "session_record.h"

// The session record for the caller.  The processor takes "_" in the name
// for the blank between words (its greeting uses the first word only), so
// blanks are written as "_".
std::string caller_session_record(const std::string& sysop, const FidoAddress& address);

// The request list in the form the processor reads: every line ends in
// CR LF.  The processor passes over a line that ends in a bare LF without a
// trace, and request files written on Unix end every line that way; a last
// line without any line end would be lost as well, so it gets one.  Lines
// that end in CR LF stay as they are.  The text comes piece by piece, so a
// list of any size is turned over in little memory.
class CrlfLineEnds {
 public:
  // Appends |piece|, the next bytes of the list, turned over to |out|.
  void add(std::string_view piece, std::string* out);
  // Appends what the end of the list needs to |out|.
  void finish(std::string* out) const;

 private:
  char last_ = '\n';  // the last byte added; a line end before the first
};

// The whole of |text| turned over at once.
std::string with_crlf_line_ends(std::string_view text);

// The most of a request list that is read: far more than the 1000 names
// the processor takes from one request, and little enough that a list
// without end (a device, a file that keeps growing) costs a bounded time
// and disk space.
constexpr std::size_t kMaxRequestListBytes = std::size_t{1024} * 1024;

// Copies the request list |from| to |to| turned over as CrlfLineEnds does,
// at most |max_bytes| of it.  kCut when more follows: the line that the cut
// splits then gets no line end, so the processor never reads it.
enum class CopyResult { kCopied, kCut, kReadError, kWriteError };
CopyResult copy_request_list(std::FILE* from, std::FILE* to,
                             std::size_t max_bytes = kMaxRequestListBytes);

#endif  // FENWA_SRIF_PROCESSOR_INPUT_H_
