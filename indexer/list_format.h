// The text of the file lists callers request: CR LF line ends, at most 79
// columns, no control byte from a file name or description (bytes 0x80 to
// 0xFF stay: descriptions are written in code pages).
//
//   README.TXT         1234 2024-05-01 The first line of the description,
//                                      wrapped at 79 columns
//   A_NAME_LONGER_THAN_TWELVE.ZIP
//                    123456 2024-04-30 Its description
#ifndef FENWA_INDEXER_LIST_FORMAT_H_
#define FENWA_INDEXER_LIST_FORMAT_H_

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

constexpr std::size_t kListWidth = 79;

// One file as the lists show it.
struct FileEntry {
  std::string_view Name;
  std::uint64_t Size = 0;
  std::int64_t ModifiedTime = 0;  // seconds since 1970-01-01 00:00 UTC
  std::string_view Description;   // its lines, each closed by LF
};

// |text| without control bytes: a tab becomes a blank, every other byte
// below 0x20 and DEL are dropped.
std::string list_text(std::string_view text);
void append_list_text(std::string_view text, std::string* out);

// "2024-05-01", in local time.
std::string list_date(std::int64_t time);

// list_date() for many files: the C library may look at the zone file on
// every conversion, so each local day is converted once, and then known
// from where it starts to where it ends.
class ListDates {
 public:
  const std::string& date(std::int64_t time);

 private:
  struct Day {
    std::int64_t End;  // where the next day starts
    std::string Date;
  };
  std::map<std::int64_t, Day> days_;  // by where they start
};
// "2024-05-01 12:34", in local time.
std::string list_date_and_time(std::int64_t time);

// The size in 10 columns: bytes, or kilobytes and larger units with their
// letter when the bytes do not fit.
std::string size_column(std::uint64_t size);
void append_size_column(std::uint64_t size, std::string* out);

// The lines of one file, each closed by CR LF, appended to |out|.
void append_file_entry(const FileEntry& file, ListDates& dates, std::string* out);

// An area's heading, wrapped where it is too long, and a line of dashes.
void append_heading(std::string_view heading, std::string* out);

// |text| cut into lines of at most |width| columns, at blanks where it has
// them; blanks at either end of a line go.
std::vector<std::string> wrap_text(std::string_view text, std::size_t width);
void for_each_wrapped_line(std::string_view text, std::size_t width,
                           const std::function<void(std::string_view)>& line);

#endif  // FENWA_INDEXER_LIST_FORMAT_H_
