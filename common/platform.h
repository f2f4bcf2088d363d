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

namespace platform {

// Separator between a directory and a name in a path.
extern const char kPathSeparator;

// Opens a file with a C mode string that names the mode explicitly: "rb",
// "wb", "ab" for byte-exact files, "rt", "wt", "at" for text files.  Text
// files get the platform's own line ends.  Returns nullptr on failure.
std::FILE* open_file(const std::string& path, const char* mode);

// Pushes what was written to |f| to the disk; false when that failed.
bool sync_file(std::FILE* f);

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
// link to a regular file counts as one), no subdirectories, no hidden files.
// Entries come in the order the system returns them.  A directory that does
// not exist or cannot be read yields no entries.
struct DirectoryEntry {
  std::string Name;
  std::uint64_t Size = 0;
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
