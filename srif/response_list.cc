#include "response_list.h"

#include "base_dir.h"
#include "processor_call.h"

namespace {

// The first line of |text| with its line end, and |text| behind it.
std::string_view take_line(std::string_view* text) {
  std::size_t end = text->find('\n');
  end = end == std::string_view::npos ? text->size() : end + 1;
  const std::string_view line = text->substr(0, end);
  text->remove_prefix(end);
  return line;
}

std::string_view without_line_end(std::string_view line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  return line;
}

// A line is its mark and a path; one that holds neither names nothing to
// send and is dropped.  A path that binkd would cut is left out even though
// the processor told to keep such paths out lists none: a processor run
// without that setting must not get one to the mailer either.
void add_line(std::string_view line, ResponseListRewrite* result) {
  const std::string_view entry = without_line_end(line);
  if (entry.empty()) return;
  const std::string_view path = entry.substr(1);
  if (!path_survives_blank_cut(path))
    result->LeftOut.emplace_back(path);
  else
    result->Text += line;
}

}  // namespace

bool reply_packet_named_in(std::string_view processor_list, const std::string& base_dir,
                           std::string* packet) {
  const std::string_view entry = without_line_end(take_line(&processor_list));
  const std::string in_base_dir = "-" + shared_file_path(base_dir, "");
  if (entry.substr(0, in_base_dir.size()) != in_base_dir ||
      !is_reply_packet_name(entry.substr(in_base_dir.size())))
    return false;
  *packet = std::string(entry.substr(1));
  return true;
}

bool rewrite_response_list(std::string_view processor_list, const std::string& base_dir,
                           ResponseListRewrite* result) {
  *result = ResponseListRewrite();
  if (!reply_packet_named_in(processor_list, base_dir, &result->Packet)) return false;
  while (!processor_list.empty()) add_line(take_line(&processor_list), result);
  return true;
}
