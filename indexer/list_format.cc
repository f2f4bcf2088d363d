/*
 * Lays out the file lists: each entry is a row of name, size column, date and wrapped description,
 * headings get a dash underline, and every line ends in "\r\n". Text is cleaned by
 * append_list_text before it is measured, for_each_wrapped_line breaks names, descriptions and
 * headings, and ListDates caches one formatted date per local day so that consecutive entries
 * reuse it.
 */
#include "list_format.h"

#include <cstdio>
#include <ctime>
#include <functional>

#include "text.h"

namespace {

constexpr std::size_t kNameWidth = 12;
constexpr std::size_t kSizeWidth = 10;
// Name, size and date, each with the blank behind it.
constexpr std::size_t kDescriptionColumn = kNameWidth + 1 + kSizeWidth + 1 + 10 + 1;
constexpr std::size_t kDescriptionWidth = kListWidth - kDescriptionColumn;

constexpr char kLineEnd[] = "\r\n";

// A failed localtime yields a zeroed tm instead of a null dereference.
std::tm local_time(std::int64_t time) {
  const std::time_t t = static_cast<std::time_t>(time);
  const std::tm* tm = std::localtime(&t);
  return tm ? *tm : std::tm{};
}

void append_line(std::string_view line, std::string* out) {
  std::size_t end = line.size();
  while (end > 0 && line[end - 1] == ' ') --end;
  out->append(line.data(), end);
  *out += kLineEnd;
}

}  // namespace

void append_list_text(std::string_view text, std::string* out) {
  // Drops bytes below 0x20 and DEL, turns a tab into one blank and keeps bytes from 0x80 up,
  // copying each clean run in one append; "a\tb\x01c" becomes "a bc".
  std::size_t clean = 0;
  for (;;) {
    while (clean < text.size() && static_cast<unsigned char>(text[clean]) >= 0x20 &&
           text[clean] != 0x7F)
      ++clean;
    out->append(text.data(), clean);
    if (clean == text.size()) return;
    if (text[clean] == '\t') *out += ' ';
    text.remove_prefix(clean + 1);
    clean = 0;
  }
}

std::string list_text(std::string_view text) {
  std::string out;
  append_list_text(text, &out);
  return out;
}

std::string list_date(std::int64_t time) {
  const std::tm tm = local_time(time);
  return format("%04d-%02d-%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

const std::string& ListDates::date(std::int64_t time) {
  // Spans are keyed by their start; the last one starting at or before time is a hit if time is
  // also before its End.
  auto after = days_.upper_bound(time);
  if (after != days_.begin()) {
    auto day = std::prev(after);
    if (time < day->second.End) return day->second.Date;
  }
  // The day's own midnight and the next, as the zone has them, summer time
  // and all.
  std::tm tm = local_time(time);
  tm.tm_hour = tm.tm_min = tm.tm_sec = 0;
  // -1 lets mktime pick summer or standard time, and mktime carries a day past the month's end
  // into the next month.
  tm.tm_isdst = -1;
  std::tm next = tm;
  ++next.tm_mday;
  const std::time_t start = std::mktime(&tm);
  const std::time_t end = std::mktime(&next);
  // When the day cannot be framed, only this one second is cached.
  if (start == static_cast<std::time_t>(-1) || end == static_cast<std::time_t>(-1) ||
      time < start || time >= end) {
    // A zone the conversion cannot frame: this time alone.
    Day& only = days_[time];
    only = Day{time + 1, list_date(time)};
    return only.Date;
  }
  Day& day = days_[start];
  day = Day{end, list_date(time)};
  return day.Date;
}

std::string list_date_and_time(std::int64_t time) {
  const std::tm tm = local_time(time);
  return list_date(time) + format(" %02d:%02d", tm.tm_hour, tm.tm_min);
}

void append_size_column(std::uint64_t size, std::string* out) {
  static const char kUnits[] = "kMGTPE";
  // Ten digits fit the column, or nine and a unit's letter.
  char unit = 0;
  // Ten digits fit, or nine once a unit letter is added: 12345678901 is divided once by 1024 to
  // 12056327 with "k", nine characters padded by one blank.
  for (const char* next = kUnits; size >= (unit ? 1000000000ULL : 10000000000ULL) && *next;) {
    size /= 1024;
    unit = *next++;
  }
  char digits[24];
  int length = 0;
  // Digits come out least significant first; the do-while still writes zero as "0".
  do {
    digits[length++] = static_cast<char>('0' + size % 10);
    size /= 10;
  } while (size != 0);
  const std::size_t used = static_cast<std::size_t>(length) + (unit ? 1 : 0);
  out->append(kSizeWidth - used, ' ');
  while (length > 0) *out += digits[--length];
  if (unit) *out += unit;
}

std::string size_column(std::uint64_t size) {
  std::string out;
  append_size_column(size, &out);
  return out;
}

void for_each_wrapped_line(std::string_view text, std::size_t width,
                           const std::function<void(std::string_view)>& line) {
  for (;;) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    if (text.empty()) return;
    std::size_t cut = text.size();
    if (cut > width) {
      cut = width;
      // Break before the word that does not fit, unless it fills the line.
      const std::size_t blank = text.substr(0, width + 1).rfind(' ');
      if (blank != std::string_view::npos && blank > 0) cut = blank;
    }
    std::string_view part = text.substr(0, cut);
    while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
    line(part);
    text.remove_prefix(cut);
  }
}

std::vector<std::string> wrap_text(std::string_view text, std::size_t width) {
  std::vector<std::string> lines;
  for_each_wrapped_line(text, width, [&lines](std::string_view part) { lines.emplace_back(part); });
  return lines;
}

// Written straight into |out|: the lists hold an entry for every file.
void append_file_entry(const FileEntry& file, ListDates& dates, std::string* out) {
  std::string text;
  append_list_text(file.Name, &text);
  // A name wider than its 12-character column takes lines of its own, wrapped at the full list
  // width, and the row resumes under a blank name column.
  if (text.size() <= kNameWidth) {
    *out += text;
    out->append(kNameWidth - text.size(), ' ');
  } else {
    for_each_wrapped_line(text, kListWidth, [out](std::string_view part) {
      *out += part;
      out->append(kLineEnd, 2);
    });
    out->append(kNameWidth, ' ');
  }
  *out += ' ';
  append_size_column(file.Size, out);
  *out += ' ';
  *out += dates.date(file.ModifiedTime);
  bool first = true;
  std::string_view lines = file.Description;
  // Each "\n"-separated description line is cleaned and wrapped alone; the first piece of the
  // whole description follows the date after one blank, every later one starts at
  // kDescriptionColumn.
  while (!lines.empty()) {
    const std::size_t end = lines.find('\n');
    text.clear();
    append_list_text(lines.substr(0, end), &text);
    lines.remove_prefix(end == std::string_view::npos ? lines.size() : end + 1);
    for_each_wrapped_line(text, kDescriptionWidth, [out, &first](std::string_view part) {
      if (first)
        *out += ' ';
      else
        out->append(kDescriptionColumn, ' ');
      *out += part;
      out->append(kLineEnd, 2);
      first = false;
    });
  }
  // An empty description, or one that cleans to nothing, still ends the row.
  if (first) out->append(kLineEnd, 2);
}

void append_heading(std::string_view heading, std::string* out) {
  // Starting at 1 gives an empty heading a one-dash underline.
  std::size_t widest = 1;
  for (const std::string& part : wrap_text(list_text(heading), kListWidth)) {
    append_line(part, out);
    if (part.size() > widest) widest = part.size();
  }
  append_line(std::string(widest, '-'), out);
}
