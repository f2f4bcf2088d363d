// Reading the operator's list files: plain text as an editor on any system
// leaves it, one entry a line.
#ifndef FENWA_INDEXER_LIST_READER_H_
#define FENWA_INDEXER_LIST_READER_H_

#include <cstdio>
#include <string>

// Reads a list file line by line with the rules of a text-mode read: CR
// bytes are dropped and Ctrl-Z ends the file.  A line ends at LF; a last
// line without one is not processed, nor is the line in which the file
// ends; skipped_last_line() tells when that dropped any text.  Lines are
// taken whole however long they are, but no more than |max_line|
// characters of one are kept, so memory stays flat.
class ListReader {
 public:
  enum Result {
    kLine,       // |line| holds the next line without its LF
    kEmptyLine,  // a line with nothing on it: the list ends here
    kEnd,        // the end of the file
    kReadError,
  };

  explicit ListReader(std::size_t max_line) : max_line_(max_line) {}
  ~ListReader();
  ListReader(const ListReader&) = delete;
  ListReader& operator=(const ListReader&) = delete;

  // False, with the system's words in error(), when |path| cannot be opened.
  bool open(const std::string& path);
  void close();

  // |too_long| tells that the line held more than max_line characters;
  // |line| then holds its first max_line.
  Result next(std::string* line, bool* too_long);

  // Whether the file ended inside a line that held text, and its number
  // (counted from 1).
  bool skipped_last_line() const { return skipped_last_line_; }
  int line_number() const { return line_number_; }
  // Why the last open() or read failed.
  const std::string& error() const { return error_; }

 private:
  std::size_t max_line_;
  std::FILE* file_ = nullptr;
  bool ended_ = false;
  bool skipped_last_line_ = false;
  int line_number_ = 0;
  std::string error_;
};

#endif  // FENWA_INDEXER_LIST_READER_H_
