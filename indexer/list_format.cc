#include "list_format.h"

#include <ctime>

#include "text.h"

namespace {

constexpr std::size_t kNameWidth = 12;
constexpr std::size_t kSizeWidth = 10;
// Name, size and date, each with the blank behind it.
constexpr std::size_t kDescriptionColumn = kNameWidth + 1 + kSizeWidth + 1 + 10 + 1;
constexpr std::size_t kDescriptionWidth = kListWidth - kDescriptionColumn;

constexpr char kLineEnd[] = "\r\n";

std::tm local_time(std::int64_t time) {
  const std::time_t t = static_cast<std::time_t>(time);
  const std::tm* tm = std::localtime(&t);
  return tm ? *tm : std::tm{};
}

std::string padded(std::string_view text, std::size_t width) {
  std::string out(text);
  if (out.size() < width) out.append(width - out.size(), ' ');
  return out;
}

void append_line(std::string_view line, std::string* out) {
  std::size_t end = line.size();
  while (end > 0 && line[end - 1] == ' ') --end;
  out->append(line.data(), end);
  *out += kLineEnd;
}

}  // namespace

std::string list_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (c == '\t')
      out += ' ';
    else if (byte >= 0x20 && byte != 0x7F)
      out += c;
  }
  return out;
}

std::string list_date(std::int64_t time) {
  const std::tm tm = local_time(time);
  return format("%04d-%02d-%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

std::string list_date_and_time(std::int64_t time) {
  const std::tm tm = local_time(time);
  return list_date(time) + format(" %02d:%02d", tm.tm_hour, tm.tm_min);
}

std::string size_column(std::uint64_t size) {
  static const char kUnits[] = "kMGTPE";
  std::string text = std::to_string(size);
  for (const char* unit = kUnits; text.size() > kSizeWidth && *unit; ++unit) {
    size /= 1024;
    text = std::to_string(size) + *unit;
  }
  return std::string(kSizeWidth - text.size(), ' ') + text;
}

std::vector<std::string> wrap_text(std::string_view text, std::size_t width) {
  std::vector<std::string> lines;
  for (;;) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    if (text.empty()) return lines;
    std::size_t cut = text.size();
    if (cut > width) {
      cut = width;
      // Break before the word that does not fit, unless it fills the line.
      const std::size_t blank = text.substr(0, width + 1).rfind(' ');
      if (blank != std::string_view::npos && blank > 0) cut = blank;
    }
    std::string_view line = text.substr(0, cut);
    while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
    lines.emplace_back(line);
    text.remove_prefix(cut);
  }
}

void append_file_entry(const ListedFile& file, std::string* out) {
  const std::string name = list_text(file.Name);
  std::string line;
  if (name.size() <= kNameWidth) {
    line = padded(name, kNameWidth);
  } else {
    for (const std::string& part : wrap_text(name, kListWidth)) append_line(part, out);
    line = std::string(kNameWidth, ' ');
  }
  line += ' ' + size_column(file.Size) + ' ' + list_date(file.ModifiedTime) + ' ';
  bool first = true;
  for (const std::string& description : file.Description) {
    for (const std::string& part : wrap_text(list_text(description), kDescriptionWidth)) {
      if (!first) line = std::string(kDescriptionColumn, ' ');
      append_line(line + part, out);
      first = false;
    }
  }
  if (first) append_line(line, out);
}

void append_heading(std::string_view heading, std::string* out) {
  std::size_t widest = 1;
  for (const std::string& part : wrap_text(list_text(heading), kListWidth)) {
    append_line(part, out);
    if (part.size() > widest) widest = part.size();
  }
  append_line(std::string(widest, '-'), out);
}
