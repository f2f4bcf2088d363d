// Writing the name index "NAMES.KLT" and the directory index "DIRS.KLT".
//
// The request processor trusts every line it reads: it splits a name-index
// line at ";", ends a line at LF, drops a line longer than it reads, and
// tells a file line from a magic line by the digit that starts field 2.  An
// entry that would read back as anything other than what the operator
// listed is therefore refused here, before a byte of it is written; a file
// named "X;3;1 ;" must never become an entry of directory 3.
#ifndef FENWA_COMMON_INDEX_WRITER_H_
#define FENWA_COMMON_INDEX_WRITER_H_

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include <memory>

#include "replacing_file.h"

class LookupWriter;

// Highest directory number: the reader keeps it in a signed 16-bit word.
constexpr int kMaxDirectoryNumber = 32767;
// Longest directory path, its closing separator included.
constexpr std::size_t kMaxDirectoryPath = 125;

// Why an entry stays out of the index.
enum class Refusal {
  kNone,
  kNameHasSeparator,      // ";" in a file or magic name
  kNameHasControl,        // a byte below 0x20, or 0x7F, in a file or magic name
  kLineTooLong,           // the name-index line would exceed kMaxNameIndexLine
  kNoTarget,              // an alias line without a blank
  kEmptyTarget,
  kTargetHasSeparator,
  kTargetHasControl,
  kTargetTooLong,         // longer than kMaxMagicTarget
  kTargetStartsWithDigit, // would read as a directory number
  kPathTooLong,           // longer than kMaxDirectoryPath
  kPathHasNul,            // the reader would end the path there
  kTooManyDirectories,    // number past kMaxDirectoryNumber
  kLinkLeavesAreas,       // a link to a file outside every listed directory
};

// Words for the console, without a closing full stop.
const char* refusal_text(Refusal refusal);

Refusal check_file_entry(std::string_view name, int number, std::uint64_t size);
Refusal check_magic_entry(std::string_view name, std::string_view target);
// |path| as it goes into the directory index, closing separator included.
Refusal check_directory_entry(int number, std::string_view path);

// Creates |file| to replace |path|, refusing a directory in its place, as
// that could never be renamed over; false with the reason in |error|.
bool create_replacing_file(const std::string& path, platform::ReplacingFile* file,
                           std::string* error);

// The first failure among files written together: the file and why.
struct WriteFailure {
  std::string Path;
  std::string Reason;
  bool none() const { return Path.empty(); }
  // Keeps the first failure; always false, for the caller to return.
  bool note(const std::string& path, const std::string& reason);
};

// A file written under a private temporary name beside the one it
// replaces.  It shares a WriteFailure with the files written with it: once
// that holds a failure, the writes of all of them do nothing.
class ReplacingOutput {
 public:
  explicit ReplacingOutput(WriteFailure* failure) : failure_(failure) {}
  ReplacingOutput(const ReplacingOutput&) = delete;
  ReplacingOutput& operator=(const ReplacingOutput&) = delete;

  bool create(const std::string& path);
  void write(const char* bytes, std::size_t length);
  void write(std::string_view bytes) { write(bytes.data(), bytes.size()); }
  // Pushes it to the disk under its temporary name.
  bool sync();
  // Renames it over the file it replaces.
  bool commit();
  void abandon() { file_.abandon(); }

  std::FILE* file() const { return file_.file(); }
  const std::string& path() const { return path_; }

 private:
  bool check();

  platform::ReplacingFile file_;
  std::string path_;
  WriteFailure* failure_;
};

// Both index files and, when asked, the name lookup, written under private temporary names beside the ones
// they replace, from create() until each is committed.  Every write is
// checked; the first failure sticks, and writes after it do nothing, so
// the caller may look at ok() when it suits it.  What is not committed is
// removed, and the files it was to replace stay as they were.
class IndexWriter {
 public:
  IndexWriter();
  ~IndexWriter();
  IndexWriter(const IndexWriter&) = delete;
  IndexWriter& operator=(const IndexWriter&) = delete;

  // Creates the temporary files; false, with the path and the reason,
  // when one cannot be made.  Without |lookup_path| no lookup is written.
  bool create(const std::string& names_path, const std::string& dirs_path,
              const std::string& lookup_path = std::string());

  // Each writes one whole line, or refuses the entry and writes nothing.
  Refusal write_magic_line(std::string_view name, std::string_view target);
  Refusal write_file_line(std::string_view name, int number, std::uint64_t size, bool secured);
  Refusal write_directory_line(int number, std::string_view path);
  // Takes the place of a refused directory, so that the directories behind
  // it keep their numbers.
  void write_placeholder_directory_line();

  // Writes the lookup for the index that |generation| of the stamp will
  // mark complete (0 for none: no stamp has it), and pushes everything to the disk, the files still
  // under their temporary names; false when any write since create()
  // failed.
  bool sync(std::uint64_t generation = 0);
  // Each renames one file over the one it replaces; false when that failed.
  // The name index takes its lookup along.
  bool commit_directory_index();
  bool commit_name_index();
  // Removes what is not committed.
  void abandon();

  bool ok() const { return failure_.none(); }
  // The file whose write failed, and why.
  const std::string& failed_path() const { return failure_.Path; }
  const std::string& failure() const { return failure_.Reason; }

 private:
  WriteFailure failure_;
  // Every line of the name index goes out here, so that the lookup notes
  // it.
  void write_name_line(const char* line, std::size_t length, std::string_view name);

  ReplacingOutput names_{&failure_};
  ReplacingOutput dirs_{&failure_};
  std::unique_ptr<LookupWriter> lookup_;  // only when asked for
  std::uint64_t names_size_ = 0;
};

#endif  // FENWA_COMMON_INDEX_WRITER_H_
