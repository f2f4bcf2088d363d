/*
 * Turns the caller's name and address into a session record, and copies a request list so that
 * every line ends in CR LF. CrlfLineEnds carries the last byte across add() calls, so pieces may
 * split anywhere, and finish() then closes an unterminated last line.
 */
#include "processor_input.h"

#include <algorithm>

std::string caller_session_record(const std::string& sysop, const FidoAddress& address) {
  std::string name = sysop;
  for (char& c : name)
    if (c == ' ') c = '_';
  return encode_session_record(name, address);
}

void CrlfLineEnds::add(std::string_view piece, std::string* out) {
  for (char c : piece) {
    // last_ carries a CR that ends one piece, so an LF that opens the next piece gets no second
    // CR.
    if (c == '\n' && last_ != '\r') *out += '\r';
    *out += c;
    last_ = c;
  }
}

void CrlfLineEnds::finish(std::string* out) const {
  if (last_ != '\n') *out += "\r\n";
}

std::string with_crlf_line_ends(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8 + 2);
  CrlfLineEnds line_ends;
  line_ends.add(text, &out);
  line_ends.finish(&out);
  return out;
}

CopyResult copy_request_list(std::FILE* from, std::FILE* to, std::size_t max_bytes) {
  CrlfLineEnds line_ends;
  char buffer[64 * 1024];
  std::string out;
  out.reserve(2 * sizeof buffer);
  std::size_t left = max_bytes;
  while (left > 0) {
    const std::size_t got = std::fread(buffer, 1, std::min(sizeof buffer, left), from);
    if (got == 0) break;
    left -= got;
    out.clear();
    line_ends.add(std::string_view(buffer, got), &out);
    if (std::fwrite(out.data(), 1, out.size(), to) != out.size()) return CopyResult::kWriteError;
  }
  // At the cap, one more byte is read to tell a list of exactly max_bytes (kCopied) from a longer
  // one (kCut).
  const bool cut = left == 0 && std::fgetc(from) != EOF;
  if (std::ferror(from)) return CopyResult::kReadError;
  out.clear();
  if (!cut) line_ends.finish(&out);
  // The flush brings out write errors that buffering held back.
  if (std::fwrite(out.data(), 1, out.size(), to) != out.size() || std::fflush(to) != 0)
    return CopyResult::kWriteError;
  return cut ? CopyResult::kCut : CopyResult::kCopied;
}
