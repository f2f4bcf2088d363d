// Small files read and written whole: SRIF files, session records, the
// processor's answer.  Large files are streamed by their own readers.
#ifndef FENWA_COMMON_WHOLE_FILE_H_
#define FENWA_COMMON_WHOLE_FILE_H_

#include <string>

// The bytes of |path|; false when it cannot be opened or read (a
// directory opens, but does not read).
bool read_whole_file(const std::string& path, std::string* bytes);

// Creates or empties |path| and writes |bytes|; false when any step failed.
bool write_whole_file(const std::string& path, const std::string& bytes);

#endif  // FENWA_COMMON_WHOLE_FILE_H_
