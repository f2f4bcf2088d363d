// Opening a file that someone else may have replaced: a local user who may
// write in an area can put a FIFO, a device or a link where a program
// expects a small text file of the operator's.  Read as it stands, a FIFO
// stalls the reader for good, /dev/zero never ends, and a link shows the
// reader's rights to whatever it leads to.  Each operating system has its
// own regular_file-*.cc behind this header.
#ifndef FENWA_COMMON_REGULAR_FILE_H_
#define FENWA_COMMON_REGULAR_FILE_H_

#include <cstdio>
#include <string>

namespace platform {

enum class Links {
  kFollow,  // a link to a regular file opens that file
  kRefuse,  // only a regular file that is no link opens
};

// |path| opened for reading, in binary mode, when it is a regular file;
// nullptr for anything else.  Opening and checking never wait: the check
// is made on the open file, so nothing can be swapped in between.
std::FILE* open_regular_file(const std::string& path, Links links);

}  // namespace platform

#endif  // FENWA_COMMON_REGULAR_FILE_H_
