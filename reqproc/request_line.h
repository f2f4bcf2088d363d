// The request list: one requested name a line, as FTS-0006 writes it,
//   name [!password] [+time|-time]
// with the password and the time in either order behind the name.
//
// The name ends at the first blank, TAB or CR of its line.  A name of up to
// 14 characters is read as the processor has always read it: from a line
// of at most 254 characters at a time, each further piece of a longer line
// read as a line of its own.  A line (or further piece) without a blank,
// TAB or CR among its first 15 characters gives a long name: 15 characters
// or more, up to the longest an index line can carry, read whole, and the
// rest of its line is never taken as further names.  A longer name is still handed out, once and marked, so
// that the caller hears of it.
#ifndef FENWA_REQPROC_REQUEST_LINE_H_
#define FENWA_REQPROC_REQUEST_LINE_H_

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "index_files.h"

// Longest name a name-index line can carry: the line limit less its three
// ";" and its line feed.
constexpr std::size_t kMaxRequestedName = kMaxNameIndexLine - 4;

enum class UpdateTest {
  kNone,
  kNewerThan,     // "+time": only a file modified after the time
  kNotNewerThan,  // "-time": only a file modified at or before the time
};

struct RequestLine {
  std::string Name;  // in capital letters
  // The name is longer than kMaxRequestedName; Name holds its start and
  // selects nothing.
  bool TooLong = false;
  bool HasPassword = false;
  std::string Password;  // as sent, without its "!"
  UpdateTest Update = UpdateTest::kNone;
  std::int64_t UpdateTime = 0;  // seconds since 1970, UTC
  // What follows the name on its line, up to its line end, as sent: the
  // words of a metacommand.  Only for a name of up to 14 characters.
  std::string Rest;
};

// Reads the request list front to back.
class RequestListReader {
 public:
  explicit RequestListReader(std::FILE* file) : file_(file) {}

  // The next line that holds a name; false at the end of the list.  A last
  // line without a line feed is never handed out.
  bool next(RequestLine* line);

 private:
  // Up to and including the next LF, at most 254 bytes; false when the
  // read met the end of the file.
  bool read_piece(std::string* piece);
  // Reads on to the end of the current line; false at the end of the file.
  // |*name_end| tells whether a blank or CR came before the LF.
  bool skip_rest_of_line(bool* name_end);

  std::FILE* file_;
  bool inside_line_ = false;  // the last piece did not end the line
};

// The options behind a name: "!password", "+time", "-time", each a word of
// its own.  Other words are ignored, and so is a time that cannot be read.
void parse_request_options(std::string_view rest, RequestLine* line);

#endif  // FENWA_REQPROC_REQUEST_LINE_H_
