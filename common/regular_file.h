// Opening a file that someone else may have replaced: a local user who may
// write in an area, a work folder or a base directory can put a FIFO, a
// device or a link where a program expects a file of its own.  Read as it
// stands, a FIFO stalls the reader for good, /dev/zero never ends, and a
// link shows the reader's rights to whatever it leads to; written through,
// a link lets that user choose which file the program creates or changes.
// Every program opens the files of such directories through this header,
// and the request store checks its files through it before SQLite opens
// them.  Each operating system has its own regular_file-*.cc behind it.
#ifndef FENWA_COMMON_REGULAR_FILE_H_
#define FENWA_COMMON_REGULAR_FILE_H_

#include <cstdio>
#include <string>

namespace platform {

enum class Links {
  kFollow,  // a link to a regular file opens that file: the operator's own
            // configuration, which a package may place by a link
  kRefuse,  // only a regular file that is no link opens
};

// Who may read a file that an open creates.  Umask can only take more away.
enum class Readers {
  kEveryone,   // 0644: index files, reply packets, logs
  kOwnerOnly,  // 0600: what holds the callers' data and locks, the request store
};

// |path| opened for reading, in binary mode, when it is a regular file;
// nullptr for anything else.  Opening and checking never wait: the check
// is made on the open file, so nothing can be swapped in between.
std::FILE* open_regular_file(const std::string& path, Links links);

// The same for every C mode of platform::open_file ("rb", "rt", "wb",
// "wt", "ab", "at"): a file that writing creates gets the mode |readers|
// says; one that is there is emptied ("w") only once it has proved to be
// a regular file.  nullptr, errno telling why, for anything else.
std::FILE* open_regular_file(const std::string& path, const char* mode, Links links,
                             Readers readers = Readers::kEveryone);

// What check_own_file() found.
enum class OwnFile {
  kReady,    // a regular file, no link, owned by the user this program runs as
  kMissing,  // nothing there (not even a dangling link), and none was made
  kRefused,  // something else: |*why| says what
};

// Checks |path| without following a link.  With |create|, a missing one
// is made empty with |readers|' mode, never through a link planted in its
// place.  With |owned|, only a file of the user this program runs as is
// ready: a file another user made is never written.
OwnFile check_own_file(const std::string& path, bool create, bool owned, Readers readers,
                       std::string* why);

}  // namespace platform

#endif  // FENWA_COMMON_REGULAR_FILE_H_
