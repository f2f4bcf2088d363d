/*
 * Lays out the files of one processor call inside a working directory, writes them fresh before
 * the call and reads back what the processor left after it. write_call_files runs before the
 * processor starts and read_answer after it ends; both use the paths a CallFiles builds once from
 * the working directory. processor_arguments puts those same paths in the order the processor
 * expects, and reply_packet_path finds the packet from the response list's first line.
 */
#include "processor_call.h"

#include <cerrno>
#include <cstdio>

#include "base_dir.h"
#include "platform.h"
#include "whole_file.h"

const char kLogVariable[] = "FENWA_LOG";
const char kTrialVariable[] = "FENWA_TRIAL";

namespace {

// Removes what |path| names, a link itself rather than where it leads;
// false when something is left there.
bool clear_place(const std::string& path) {
  // Clears errno first so that a value left over from an earlier call does not become this step's
  // reason; a failed remove still counts when nothing is left at the path.
  errno = 0;
  return std::remove(path.c_str()) == 0 || platform::file_is_missing(path);
}

bool write_new_file(const std::string& path, const std::string& bytes) {
  if (!clear_place(path)) return false;
  std::FILE* f = platform::create_new_file(path);
  if (!f) return false;
  // fclose runs even after a short write, and both must succeed.
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && written;
}

std::string in_directory(const std::string& directory, const char* name) {
  // Plain concatenation: a directory already ending in a separator gets a second one.
  return directory + platform::kPathSeparator + name;
}

}  // namespace

const char kNoBlankPathsVariable[] = "FENWA_NO_BLANK_PATHS";

// Only blanks and tabs count: "/pub/a b.zip" gives false and "/pub/a.zip" true.
bool path_survives_blank_cut(std::string_view path) {
  return path.find_first_of(" \t") == std::string_view::npos;
}

CallFiles::CallFiles(const std::string& work)
    : work_dir(work),
      request_list(in_directory(work, "request.req")),
      session_record(in_directory(work, "session.dat")),
      response_list(in_directory(work, "response.rsp")),
      log(in_directory(work, "FENWA.LOG")) {}

bool write_call_files(const CallFiles& files, const std::string& request_list,
                      const std::string& session_record) {
  // The response list is removed but not recreated, so if it exists afterwards the processor wrote
  // it; && stops at the first failed step.
  return write_new_file(files.request_list, request_list) &&
         write_new_file(files.session_record, session_record) &&
         clear_place(files.response_list) && write_new_file(files.log, "");
}

std::vector<std::string> processor_arguments(const CallFiles& files, const std::string& speed,
                                             const std::string& kind) {
  return {speed, kind, files.response_list, "unused", files.request_list, files.session_record};
}

std::string reply_packet_path(const std::string& response_list, const std::string& base_dir,
                              const std::string& work_dir) {
  const std::size_t end = response_list.find("\r\n");
  // The first line must start with "-" and end in CRLF with a path in between: "-\r\n" has end 1
  // and falls back, and "-../base/X.PKT\r\n" has end 14 and yields the 13 characters
  // "../base/X.PKT".
  if (response_list.empty() || response_list[0] != '-' || end == std::string::npos || end < 2)
    return shared_file_path(base_dir, kReplyFileName);
  const std::string path = response_list.substr(1, end - 1);
  return platform::is_absolute_path(path) ? path : in_directory(work_dir, path.c_str());
}

ProcessorAnswer read_answer(const CallFiles& files, const std::string& base_dir) {
  ProcessorAnswer answer;
  // The packet is parsed only when its file could be read; whether the log could be read is not
  // recorded.
  answer.response_list_exists = read_whole_file(files.response_list, &answer.response_list);
  read_whole_file(files.log, &answer.log);
  answer.packet_path = reply_packet_path(answer.response_list, base_dir, files.work_dir);
  answer.packet_exists = read_whole_file(answer.packet_path, &answer.packet_bytes);
  if (answer.packet_exists) answer.packet = read_reply_packet(answer.packet_bytes);
  return answer;
}
