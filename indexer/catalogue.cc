/*
 * Writes the catalogue of listed files twice: as tab-separated text for programs and as an HTML
 * page. It reuses the checksums from the previous text catalogue when a file's size and times are
 * unchanged. Catalogue::create reads the old catalogue into PreviousSums, then creates both
 * outputs and writes their heads. begin_area, add_file and end_area then run for each area, finish
 * writes the closing count and syncs, and commit commits the text output, then the page. sums_of
 * asks PreviousSums::find first and falls back to sum_file. PreviousSums::read keeps sums only
 * from a file whose header, every line and closing "#end" count all check out.
 */
#include "catalogue.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "checksums.h"
#include "file_status.h"
#include "regular_file.h"
#include "text.h"

const char kCatalogueName[] = "CATALOG.TSV";
const char kCataloguePageName[] = "CATALOG.HTM";
// read compares the first line plus "\n" against this text byte for byte, so any change here makes
// every older catalogue unusable.
const char kCatalogueHeader[] =
    "# FENWA catalogue 1: name area size time changed crc32 sha256 description\n";

namespace {

constexpr std::size_t kWriteBuffer = 1 << 16;
constexpr std::size_t kReadChunk = 1 << 16;
// Bounds on a previous catalogue: far above what a build writes (a line
// holds at most a path, a name and 20 escaped lines of description), so
// that a damaged file cannot make the build read without end.
constexpr std::size_t kMaxCatalogueLine = 1 << 16;
// Checked against the size from the status and again against the bytes actually read, since the
// file may grow in between.
constexpr std::uint64_t kMaxCatalogueBytes = std::uint64_t{1} << 30;
// name, area, size, time, changed, crc32, sha256, description.
constexpr std::size_t kFields = 8;
const char kEndPrefix[] = "#end ";
// Stands in both sum columns of a file that could not be summed, together with a changed time of
// 0.
const char kUnknownSum[] = "-";

// The policy permits nothing but inline style, and no referrer is sent.
const char kPageStart[] =
    "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
    "<meta http-equiv=\"Content-Security-Policy\" "
    "content=\"default-src 'none'; style-src 'unsafe-inline'; base-uri 'none'; "
    "form-action 'none'\">\n"
    "<meta name=\"referrer\" content=\"no-referrer\">\n";
const char kStyle[] =
    "body{font-family:sans-serif;margin:1em}table{border-collapse:collapse;margin-bottom:1em}"
    "th,td{border:1px solid #ccc;padding:2px 6px;vertical-align:top;text-align:left}"
    "td.n{text-align:right}code{font-size:85%}";
const char kTableHead[] =
    "<table>\n<tr><th>Name</th><th>Size</th><th>Date</th><th>CRC-32</th><th>SHA-256</th>"
    "<th>Description</th></tr>\n";

// C0 controls and DEL; bytes from 0x80 up are not controls here.
bool is_control(unsigned char c) { return c < 0x20 || c == 0x7F; }

// Empty text passes, so every caller checks the length as well; |capitals| picks A-F or a-f and
// refuses the other case.
bool is_hex(std::string_view text, bool capitals) {
  for (const char c : text)
    if (!((c >= '0' && c <= '9') || (capitals ? (c >= 'A' && c <= 'F') : (c >= 'a' && c <= 'f'))))
      return false;
  return true;
}

// No sign, no leading zero except "0" itself, and at most 20 digits. The division check refuses
// overflow: 18446744073709551615 is taken, but with a final 6 the value before that digit exceeds
// (UINT64_MAX - 6) / 10 and the text is refused.
bool parse_unsigned(std::string_view text, std::uint64_t* value) {
  if (text.empty() || text.size() > 20 || (text.size() > 1 && text[0] == '0')) return false;
  std::uint64_t v = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    if (v > (UINT64_MAX - digit) / 10) return false;
    v = v * 10 + digit;
  }
  *value = v;
  return true;
}

// "-" alone is refused, "-0" gives 0, and INT64_MIN cannot be read because its magnitude exceeds
// INT64_MAX.
bool parse_signed(std::string_view text, std::int64_t* value) {
  const bool negative = !text.empty() && text[0] == '-';
  if (negative) text.remove_prefix(1);
  std::uint64_t v;
  if (!parse_unsigned(text, &v) || v > static_cast<std::uint64_t>(INT64_MAX)) return false;
  *value = negative ? -static_cast<std::int64_t>(v) : static_cast<std::int64_t>(v);
  return true;
}

// Whether |field| is text catalogue_field() could have written: no raw
// control byte, and every backslash starts a known escape.
bool is_escaped_field(std::string_view field) {
  // Rejects raw controls and checks that each backslash starts one of the escapes catalogue_field
  // writes.
  for (std::size_t i = 0; i < field.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(field[i]);
    if (is_control(c)) return false;
    if (c != '\\') continue;
    if (++i == field.size()) return false;
    const char e = field[i];
    if (e == 'x') {
      // i stands on the 'x', so two more bytes must follow, both capital hex as "\\x%02X" writes
      // them.
      if (field.size() - i < 3 || !is_hex(field.substr(i + 1, 2), true)) return false;
      i += 2;
    } else if (e != '\\' && e != 't' && e != 'n' && e != 'r') {
      return false;
    }
  }
  return true;
}

// n tabs give n+1 fields and empty fields are kept, so "" gives one empty field.
std::vector<std::string_view> split_fields(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab == std::string_view::npos ? tab : tab - start));
    if (tab == std::string_view::npos) return fields;
    start = tab + 1;
  }
}

bool same_file_and_sums(const FileSums& a, const FileSums& b) {
  return a.Size == b.Size && a.ModifiedTime == b.ModifiedTime && a.ChangeTime == b.ChangeTime &&
         a.Crc32 == b.Crc32 && a.Sha256 == b.Sha256;
}

// Shows "-" for a sum that is not known.
std::string sum_cell(const std::string& sum) {
  return sum.empty() ? std::string("-") : "<code>" + sum + "</code>";
}

}  // namespace

// Escapes backslash, tab, newline, CR and other control bytes, for example 0x01 becomes \x01;
// bytes from 0x80 up pass unchanged.
std::string catalogue_field(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default:
        if (is_control(static_cast<unsigned char>(c)))
          out += format("\\x%02X", static_cast<unsigned char>(c));
        else
          out += c;
    }
  }
  return out;
}

// Each byte from 0x80 up becomes a reference to its own value, for example 0xE9 gives &#233;.
// Newline becomes <br>, tab becomes a space, and other controls are dropped.
std::string html_escaped(std::string_view text) {
  std::string out;
  for (const char c : text) {
    const unsigned char u = static_cast<unsigned char>(c);
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      case '\n': out += "<br>"; break;
      case '\t': out += ' '; break;
      default:
        if (u >= 0x80)
          out += "&#" + std::to_string(u) + ";";
        else if (!is_control(u))
          out += c;
    }
  }
  return out;
}

bool PreviousSums::take_line(std::string_view line, std::string* reason) {
  const std::vector<std::string_view> f = split_fields(line);
  FileSums sums;
  std::uint64_t changed;
  // The line needs exactly eight fields, a non-empty name and area, escaped text fields, and
  // numbers as the writer prints them; changed must also fit an int64_t.
  if (f.size() != kFields || f[0].empty() || f[1].empty() || !is_escaped_field(f[0]) ||
      !is_escaped_field(f[1]) || !is_escaped_field(f[7]) || !parse_unsigned(f[2], &sums.Size) ||
      !parse_signed(f[3], &sums.ModifiedTime) || !parse_unsigned(f[4], &changed) ||
      changed > static_cast<std::uint64_t>(INT64_MAX)) {
    *reason = "a line is damaged";
    return false;
  }
  sums.ChangeTime = static_cast<std::int64_t>(changed);
  // A line without sums, as add_file writes it, is valid but gives nothing to reuse.
  if (f[5] == kUnknownSum && f[6] == kUnknownSum && changed == 0) return true;
  if (f[5].size() != 8 || !is_hex(f[5], true) || f[6].size() != 64 || !is_hex(f[6], false)) {
    *reason = "a line is damaged";
    return false;
  }
  // Summed while its status change time could not be read: never the
  // same file again.
  if (changed == 0) return true;
  sums.Crc32 = std::string(f[5]);
  sums.Sha256 = std::string(f[6]);
  // Area TAB name in escaped form: the same key add_file builds from catalogue_field.
  std::string key(f[1]);
  key += '\t';
  key += f[0];
  // A directory given twice in the list lists its files twice, alike.
  const auto placed = sums_.emplace(std::move(key), sums);
  // A duplicate is refused only when its size, times or sums differ from the first entry.
  if (!placed.second && !same_file_and_sums(placed.first->second, sums)) {
    *reason = "a file is listed twice with different sums";
    return false;
  }
  return true;
}

bool PreviousSums::read(const std::string& path, std::string* reason) {
  sums_.clear();
  const platform::FileStatus status = platform::link_status(path);
  // A missing file gets the one reason create accepts without a warning.
  if (status.Kind == platform::FileKind::kMissing) {
    *reason = "there is none";
    return false;
  }
  if (status.Size > kMaxCatalogueBytes) {
    *reason = "it is larger than any catalogue the build writes";
    return false;
  }
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(
      platform::open_regular_file(path, platform::Links::kRefuse), std::fclose);
  if (!file) {
    *reason = "it cannot be opened as a regular file";
    return false;
  }
  std::string line;
  bool header = true, ended = false;
  std::uint64_t bytes = 0, lines = 0;
  std::vector<char> buffer(kReadChunk);
  std::size_t got;
  bool good = true;
  // Reads in chunks; a line may span chunks and is collected in |line| until its LF arrives.
  while (good && (got = std::fread(buffer.data(), 1, buffer.size(), file.get())) > 0) {
    bytes += got;
    if (bytes > kMaxCatalogueBytes) {
      *reason = "it is larger than any catalogue the build writes";
      good = false;
      break;
    }
    for (std::size_t i = 0; good && i < got; ++i) {
      const char* start = buffer.data() + i;
      const void* lf = std::memchr(start, '\n', got - i);
      const std::size_t length =
          lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - start) : got - i;
      // The cap counts every piece of one line across chunks, not counting the LF.
      if (line.size() + length > kMaxCatalogueLine) {
        *reason = "a line is too long";
        good = false;
        break;
      }
      line.append(start, length);
      // i now stands on the LF, and the loop's ++i steps past it; with no LF the rest waits in
      // |line| for the next chunk.
      i += length;
      if (!lf) break;
      // Once "#end" is seen, any further complete line fails; unterminated text after it is caught
      // below.
      if (ended) {
        *reason = "text follows its last line";
        good = false;
      } else if (header) {
        header = false;
        if (line + "\n" != kCatalogueHeader) {
          *reason = "its first line is not the catalogue's";
          good = false;
        }
      } else if (line.compare(0, sizeof kEndPrefix - 1, kEndPrefix) == 0) {
        std::uint64_t count;
        ended = true;
        if (!parse_unsigned(std::string_view(line).substr(sizeof kEndPrefix - 1), &count) ||
            count != lines) {
          *reason = "its last line does not count its files";
          good = false;
        }
      } else {
        good = take_line(line, reason);
        ++lines;
      }
      line.clear();
    }
  }
  if (good && std::ferror(file.get())) {
    *reason = "it cannot be read";
    good = false;
  }
  // The file must end with a "#end" line and nothing unterminated behind it.
  if (good && (!ended || !line.empty())) {
    *reason = "it was not written whole";
    good = false;
  }
  // On any failure every sum already taken is dropped, so a partial read is never reused.
  if (!good) sums_.clear();
  return good;
}

const FileSums* PreviousSums::find(const std::string& key, std::uint64_t size,
                                   std::int64_t modified, std::int64_t changed) const {
  if (changed == 0) return nullptr;
  const auto it = sums_.find(key);
  if (it == sums_.end()) return nullptr;
  const FileSums& sums = it->second;
  // A match on size, modification time and status change time is taken as unchanged content, so
  // the stored sums are returned.
  if (sums.Size != size || sums.ModifiedTime != modified || sums.ChangeTime != changed)
    return nullptr;
  return &sums;
}

// Sums the file and takes its status change time before and after. For a listed size of 100 that
// has grown to 150, read reaches 150 and is refused as changed; a file that shrank is refused the
// same way.
bool sum_file(const std::string& path, std::uint64_t size, FileSums* sums, std::string* reason) {
  const std::int64_t changed_before = platform::status_change_time(path);
  // Cleared so that a failed open which sets no errno gets the plain reason instead of a stale
  // error.
  errno = 0;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(
      platform::open_regular_file(path, platform::Links::kFollow), std::fclose);
  if (!file) {
    *reason = errno != 0 ? std::strerror(errno) : "it is not a regular file";
    return false;
  }
  Crc32 crc;
  Sha256 sha;
  std::vector<char> buffer(kReadChunk);
  std::uint64_t read = 0;
  std::size_t got;
  while ((got = std::fread(buffer.data(), 1, buffer.size(), file.get())) > 0) {
    const std::string_view chunk(buffer.data(), got);
    crc.add(chunk);
    sha.add(chunk);
    read += got;
    // A file that grows while it is read is not read without end.
    if (read > size) break;
  }
  if (std::ferror(file.get())) {
    *reason = std::strerror(errno != 0 ? errno : EIO);
    return false;
  }
  if (read != size || platform::status_change_time(path) != changed_before) {
    *reason = "it changed while it was read";
    return false;
  }
  sums->Size = size;
  // The change time from before reading is kept; ModifiedTime is left to the caller, and sums_of
  // sets it.
  sums->ChangeTime = changed_before;
  sums->Crc32 = crc.hex();
  sums->Sha256 = sha.finish_hex();
  return true;
}

bool Catalogue::create(const std::string& node, std::int64_t now) {
  std::string reason;
  // Any failure but a missing catalogue is reported, and then every file is summed afresh.
  if (!previous_.read(tsv_path_, &reason) && reason != "there is none")
    warn_(tsv_path_, "its sums are not used: " + reason + "; every file is summed again");
  if (!tsv_.create(tsv_path_) || !html_.create(html_path_)) return false;
  // Set before the first write, as setvbuf requires.
  for (ReplacingOutput* out : {&tsv_, &html_})
    std::setvbuf(out->file(), nullptr, _IOFBF, kWriteBuffer);
  tsv_.write(kCatalogueHeader);
  const std::string title = "Files of " + (node.empty() ? std::string("this node") : node);
  html_.write(std::string(kPageStart) + "<title>" + html_escaped(title) + "</title>\n<style>" +
              kStyle + "</style>\n</head>\n<body>\n<h1>" + html_escaped(title) +
              "</h1>\n<p>Listed " + html_escaped(list_date_and_time(now)) + "</p>\n");
  return ok();
}

void Catalogue::begin_area(const std::string& heading) {
  html_.write("<h2>" + html_escaped(heading) + "</h2>\n" + kTableHead);
  in_area_ = true;
}

FileSums Catalogue::sums_of(const std::string& area_path, const std::string& key,
                            const FileEntry& file) {
  // The name is appended to area_path without adding a separator.
  const std::string path = area_path + std::string(file.Name);
  const std::int64_t changed = platform::status_change_time(path);
  if (const FileSums* kept = previous_.find(key, file.Size, file.ModifiedTime, changed)) {
    ++reused_;
    return *kept;
  }
  FileSums sums;
  std::string reason;
  if (sum_file(path, file.Size, &sums, &reason)) {
    ++summed_;
  } else {
    // The file is still listed: the sums are emptied, while the size and time from the listing are
    // set below.
    warn_(path, "is listed without sums: " + reason);
    sums = FileSums();
  }
  sums.Size = file.Size;
  sums.ModifiedTime = file.ModifiedTime;
  return sums;
}

void Catalogue::add_file(const std::string& area_path, const FileEntry& file) {
  if (!ok()) return;
  const std::string name = catalogue_field(file.Name), area = catalogue_field(area_path);
  const FileSums sums = sums_of(area_path, area + '\t' + name, file);
  std::string_view description = file.Description;
  // A single trailing newline of the description is dropped; inner newlines are escaped in the
  // text file and become <br> on the page.
  if (!description.empty() && description.back() == '\n') description.remove_suffix(1);
  // Unknown sums are written as "-" with a changed time of 0, which take_line accepts but does not
  // store.
  const bool known = !sums.Crc32.empty();
  line_ = name + '\t' + area + '\t' + std::to_string(file.Size) + '\t' +
          std::to_string(file.ModifiedTime) + '\t' +
          std::to_string(known ? sums.ChangeTime : 0) + '\t' +
          (known ? sums.Crc32 : kUnknownSum) + '\t' + (known ? sums.Sha256 : kUnknownSum) + '\t' +
          catalogue_field(description) + '\n';
  tsv_.write(line_);
  row_ = "<tr><td>" + html_escaped(file.Name) + "</td><td class=\"n\">" +
         std::to_string(file.Size) + "</td><td>" + dates_.date(file.ModifiedTime) + "</td><td>" +
         sum_cell(sums.Crc32) + "</td><td>" + sum_cell(sums.Sha256) + "</td><td>" +
         html_escaped(description) + "</td></tr>\n";
  html_.write(row_);
  ++count_;
}

void Catalogue::end_area() {
  // Closes a table only when begin_area opened one, so a second call writes nothing.
  if (in_area_) html_.write("</table>\n");
  in_area_ = false;
}

bool Catalogue::finish() {
  end_area();
  // count_ counts every add_file row, and PreviousSums::read checks this number against the lines
  // it took.
  tsv_.write(kEndPrefix + std::to_string(count_) + "\n");
  html_.write(format("<p>%llu file%s.</p>\n</body>\n</html>\n",
                     static_cast<unsigned long long>(count_), count_ == 1 ? "" : "s"));
  return tsv_.sync() && html_.sync();
}

// && stops early: if the text catalogue fails to commit, the page commit is not attempted.
bool Catalogue::commit() { return tsv_.commit() && html_.commit(); }
