#include "sources_record.h"

#include <cstdio>
#include <cstdint>
#include <string_view>

#include "file_status.h"
#include "index_stamp.h"
#include "platform.h"
#include "regular_file.h"
#include "text.h"
#include "version.h"

const char kSourcesFileName[] = "SOURCES.KLT";

namespace {

constexpr char kFormat[] = "FENWA SOURCES 3";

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

// A file's status as the record keeps it, and as a record line gives it.
struct RecordedStatus {
  platform::FileStatus Status;
  std::int64_t ChangeTime = 0;  // nanoseconds, from platform::status_change_time()
};

RecordedStatus recorded_status(const std::string& path) {
  RecordedStatus recorded;
  recorded.Status = platform::file_status(path);
  recorded.ChangeTime = platform::status_change_time(path);
  return recorded;
}

std::string status_of(const std::string& path) {
  const RecordedStatus recorded = recorded_status(path);
  const platform::FileStatus& status = recorded.Status;
  return format("%d %llu %lld %lld", static_cast<int>(status.Kind),
                static_cast<unsigned long long>(status.Size),
                static_cast<long long>(status.ModificationTime),
                static_cast<long long>(recorded.ChangeTime));
}

// The longest line read: far more than any path a system takes, so that
// a record without line ends is refused with little memory.
constexpr std::size_t kMaxLine = 1 << 16;

enum class LineRead { kLine, kEnd, kNoLineEnd, kTooLong, kFailed };

// The next line of |f| into |line|, without its LF.
LineRead read_line(std::FILE* f, std::string* line) {
  line->clear();
  int c;
  while ((c = std::getc(f)) != EOF) {
    if (c == '\n') return LineRead::kLine;
    if (line->size() == kMaxLine) return LineRead::kTooLong;
    line->push_back(static_cast<char>(c));
  }
  if (std::ferror(f)) return LineRead::kFailed;
  return line->empty() ? LineRead::kEnd : LineRead::kNoLineEnd;
}

bool starts_with(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// The text up to the next blank, taken off |rest|; false when that is
// empty or no blank follows.
bool take_field(std::string_view* rest, std::string_view* field) {
  const std::size_t blank = rest->find(' ');
  if (blank == 0 || blank == std::string_view::npos) return false;
  *field = rest->substr(0, blank);
  rest->remove_prefix(blank + 1);
  return true;
}

// Decimal digits and nothing else, at most |max|: what the writer's
// "%llu" gives.
bool parse_unsigned(std::string_view text, std::uint64_t max, std::uint64_t* value) {
  if (text.empty()) return false;
  std::uint64_t n = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    const unsigned digit = static_cast<unsigned>(c - '0');
    if (digit > max || n > (max - digit) / 10) return false;
    n = n * 10 + digit;
  }
  *value = n;
  return true;
}

// What the writer's "%lld" gives.
bool parse_signed(std::string_view text, std::int64_t* value) {
  const bool negative = starts_with(text, "-");
  if (negative) text.remove_prefix(1);
  std::uint64_t magnitude;
  const std::uint64_t largest = static_cast<std::uint64_t>(INT64_MAX);
  if (!parse_unsigned(text, largest + (negative ? 1 : 0), &magnitude)) return false;
  *value = static_cast<std::int64_t>(negative ? 0 - magnitude : magnitude);
  return true;
}

bool is_hash(std::string_view text) {
  if (text == "missing" || text == "unreadable") return true;
  if (text.size() != 16) return false;
  for (const char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

struct Header {
  std::int64_t RunStart = 0;
  std::uint64_t Generation = 0;
};

// Why the first line is no header of this version; empty when it is one.
std::string take_header(std::string_view line, Header* header) {
  if (!starts_with(line, "FENWA SOURCES ")) return "the record is damaged";
  const std::string ours = std::string(kFormat) + " " + kVersionText + " ";
  if (!starts_with(line, ours)) return "the record is of another version";
  std::string_view rest = line.substr(ours.size()), start;
  std::uint64_t run_start;
  if (!take_field(&rest, &start) ||
      !parse_unsigned(start, static_cast<std::uint64_t>(INT64_MAX), &run_start) ||
      !parse_unsigned(rest, UINT64_MAX, &header->Generation))
    return "the record is damaged";
  header->RunStart = static_cast<std::int64_t>(run_start);
  return std::string();
}

// One line of sources.
struct SourceLine {
  enum class Type { kList, kBytes, kStatus } Kind = Type::kList;
  std::string_view Hash;            // of a list or a setting file
  RecordedStatus Status;            // of a directory or description file
  std::string_view Path;
};

constexpr int kLastFileKind = static_cast<int>(platform::FileKind::kUnknown);

bool parse_status(std::string_view rest, SourceLine* source) {
  std::string_view kind, size, modified, changed;
  std::uint64_t kind_number;
  platform::FileStatus& status = source->Status.Status;
  if (!take_field(&rest, &kind) || !take_field(&rest, &size) || !take_field(&rest, &modified) ||
      !take_field(&rest, &changed) || !parse_unsigned(kind, kLastFileKind, &kind_number) ||
      !parse_unsigned(size, UINT64_MAX, &status.Size) ||
      !parse_signed(modified, &status.ModificationTime) ||
      !parse_signed(changed, &source->Status.ChangeTime))
    return false;
  source->Kind = SourceLine::Type::kStatus;
  status.Kind = static_cast<platform::FileKind>(kind_number);
  source->Path = rest;
  return true;
}

// |line| read as it was written; false when it is none of the lines that
// are written.  A path is all that follows its blank, so that a path with
// blanks reads back whole; it never holds a NUL, which no system takes.
bool parse_source_line(std::string_view line, SourceLine* source) {
  if (line.find('\0') != std::string_view::npos) return false;
  std::string_view kind;
  if (!take_field(&line, &kind)) return false;
  if (kind == "stat") {
    if (!parse_status(line, source)) return false;
  } else if (kind == "list" || kind == "bytes") {
    source->Kind = kind == "list" ? SourceLine::Type::kList : SourceLine::Type::kBytes;
    if (!take_field(&line, &source->Hash) || !is_hash(source->Hash)) return false;
    source->Path = line;
  } else {
    return false;
  }
  return !source->Path.empty();
}

bool same_status(const RecordedStatus& a, const RecordedStatus& b) {
  return a.Status.Kind == b.Status.Kind && a.Status.Size == b.Status.Size &&
         a.Status.ModificationTime == b.Status.ModificationTime && a.ChangeTime == b.ChangeTime;
}

// Why the source of one record line has changed; empty when it has not.
std::string change_of(const SourceLine& source, std::int64_t run_start) {
  const std::string path(source.Path);
  if (source.Kind != SourceLine::Type::kStatus)
    return hash_of_file(path) == source.Hash ? std::string() : printable(path) + " has changed";
  // Changed within a second of the reading, it may hold what was not read.
  if (source.Status.Status.ModificationTime >= run_start - 1)
    return printable(path) + " changed while it was read";
  if (!same_status(recorded_status(path), source.Status))
    return printable(path) + " has changed";
  return std::string();
}

// The files a build reads whole, in the order the writer names them.
struct WholeFiles {
  const std::vector<std::string>& Lists;
  const std::vector<std::string>& Settings;
};

// Why source line |n| is not where the writer puts it; empty when it is:
// the lists, then the setting files, each by its path, then the statuses.
std::string misplaced(std::size_t n, const SourceLine& source, const WholeFiles& files) {
  if (n < files.Lists.size()) {
    if (source.Kind != SourceLine::Type::kList || source.Path != files.Lists[n])
      return "other lists than last time";
    return std::string();
  }
  n -= files.Lists.size();
  if (n < files.Settings.size()) {
    if (source.Kind != SourceLine::Type::kBytes || source.Path != files.Settings[n])
      return "other setting files than last time";
    return std::string();
  }
  return source.Kind == SourceLine::Type::kStatus ? std::string() : "the record is damaged";
}

// Why the lines after the header are not a record as the writer leaves
// it of |files|; empty when they are.  Nothing is looked at on disk yet.
std::string form_problem(std::FILE* f, const WholeFiles& files) {
  std::string line;
  std::size_t sources = 0;
  for (;;) {
    switch (read_line(f, &line)) {
      case LineRead::kLine: break;
      case LineRead::kEnd:
      case LineRead::kNoLineEnd: return "the record is incomplete";
      default: return "the record is damaged";
    }
    std::uint64_t count;
    if (starts_with(line, "end ") && parse_unsigned(line.substr(4), UINT64_MAX, &count)) {
      if (count != sources || read_line(f, &line) != LineRead::kEnd) return "the record is damaged";
      return sources < files.Lists.size() + files.Settings.size() ? "the record is damaged"
                                                                   : std::string();
    }
    SourceLine source;
    if (!parse_source_line(line, &source)) return "the record is damaged";
    std::string problem = misplaced(sources, source, files);
    if (!problem.empty()) return problem;
    ++sources;
  }
}

// Why a source differs from the lines after the header, which are known
// to be in form; empty when none does.
std::string sources_change(std::FILE* f, const Header& header) {
  std::string line;
  while (read_line(f, &line) == LineRead::kLine && !starts_with(line, "end ")) {
    SourceLine source;
    if (!parse_source_line(line, &source)) return "the record is damaged";
    std::string change = change_of(source, header.RunStart);
    if (!change.empty()) return change;
  }
  return std::string();
}

// Why the open record at |f| does not tell the truth about the sources;
// empty when it does.  Read twice, a line at a time: first its form, so
// that a damaged record costs no look at the sources, then the sources.
std::string reason_in_record(std::FILE* f, const std::string& stamp_path,
                             const WholeFiles& files) {
  std::string line;
  switch (read_line(f, &line)) {
    case LineRead::kLine: break;
    case LineRead::kEnd:
    case LineRead::kNoLineEnd: return "the record is incomplete";
    default: return "the record is damaged";
  }
  Header header;
  std::string reason = take_header(line, &header);
  if (!reason.empty()) return reason;
  const long body = std::ftell(f);
  reason = form_problem(f, files);
  if (!reason.empty()) return reason;
  IndexStamp stamp;
  if (read_index_stamp(stamp_path, &stamp) != StampReadResult::kRead ||
      stamp.Generation != header.Generation || stamp.being_replaced())
    return "the index is not the one recorded";
  if (body < 0 || std::fseek(f, body, SEEK_SET) != 0) return "the record is damaged";
  return sources_change(f, header);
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
  return text + format("end %llu\n", static_cast<unsigned long long>(lines_.size()));
}

std::string reason_to_rebuild(const std::string& record_path, const std::string& stamp_path,
                              const std::vector<std::string>& lists,
                              const std::vector<std::string>& setting_files) {
  std::FILE* f = platform::open_regular_file(record_path, platform::Links::kRefuse);
  if (!f) return "no record of the last complete index";
  std::string reason = reason_in_record(f, stamp_path, WholeFiles{lists, setting_files});
  std::fclose(f);
  return reason;
}
