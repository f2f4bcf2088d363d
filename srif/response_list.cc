#include "response_list.h"

namespace {

// Splits |text| into lines that keep their line ends; a last line without
// one is a line too.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t end = text.find('\n', begin);
    end = end == std::string::npos ? text.size() : end + 1;
    lines.push_back(text.substr(begin, end - begin));
    begin = end;
  }
  return lines;
}

std::string without_line_end(std::string line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  return line;
}

bool holds_blank(const std::string& path) {
  return path.find_first_of(" \t") != std::string::npos;
}

// A line is its mark and a path; one that holds neither names nothing to
// send and is dropped.
void add_line(const std::string& line, ResponseListRewrite* result) {
  const std::string entry = without_line_end(line);
  if (entry.empty()) return;
  const std::string path = entry.substr(1);
  if (holds_blank(path))
    result->LeftOut.push_back(path);
  else
    result->Text += line;
}

}  // namespace

bool rewrite_response_list(const std::string& processor_list, const std::string& processor_packet,
                           const std::string& packet, ResponseListRewrite* result) {
  *result = ResponseListRewrite();
  std::vector<std::string> lines = lines_of(processor_list);
  if (!lines.empty() && without_line_end(lines[0]) != "-" + processor_packet) return false;
  add_line("-" + packet + "\r\n", result);
  for (std::size_t i = 1; i < lines.size(); ++i) add_line(lines[i], result);
  return true;
}
