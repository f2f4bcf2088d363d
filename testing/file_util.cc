/*
 * Portable whole-file test helpers built on std::filesystem and binary streams, plus
 * from_text_mode, which turns platform::kTextLineEnd back into "\n" line by line.
 */
#include "file_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>


#include "platform.h"

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  out.close();
  if (!out) ADD_FAILURE() << "cannot write " << path;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

bool file_exists(const std::string& path) {
  std::error_code error;
  // The error_code form never throws; any error reads as absent.
  return std::filesystem::exists(path, error);
}

bool make_directory(const std::string& path) {
  std::error_code error;
  // Also returns false when the directory already exists.
  return std::filesystem::create_directory(path, error);
}

std::string from_text_mode(const std::string& bytes) {
  const std::string line_end = platform::kTextLineEnd;
  if (line_end == "\n") return bytes;
  std::string text;
  std::size_t start = 0;
  for (std::size_t end; (end = bytes.find('\n', start)) != std::string::npos; start = end + 1) {
    // The first test keeps the look-back inside the current line. In "a\r\n\n" the second LF, at
    // byte 3, has start 3, so it cannot borrow the CR of the line before and fails as bare.
    if (end + 1 < start + line_end.size() ||
        bytes.compare(end + 1 - line_end.size(), line_end.size(), line_end) != 0) {
      ADD_FAILURE() << "a line end without CR at byte " << end << " of:\n" << bytes;
      text.append(bytes, start, end + 1 - start);
      continue;
    }
    text.append(bytes, start, end + 1 - line_end.size() - start);
    text += '\n';
  }
  // Bytes after the last LF, or all of them when there is none, are kept unchanged.
  text.append(bytes, start, std::string::npos);
  return text;
}

std::vector<std::string> directory_entries(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code error;
  for (std::filesystem::directory_iterator it(dir, error), end; !error && it != end;
       it.increment(error))
    names.push_back(it->path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}
