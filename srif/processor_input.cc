#include "processor_input.h"

std::string caller_session_record(const std::string& sysop, const FidoAddress& address) {
  std::string name = sysop;
  for (char& c : name)
    if (c == ' ') c = '_';
  return encode_session_record(name, address);
}

std::string with_crlf_line_ends(const std::string& text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8 + 2);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
    out += text[i];
  }
  if (!text.empty() && text.back() != '\n') out += "\r\n";
  return out;
}
