// The platform layer of the programs: opening files in text or binary
// mode, the local clock, waiting, directory search and single-key console
// input.  Each operating system has its own *-posix.cc or *-win32.cc files
// behind this header (and behind srif/bridge_system.h for the bridge); code
// outside such files uses nothing beyond the C++ standard library.
#ifndef FENWA_COMMON_PLATFORM_H_
#define FENWA_COMMON_PLATFORM_H_

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace platform {

// Separator between a directory and a name in a path.
extern const char kPathSeparator;

// What a "\n" written to a file opened in text mode becomes on the disk.
extern const char kTextLineEnd[];

// Whether |path| starts from a root rather than from the current directory:
// "/" on POSIX; on Windows a drive's root (C:\ or C:/), a network share
// (\\server\share) or the current drive's root (a leading \ or /).
bool is_absolute_path(const std::string& path);

// Opens a file with a C mode string that names the mode explicitly: "rb",
// "wb", "ab" for byte-exact files, "rt", "wt", "at" for text files.  Text
// files get the platform's own line ends.  Returns nullptr on failure.
std::FILE* open_file(const std::string& path, const char* mode);

// Pushes what was written to |f| to the disk; false when that failed.
bool sync_file(std::FILE* f);

// Whether |path| names nothing at all (not even a dangling link), as
// opposed to a file that is there but cannot be opened.
bool file_is_missing(const std::string& path);

// Creates |path| for writing in binary mode only when nothing is there,
// without following a link planted in its place; readable by all, writable
// by the owner only.  nullptr on failure, errno telling why.
std::FILE* create_new_file(const std::string& path);

// Renames |from| to |to|, replacing what |to| names, so that a reader sees
// the old file or the new one; false, errno telling why, when that fails.
bool replace_file(const std::string& from, const std::string& to);

// Removes |path| when it is a regular file (a link in its place is not
// followed, and not removed) last changed at least |seconds| ago.  False
// when nothing was removed.
bool remove_if_older_than(const std::string& path, long seconds);

// The system's words for the error of the last failed call.
std::string last_error();

// A file that replaces |path| whole or not at all: it is written under a
// private temporary name beside |path| and renamed over it by commit(), so
// that a reader sees the old file or the new one, never a part, and a link
// planted at |path| is replaced, not followed.  Readable by all, writable
// by the owner only.  Dropped unless committed.
class ReplacingFile {
 public:
  ReplacingFile() = default;
  ~ReplacingFile();
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  // False when the temporary file cannot be made; error() says why.
  bool create(const std::string& path);
  std::FILE* file() const { return file_; }
  // Writes |bytes|; the first failure sticks and is reported by commit().
  void write(const char* bytes, std::size_t length);
  void write(const std::string& bytes) { write(bytes.data(), bytes.size()); }
  // Flushes, syncs and renames; false, the temporary file removed and
  // |path| untouched, when any write or these steps failed.
  bool commit();
  // Removes the temporary file; |path| stays as it was.
  void abandon();
  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  const std::string& temporary_path() const { return temporary_path_; }

 private:
  void fail();
  std::FILE* file_ = nullptr;
  std::string path_;
  std::string temporary_path_;
  std::string error_;
};

// The value of an environment variable, or nullptr when it is not set.
const char* get_env(const char* name);

struct LocalTime {
  int year;     // full year, e.g. 1995
  int month;    // 0 to 11
  int day;      // 1 to 31
  int hour;     // 0 to 23
  int minute;   // 0 to 59
  int second;   // 0 to 60
  int weekday;  // 0 (Sunday) to 6
};
LocalTime local_now();

// Gives the processor to the system for |ms| milliseconds.
void sleep_ms(unsigned ms);
// Spends |ms| milliseconds in a loop, as a program without a sleep service must.
void busy_wait_ms(unsigned ms);

// Searches one directory for its normal files: regular files (a symbolic
// link to a regular file counts as one), no subdirectories, no hidden files,
// nothing else (no FIFO, no device).  Entries come in the order the system
// returns them.  A directory that does not exist or cannot be read yields
// no entries.
struct DirectoryEntry {
  std::string Name;
  std::uint64_t Size = 0;
  // Seconds since 1970-01-01 00:00 UTC.
  std::int64_t ModifiedTime = 0;
  // The entry is a symbolic link; Size and ModifiedTime are its target's.
  bool IsLink = false;
};

class DirectorySearch {
 public:
  explicit DirectorySearch(const std::string& directory);
  ~DirectorySearch();
  DirectorySearch(const DirectorySearch&) = delete;
  DirectorySearch& operator=(const DirectorySearch&) = delete;

  // Fills |entry| with the next normal file; false when there is none left.
  bool next(DirectoryEntry* entry);

 private:
  std::string directory_;
  void* handle_;
};

// The absolute path of what |path| names, every link, "." and ".." resolved;
// false when it names nothing or cannot be resolved.
bool resolve_path(const std::string& path, std::string* resolved);

// The directory of a resolved path: everything before its last separator,
// the root for a name directly in it, nothing for a path without one.
inline std::string_view directory_of_resolved(std::string_view resolved) {
  const std::size_t last = resolved.rfind(kPathSeparator);
  if (last == std::string_view::npos) return std::string_view();
  return resolved.substr(0, last == 0 ? 1 : last);
}

// Whether |path| itself (not followed when it is a link) is a directory.
bool is_directory(const std::string& path);

// A directory path, closing separator included, under which no file can
// ever be opened.  The directory index holds it in the place of a directory
// that was refused, so that the directories behind keep their numbers.
extern const char kNoDirectory[];

// Console input for the configuration editor.
// One key without echo and without Enter; -1 at the end of input.
int read_key();
// One entry line without its line end; false at the end of input.
bool read_line(std::string* line);
// Drops input that is waiting from an earlier entry.
void discard_pending_input();

}  // namespace platform

#endif  // FENWA_COMMON_PLATFORM_H_
