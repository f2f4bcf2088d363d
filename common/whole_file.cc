/*
 * Reads or writes a small file in one piece through the platform opener, which is asked to refuse
 * symbolic links. Each function reports one success flag.
 */
#include "whole_file.h"

#include <cstdio>

#include "platform.h"
#include "regular_file.h"

bool read_whole_file(const std::string& path, std::string* bytes) {
  // Cleared first, so a failed open leaves an empty result rather than stale bytes.
  bytes->clear();
  std::FILE* f = platform::open_regular_file(path, platform::Links::kRefuse);
  if (!f) return false;
  char buffer[65536];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes->append(buffer, n);
  // fread returning 0 ends the loop both at end of file and on a read error; ferror tells them
  // apart.
  const bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

bool write_whole_file(const std::string& path, const std::string& bytes) {
  std::FILE* f = platform::open_regular_file(path, "wb", platform::Links::kRefuse);
  if (!f) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose flushes buffered bytes and can fail there, so its result counts as well as fwrite's.
  return std::fclose(f) == 0 && ok;
}
