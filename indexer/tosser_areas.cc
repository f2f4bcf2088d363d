/*
 * Reads a fidoconfig-style tosser configuration and collects its non-passthrough file areas into a
 * TosserAreas, following includes recursively. Reader::read loads a whole file and read_lines
 * splits it into lines. read_line dispatches each line on its first word and recurses into read
 * for includes. The first problem ends the whole read. Reader keeps two pieces of shared state
 * across all files: the chain of open files, used to spot include loops, and every area tag seen
 * so far, used to spot duplicates.
 */
#include "tosser_areas.h"

#include <cerrno>
#include <cstdio>
#include <map>
#include <string_view>

#include "directory.h"
#include "platform.h"
#include "regular_file.h"
#include "text.h"

namespace {

// Larger than any configuration a node keeps; memory stays bounded.
constexpr long kMaxConfigBytes = 16L * 1024 * 1024;


// The line without its comment: "#" at its start, or "#" between blanks
// (or a blank and the line end), so that a "#" inside a word stays.
std::string_view without_comment(std::string_view line) {
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] != '#') continue;
    // A "#" at the line start always begins a comment; elsewhere it needs blanks on both sides, so
    // "A#1" stays whole while "x # y" is cut to "x ".
    const bool before = i == 0 || is_blank(line[i - 1]);
    const bool after = i + 1 == line.size() || is_blank(line[i + 1]);
    if (before && (after || i == 0)) return line.substr(0, i);
  }
  return line;
}

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool read_whole(const std::string& path, std::string* text, std::string* error) {
  errno = 0;
  // The tosser's configuration may be placed by a link, as FENWA.SET is,
  // but only a regular file is read: a FIFO would stall the build.
  std::FILE* f = platform::open_regular_file(path, platform::Links::kFollow);
  if (!f) {
    *error = platform::last_error();
    return false;
  }
  char buffer[8192];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
    text->append(buffer, n);
    // Checked after each append, so the read stops at the first chunk that takes the text past the
    // bound.
    if (text->size() > static_cast<std::size_t>(kMaxConfigBytes)) {
      std::fclose(f);
      *error = "larger than 16 MB";
      return false;
    }
  }
  // fread returns 0 both at end of file and on error; only ferror tells them apart.
  const bool failed = std::ferror(f) != 0;
  if (failed) *error = platform::last_error();
  std::fclose(f);
  return !failed;
}

// An include given by a relative path lies beside the file that names it.
std::string beside(const std::string& file, std::string_view name) {
  std::string target(name);
  if (platform::is_absolute_path(target)) return target;
  // On a system whose separator is not "/", both "/" and "\" end the directory part.
  const std::size_t separator = file.find_last_of(platform::kPathSeparator == '/' ? "/" : "/\\");
  return separator == std::string::npos ? target : file.substr(0, separator + 1) + target;
}

class Reader {
 public:
  explicit Reader(TosserAreas* areas) : areas_(areas) {}

  std::string read(const std::string& path, int depth) {
    std::string text, error;
    if (!read_whole(path, &text, &error)) return printable(path) + ": " + error;
    // The file is recorded before its lines are read, so Files lists each including file ahead of
    // those it includes.
    areas_->Files.push_back(path);
    // Pushed only for the duration of this file's lines, so a file included twice in sequence is
    // accepted, and only a nested repeat counts as a loop.
    open_files_.push_back(real_path(path));
    std::string problem = read_lines(path, text, depth);
    open_files_.pop_back();
    return problem;
  }

 private:
  static std::string real_path(const std::string& path) {
    std::string real;
    return platform::resolve_path(path, &real) ? real : path;
  }

  std::string read_lines(const std::string& path, std::string_view text, int depth) {
    int number = 0;
    while (!text.empty()) {
      ++number;
      const std::size_t lf = text.find('\n');
      std::string_view line = text.substr(0, lf);
      // A last line with no newline is taken whole.
      text.remove_prefix(lf == std::string_view::npos ? text.size() : lf + 1);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      std::string why = read_line(path, number, line, depth);
      if (why.empty()) continue;
      // An error of an included file already names its place.
      if (why.compare(0, 1, "\x01") == 0) return why.substr(1);
      return format("%s line %d: %s", printable(path).c_str(), number, why.c_str());
    }
    return std::string();
  }

  std::string read_line(const std::string& path, int number, std::string_view line, int depth) {
    const std::vector<std::string_view> words = words_of(without_comment(line));
    if (words.empty()) return std::string();
    // A trailing backslash would carry options onto the next line, which is read on its own, so
    // the line is refused.
    if (words.back() == "\\") return "continued lines are not read here: join the line";
    const std::string keyword = lower(words[0]);
    if (keyword == "include") {
      if (words.size() != 2) return "include takes one file";
      // The top file has depth 0, so c0 through c8 may nest; an include written in c8 is refused.
      if (depth >= kMaxIncludeDepth)
        return format("includes nest deeper than %d files", kMaxIncludeDepth);
      const std::string target = beside(path, words[1]);
      // Resolved paths are compared, so a link to an open file is caught too; an unresolvable path
      // compares as written.
      for (const std::string& open : open_files_)
        if (open == real_path(target))
          return "the include is a loop: " + printable(target) + " includes itself";
      std::string problem = read(target, depth + 1);
      return problem.empty() ? problem : "\x01" + problem;
    }
    if (keyword == "filearea") return take_area(path, number, words);
    if (keyword == "fileareabasedir")
      return words.size() == 2 ? std::string() : "FileAreaBaseDir takes one directory";
    if (keyword == "if" || keyword == "ifdef" || keyword == "ifndef" || keyword == "elseif" ||
        keyword == "else" || keyword == "endif" || keyword == "set" || keyword == "commentchar")
      return printable(words[0]) + " is not read here: which areas it selects cannot be told";
    return std::string();
  }

  std::string take_area(const std::string& path, int number,
                        const std::vector<std::string_view>& words) {
    if (words.size() < 3) return "FileArea takes an area tag and a directory or passthrough";
    const std::string tag = to_capitals(words[1]);
    auto first = tags_.find(tag);
    if (first != tags_.end())
      return "area " + printable(words[1]) + " is defined twice, first at " + first->second;
    // Passthrough tags are recorded as well, so they still clash with any later area of the same
    // tag.
    tags_[tag] = format("%s line %d", printable(path).c_str(), number);
    if (lower(words[2]) == "passthrough") return std::string();
    const std::string directory(words[2]);
    if (!platform::is_absolute_path(directory))
      return "area " + printable(words[1]) + ": " + printable(directory) +
             " is a relative path; give the area's whole path";
    // The tag is stored as written, while the duplicate check uses its to_capitals form.
    areas_->Areas.push_back(TosserArea{std::string(words[1]), directory, path, number});
    return std::string();
  }

  TosserAreas* areas_;
  std::vector<std::string> open_files_;  // the include chain, by resolved path
  // Maps each tag's to_capitals form to the "FILE line N" where it was first defined.
  std::map<std::string, std::string> tags_;
};

}  // namespace

std::string read_tosser_areas(const std::string& path, TosserAreas* areas) {
  *areas = TosserAreas();
  Reader reader(areas);
  return reader.read(path, 0);
}
