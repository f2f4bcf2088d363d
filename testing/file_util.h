// Whole files, read and written in one call, for tests.
#ifndef FENWA_TESTING_FILE_UTIL_H_
#define FENWA_TESTING_FILE_UTIL_H_

#include <string>
#include <vector>

// Replaces |path| with |bytes|; the test fails when that cannot be done.
void write_file(const std::string& path, const std::string& bytes);

// The bytes of |path|; empty when it does not exist or cannot be read.
std::string read_file(const std::string& path);

// Whether |path| names anything; a link counts as what it points to.
bool file_exists(const std::string& path);

// Makes directory |path|; false when that fails.
bool make_directory(const std::string& path);

// |bytes| that a program wrote in text mode with the system's line ends
// taken back to "\n", so that one expectation serves every system.  Where
// text mode writes CR LF, a line feed without its CR fails the test.
std::string from_text_mode(const std::string& bytes);

// The names in directory |dir| but "." and "..", sorted; empty when it
// cannot be read.
std::vector<std::string> directory_entries(const std::string& dir);

#endif  // FENWA_TESTING_FILE_UTIL_H_
