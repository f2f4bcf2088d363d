/*
 * Encodes the caller's session record, with each blank in the name written as an underscore.
 */
#include "caller_record.h"

std::string encode_caller_record(const std::string& sysop, const FidoAddress& address) {
  std::string name = sysop;
  for (char& c : name)
    if (c == ' ') c = '_';
  return encode_session_record(name, address);
}
