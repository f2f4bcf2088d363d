// The platform layer of the programs: paths, opening, creating and
// replacing files in text or binary mode, the environment, the local clock
// and waiting.  Each operating system has its own platform-posix.cc or
// platform-win32.cc behind this header.  The other concerns of the layer
// have headers of their own: directory.h (directory search and resolved
// paths), replacing_file.h, file_status.h, keyboard.h, process.h (and
// srif/bridge_system.h for the bridge); code outside the *-posix.cc and
// *-win32.cc files uses nothing beyond the C++ standard library.
#ifndef FENWA_COMMON_PLATFORM_H_
#define FENWA_COMMON_PLATFORM_H_

#include <cstdio>
#include <string>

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

// The value of an environment variable, or nullptr when it is not set.
const char* get_env(const char* name);
// Sets an environment variable for this process and the programs it starts;
// false when the system refuses.
bool set_env(const char* name, const char* value);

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

// The number the system knows this process by.
unsigned process_id();

// Gives the processor to the system for |ms| milliseconds.
void sleep_ms(unsigned ms);
// Spends |ms| milliseconds in a loop, as a program without a sleep service must.
void busy_wait_ms(unsigned ms);

}  // namespace platform

#endif  // FENWA_COMMON_PLATFORM_H_
