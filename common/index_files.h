// The name index "NAMES.KLT" and the directory index "DIRS.KLT": plain text
// lines ending in CR LF, read strictly front to back.
#ifndef FENWA_COMMON_INDEX_FILES_H_
#define FENWA_COMMON_INDEX_FILES_H_

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

// Longest name-index line, its line end included.
constexpr std::size_t kMaxNameIndexLine = 199;
// Longest directory-index line, its line end included.
constexpr std::size_t kMaxDirIndexLine = 127;
// Longest target of a magic line.
constexpr std::size_t kMaxMagicTarget = 105;

// One name-index line split at its first three ";".  The views point into
// the reader's buffer and stay valid until the next call of next().
struct NameIndexLine {
  std::string_view Name;               // field 1: the name a caller requests
  std::string_view DirectoryOrTarget;  // field 2: directory number, or a magic target
  std::string_view SizeAndFlag;        // field 3: size in bytes and the flag character
};

// A quick test whether a name-index line can matter at all: two masked
// comparisons of eight bytes each, one with the first eight bytes of the
// line, one with the eight bytes that end where the line's name ends (at
// its first ";").  A mask must only keep bits that decide, so that the test
// never turns away a line that the full comparison would take; a mask of 0
// lets every line through.
struct LineTest {
  std::uint64_t StartMask = 0;
  std::uint64_t StartValue = 0;
  std::uint64_t NameEndMask = 0;
  std::uint64_t NameEndValue = 0;

  bool passes(std::uint64_t start, std::uint64_t name_end) const {
    return (start & StartMask) == StartValue && (name_end & NameEndMask) == NameEndValue;
  }
};

// Whether |line|, a whole name-index line, passes |test| as the reader
// applies it.  A line without ";" passes no test that looks at its name.
bool line_passes(const LineTest& test, std::string_view line);

// Streams the name index, one line at a time, without holding more than a
// buffer of it.  Lines the reader cannot take whole and faithfully are
// skipped: longer than kMaxNameIndexLine, fewer than three ";", a directory
// field longer than kMaxMagicTarget.  A text stops at a NUL byte, as a C
// string would, and a last line without a line feed is not taken.
class NameIndexReader {
 public:
  NameIndexReader() = default;
  ~NameIndexReader();
  NameIndexReader(const NameIndexReader&) = delete;
  NameIndexReader& operator=(const NameIndexReader&) = delete;

  bool open(const std::string& path);
  bool next(NameIndexLine* line);

  // Lines that pass none of |tests| are skipped unsplit.  An empty list
  // skips nothing.
  void set_line_filter(std::vector<LineTest> tests);

  // Ways in at any line, for the name lookup, before or instead of next().
  // The size of the file in bytes; false when it cannot be told.
  bool size(std::uint64_t* bytes);
  // The line that begins |offset| bytes into the file, if it is one that
  // next() would hand out (the line filter aside): it begins the file or
  // follows a LF, and the reader takes it whole.  |raw| is the line
  // without its LF.  Valid until the next call.
  bool line_at(std::uint64_t offset, NameIndexLine* line, std::string_view* raw);

  // Splits a whole line (without its LF) into its fields; false when it
  // does not hold them faithfully.
  static bool split_line(std::string_view line, NameIndexLine* out);

 private:
  bool fill_buffer();
  // The next usable line in the data read so far; false when it holds none.
  bool scan_for_line(NameIndexLine* out);
  void restart_search();
  // The full test of a line whose first two bytes passed.
  bool passes_line_filter(const char* line, std::size_t length) const;

  std::FILE* file_ = nullptr;
  std::vector<char> buffer_;
  std::vector<char> line_buffer_;  // of line_at()
  std::size_t begin_ = 0;  // first unread byte
  std::size_t end_ = 0;    // one past the last byte read
  std::size_t search_ = 0;  // next byte the LF search looks at
  std::size_t chunk_ = 0;   // where the chunk of |pending_| begins
  unsigned pending_ = 0;    // LFs found in that chunk and not yet handed out
  bool at_eof_ = false;
  bool skipping_long_line_ = false;
  std::vector<LineTest> tests_;
  bool tests_look_at_name_end_ = false;
  // One bit for each pair of first two bytes: whether a line beginning with
  // them can pass any test.  Most lines fail here, cheaply and predictably.
  std::vector<std::uint64_t> first_two_bytes_;
};

// The directory index, read whole once: line k is the path of directory k.
class DirectoryIndex {
 public:
  // False when the file cannot be opened.
  bool load(const std::string& path);
  // The same from the bytes of such a file.
  void parse(std::string bytes);
  // The path of directory |number| without its line end; false when the
  // index holds no usable line of that number (below 1, past the end, or a
  // line too long to be read whole).
  bool find(long number, std::string* path) const;
  std::size_t size() const { return lines_.size(); }

 private:
  struct Line {
    std::uint32_t offset;  // into bytes_
    std::uint32_t length;  // kUnusable for a line that names no directory
  };
  static constexpr std::uint32_t kUnusable = 0xFFFFFFFF;

  std::string bytes_;  // the whole file: one allocation, not one per line
  std::vector<Line> lines_;
};

// Whether |text| begins with a digit: the reader's test for a file line,
// against a magic line.
inline bool starts_with_digit(std::string_view text) {
  return !text.empty() && text[0] >= '0' && text[0] <= '9';
}

#endif  // FENWA_COMMON_INDEX_FILES_H_
