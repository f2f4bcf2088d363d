/*
 * Turns the builder's entries into name-index and directory-index lines that the request processor
 * reads back exactly as listed. Each check_ function measures an entry against the reader's rules
 * before any byte is written; IndexWriter then builds the line in a stack buffer of the longest
 * allowed length and writes it through a ReplacingOutput. All outputs share one WriteFailure, so
 * the first failed create, write, sync or commit turns every later step into a no-op. Each name
 * line is also handed to the lookup with its offset, and sync() finishes the lookup before the
 * renames.
 */
#include "index_writer.h"

#include <cerrno>
#include <charconv>
#include <cstring>

#include "directory.h"
#include "lookup_writer.h"
#include "index_files.h"
#include "platform.h"
#include "replacing_file.h"

namespace {

// Room for the file's own buffer: a name index of a million lines goes out
// in few large writes.
constexpr std::size_t kWriteBuffer = 1 << 16;

constexpr char kLineEnd[] = "\r\n";
constexpr std::size_t kLineEndLength = 2;
// ";0; " behind a magic target.
constexpr char kMagicTail[] = ";0; ";
constexpr std::size_t kMagicTailLength = 4;

// DEL counts: a terminal acts on it as on the bytes below 0x20.
bool has_control(std::string_view text) {
  // Bytes are read unsigned, so bytes from 0x80 up, as in UTF-8 names, pass.
  for (char c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
  return false;
}

bool has_separator(std::string_view text) { return text.find(';') != std::string_view::npos; }

Refusal check_name(std::string_view name) {
  // The separator is tested first, so a name holding both is refused as kNameHasSeparator.
  if (has_separator(name)) return Refusal::kNameHasSeparator;
  if (has_control(name)) return Refusal::kNameHasControl;
  return Refusal::kNone;
}

std::size_t decimal_length(std::uint64_t value) {
  std::size_t length = 1;
  while (value >= 10) {
    value /= 10;
    ++length;
  }
  return length;
}

// The 2 counts the flag and the closing ";". Example: "read.me", 3 and 1234 give 7+1+1+1+4+2+2 =
// 18, the length of "read.me;3;1234 ;" with CR LF.
std::size_t file_line_length(std::string_view name, int number, std::uint64_t size) {
  // name ; number ; size flag ; CR LF
  return name.size() + 1 + decimal_length(static_cast<std::uint64_t>(number)) + 1 +
         decimal_length(size) + 2 + kLineEndLength;
}

// "FILES" with "/m/files.lst" gives 5+1+12+4+2 = 24.
std::size_t magic_line_length(std::string_view name, std::string_view target) {
  return name.size() + 1 + target.size() + kMagicTailLength + kLineEndLength;
}

char* append(char* at, std::string_view text) {
  std::memcpy(at, text.data(), text.size());
  return at + text.size();
}

char* append_number(char* at, std::uint64_t value) {
  // 20 digits hold any 64-bit value; the line was measured beforehand.
  return std::to_chars(at, at + 20, value).ptr;
}

}  // namespace

const char* refusal_text(Refusal refusal) {
  switch (refusal) {
    case Refusal::kNone: return "accepted";
    case Refusal::kNameHasSeparator: return "the name holds a \";\"";
    case Refusal::kNameHasControl: return "the name holds a control character";
    case Refusal::kLineTooLong: return "its index line would be longer than 199 bytes";
    case Refusal::kNoTarget: return "the line has no target";
    case Refusal::kEmptyTarget: return "the target is empty";
    case Refusal::kTargetHasSeparator: return "the target holds a \";\"";
    case Refusal::kTargetHasControl: return "the target holds a control character";
    case Refusal::kTargetTooLong: return "the target is longer than 105 characters";
    case Refusal::kTargetStartsWithDigit:
      return "the target begins with a digit and would read as a directory number";
    case Refusal::kPathTooLong: return "the path is longer than 125 characters";
    case Refusal::kPathHasNul: return "the path holds a NUL byte";
    case Refusal::kTooManyDirectories: return "more than 32767 directories";
    case Refusal::kLinkLeavesAreas: return "the link leads out of the listed directories";
  }
  return "refused";
}

Refusal check_file_entry(std::string_view name, int number, std::uint64_t size) {
  Refusal refusal = check_name(name);
  if (refusal != Refusal::kNone) return refusal;
  // In directory 3 with size 1234 a name of n bytes makes a line of n + 11 bytes, so n may be at
  // most 188.
  if (file_line_length(name, number, size) > kMaxNameIndexLine) return Refusal::kLineTooLong;
  return Refusal::kNone;
}

Refusal check_magic_entry(std::string_view name, std::string_view target) {
  Refusal refusal = check_name(name);
  if (refusal != Refusal::kNone) return refusal;
  // The first broken rule in this order is the one reported; kNoTarget is never returned here.
  if (target.empty()) return Refusal::kEmptyTarget;
  if (has_separator(target)) return Refusal::kTargetHasSeparator;
  if (has_control(target)) return Refusal::kTargetHasControl;
  if (target.size() > kMaxMagicTarget) return Refusal::kTargetTooLong;
  if (starts_with_digit(target)) return Refusal::kTargetStartsWithDigit;
  // Tested last, since a target within 105 bytes can still push a long name past 199.
  if (magic_line_length(name, target) > kMaxNameIndexLine) return Refusal::kLineTooLong;
  return Refusal::kNone;
}

Refusal check_directory_entry(int number, std::string_view path) {
  if (number > kMaxDirectoryNumber) return Refusal::kTooManyDirectories;
  // 125 bytes plus CR LF make 127, which is kMaxDirIndexLine.
  if (path.size() > kMaxDirectoryPath) return Refusal::kPathTooLong;
  if (path.find('\0') != std::string_view::npos) return Refusal::kPathHasNul;
  return Refusal::kNone;
}

bool create_replacing_file(const std::string& path, platform::ReplacingFile* file,
                           std::string* error) {
  // The text of EISDIR is given as the reason, and no temporary file is made.
  if (platform::is_directory(path)) {
    *error = std::strerror(EISDIR);
    return false;
  }
  if (file->create(path)) return true;
  *error = file->error();
  return false;
}

bool WriteFailure::note(const std::string& path, const std::string& reason) {
  // Later failures are dropped; the false lets callers write "ok || note(...)".
  if (none()) {
    Path = path;
    Reason = reason;
  }
  return false;
}

bool ReplacingOutput::create(const std::string& path) {
  path_ = path;
  std::string error;
  return create_replacing_file(path_, &file_, &error) || failure_->note(path_, error);
}

bool ReplacingOutput::check() {
  // A failure of any file that shares |failure_| makes this one fail as well.
  if (!failure_->none()) return false;
  return file_.ok() || failure_->note(path_, file_.error());
}

void ReplacingOutput::write(const char* bytes, std::size_t length) {
  if (!failure_->none()) return;
  file_.write(bytes, length);
  // A write's success shows only in the file's state, so it is checked after each write, and the
  // failure is pinned to this path.
  check();
}

bool ReplacingOutput::sync() {
  if (!check()) return false;
  errno = 0;
  return platform::sync_file(file_.file()) || failure_->note(path_, platform::last_error());
}

bool ReplacingOutput::commit() {
  if (!failure_->none()) return false;
  return file_.commit() || failure_->note(path_, file_.error());
}

IndexWriter::IndexWriter() = default;

IndexWriter::~IndexWriter() = default;

bool IndexWriter::create(const std::string& names_path, const std::string& dirs_path,
                         const std::string& lookup_path) {
  if (!lookup_path.empty()) lookup_ = std::make_unique<LookupWriter>(&failure_);
  // Creation stops at the first failure, and abandon() removes the temporary files already made.
  if (!names_.create(names_path) || !dirs_.create(dirs_path) ||
      (lookup_ && !lookup_->create(lookup_path))) {
    abandon();
    return false;
  }
  // setvbuf has to come before any output on the stream, so it goes right after creation.
  std::setvbuf(names_.file(), nullptr, _IOFBF, kWriteBuffer);
  return true;
}

Refusal IndexWriter::write_magic_line(std::string_view name, std::string_view target) {
  Refusal refusal = check_magic_entry(name, target);
  if (refusal != Refusal::kNone) return refusal;
  // It fits: check_magic_entry refused any line over kMaxNameIndexLine bytes.
  char line[kMaxNameIndexLine];
  char* end = append(line, name);
  *end++ = ';';
  end = append(end, target);
  end = append(end, std::string_view(kMagicTail, kMagicTailLength));
  end = append(end, std::string_view(kLineEnd, kLineEndLength));
  write_name_line(line, end - line, name);
  return Refusal::kNone;
}

Refusal IndexWriter::write_file_line(std::string_view name, int number, std::uint64_t size,
                                     bool secured) {
  Refusal refusal = check_file_entry(name, number, size);
  if (refusal != Refusal::kNone) return refusal;
  // Written right behind the size: size 5, secured, gives "5S".
  static const char kFlags[] = {' ', 'S'};
  char line[kMaxNameIndexLine];
  char* end = append(line, name);
  *end++ = ';';
  end = append_number(end, static_cast<std::uint64_t>(number));
  *end++ = ';';
  end = append_number(end, size);
  *end++ = kFlags[secured ? 1 : 0];
  *end++ = ';';
  end = append(end, std::string_view(kLineEnd, kLineEndLength));
  write_name_line(line, end - line, name);
  return Refusal::kNone;
}

Refusal IndexWriter::write_directory_line(int number, std::string_view path) {
  Refusal refusal = check_directory_entry(number, path);
  if (refusal != Refusal::kNone) return refusal;
  // Line k is directory k, so when an entry is refused here the caller holds its number with
  // write_placeholder_directory_line().
  dirs_.write(path);
  dirs_.write(kLineEnd, kLineEndLength);
  return Refusal::kNone;
}

void IndexWriter::write_placeholder_directory_line() {
  const std::string_view path(platform::kNoDirectory);
  dirs_.write(path);
  dirs_.write(kLineEnd, kLineEndLength);
}

void IndexWriter::write_name_line(const char* line, std::size_t length, std::string_view name) {
  names_.write(line, length);
  // The offset is taken before names_size_ grows: after a 24-byte first line, the second begins at
  // 24.
  if (lookup_) lookup_->add(name, names_size_);
  names_size_ += length;
}

bool IndexWriter::sync(std::uint64_t generation) {
  // If the name index fails, the directory index is not synced and the lookup is not finished.
  if (!names_.sync() || !dirs_.sync()) return false;
  if (!lookup_) return true;
  // A line that reached the name index past write_name_line() would be
  // missing from the lookup, and a search would never find it: such a
  // lookup is written as one of no index, and requests read the name index
  // whole.
  const long written = std::ftell(names_.file());
  if (written < 0 || static_cast<std::uint64_t>(written) != names_size_) generation = 0;
  return lookup_->finish(generation, names_size_);
}

bool IndexWriter::commit_directory_index() { return dirs_.commit(); }

bool IndexWriter::commit_name_index() {
  // The lookup is committed only after the name index's rename has succeeded.
  return names_.commit() && (!lookup_ || lookup_->commit());
}

void IndexWriter::abandon() {
  names_.abandon();
  dirs_.abandon();
  if (lookup_) lookup_->abandon();
}
