#include "sources_record.h"

#include <cstdio>
#include <sstream>

#include "file_status.h"
#include "index_stamp.h"
#include "platform.h"
#include "regular_file.h"
#include "text.h"
#include "version.h"

const char kSourcesFileName[] = "SOURCES.KLT";

namespace {

constexpr char kFormat[] = "FENWA SOURCES 1";
// A record is a few lines per area; anything bigger is not one.
constexpr std::size_t kMaxRecord = 16 << 20;

// The FNV-1a hash of the bytes of |path|, "missing" or "unreadable".
std::string hash_of_file(const std::string& path) {
  std::FILE* f = platform::open_regular_file(path, platform::Links::kFollow);
  if (!f) return platform::file_is_missing(path) ? "missing" : "unreadable";
  std::uint64_t hash = 14695981039346656037ull;
  char buffer[1 << 14];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
    for (std::size_t i = 0; i < n; ++i) {
      hash ^= static_cast<unsigned char>(buffer[i]);
      hash *= 1099511628211ull;
    }
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  return failed ? "unreadable" : format("%016llx", static_cast<unsigned long long>(hash));
}

std::string status_of(const std::string& path) {
  const platform::FileStatus status = platform::file_status(path);
  return format("%d %llu %lld", static_cast<int>(status.Kind),
                static_cast<unsigned long long>(status.Size),
                static_cast<long long>(status.ModificationTime));
}

// Reads the record's first line; false when it is not one of this version.
bool take_header(std::istringstream& in, std::int64_t* run_start, std::uint64_t* generation) {
  std::string line;
  if (!std::getline(in, line)) return false;
  const std::string expected = std::string(kFormat) + " " + kVersionText + " ";
  if (line.compare(0, expected.size(), expected) != 0) return false;
  long long start = 0;
  unsigned long long gen = 0;
  char rest;
  if (std::sscanf(line.c_str() + expected.size(), "%lld %llu%c", &start, &gen, &rest) != 2)
    return false;
  *run_start = start;
  *generation = gen;
  return true;
}

// Why the source of one record line has changed; empty when it has not.
std::string change_of(const std::string& line, std::int64_t run_start) {
  const std::size_t kind_end = line.find(' ');
  const std::string kind = line.substr(0, kind_end);
  if (kind == "list" || kind == "bytes") {
    const std::size_t hash_end = line.find(' ', kind_end + 1);
    if (kind_end == std::string::npos || hash_end == std::string::npos) return "the record is damaged";
    const std::string path = line.substr(hash_end + 1);
    if (hash_of_file(path) != line.substr(kind_end + 1, hash_end - kind_end - 1))
      return printable(path) + " has changed";
    return std::string();
  }
  if (kind == "stat") {
    int file_kind;
    unsigned long long size;
    long long modified;
    int used = 0;
    if (std::sscanf(line.c_str(), "stat %d %llu %lld %n", &file_kind, &size, &modified, &used) != 3 ||
        used == 0)
      return "the record is damaged";
    const std::string path = line.substr(static_cast<std::size_t>(used));
    // Changed within a second of the reading, it may hold what was not read.
    if (modified >= run_start - 1) return printable(path) + " changed while it was read";
    if (status_of(path) != format("%d %llu %lld", file_kind, size, modified))
      return printable(path) + " has changed";
    return std::string();
  }
  return "the record is damaged";
}

}  // namespace

void SourcesRecord::add_list(const std::string& path) {
  lines_.push_back("list " + hash_of_file(path) + " " + path);
}

void SourcesRecord::add_bytes(const std::string& path) {
  lines_.push_back("bytes " + hash_of_file(path) + " " + path);
}

void SourcesRecord::add_status(const std::string& path) {
  lines_.push_back("stat " + status_of(path) + " " + path);
}

std::string SourcesRecord::encode(std::uint64_t generation) const {
  std::string text = format("%s %s %lld %llu\n", kFormat, kVersionText,
                            static_cast<long long>(run_start_),
                            static_cast<unsigned long long>(generation));
  for (const std::string& line : lines_) text += line + "\n";
  return text;
}

std::string reason_to_rebuild(const std::string& record_path, const std::string& stamp_path,
                              const std::vector<std::string>& lists) {
  std::FILE* f = platform::open_regular_file(record_path, platform::Links::kRefuse);
  if (!f) return "no record of the last complete index";
  std::string text;
  char buffer[1 << 14];
  std::size_t n;
  while (text.size() <= kMaxRecord && (n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
    text.append(buffer, n);
  std::fclose(f);
  if (text.size() > kMaxRecord) return "the record is damaged";

  std::istringstream in(text);
  std::int64_t run_start = 0;
  std::uint64_t generation = 0;
  if (!take_header(in, &run_start, &generation)) return "the record is of another version";
  IndexStamp stamp;
  if (read_index_stamp(stamp_path, &stamp) != StampReadResult::kRead ||
      stamp.Generation != generation || stamp.being_replaced())
    return "the index is not the one recorded";

  std::size_t list = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("list ", 0) == 0) {
      const std::size_t path_at = line.find(' ', 5);
      if (list == lists.size() || path_at == std::string::npos ||
          line.substr(path_at + 1) != lists[list])
        return "other lists than last time";
      ++list;
    }
    std::string change = change_of(line, run_start);
    if (!change.empty()) return change;
  }
  if (list != lists.size()) return "other lists than last time";
  return std::string();
}
