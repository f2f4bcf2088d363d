#include "writer.h"

#include <cerrno>
#include <chrono>
#include <exception>
#include <random>
#include <vector>

#include "base_dir.h"
#include "directory.h"
#include "log_stamp.h"
#include "text.h"

namespace {

constexpr int kPacketNameTries = 100;
constexpr long kOldPacketSeconds = 24L * 60 * 60;

// A random number for a packet name; the clock where the system offers
// no random source.
unsigned random_number() {
  try {
    static std::random_device device;
    return device();
  } catch (const std::exception&) {
    static unsigned counter = 0;
    const auto now = std::chrono::high_resolution_clock::now().time_since_epoch().count();
    return static_cast<unsigned>(now) + ++counter * 7919;
  }
}

// A mailer that does not remove what it sent leaves the packets behind;
// a day after their run nobody sends them any more.
void remove_old_packets(const std::string& base_dir) {
  std::vector<std::string> names;
  platform::DirectorySearch search(base_dir);
  platform::DirectoryEntry entry;
  while (search.next(&entry))
    if (is_reply_packet_name(entry.Name)) names.push_back(entry.Name);
  for (const std::string& name : names)
    platform::remove_if_older_than(shared_file_path(base_dir, name.c_str()), kOldPacketSeconds);
}

}  // namespace

Output::~Output() {
  if (packet_) std::fclose(packet_);
  if (log_) std::fclose(log_);
}

// The log is the operator's record, not part of the answer: when it cannot
// be opened or written, standard error says so once (binkd hands it on as
// its own, which its service keeps in the journal) and the run goes on
// without it.
void Output::open_log(const std::string& path, const char* mode, bool line_heads) {
  log_path_ = path;
  log_line_heads_ = line_heads;
  errno = 0;
  log_ = platform::open_file(path, mode);
  if (!log_)
    std::fprintf(stderr, "? Could not open the log %s: %s\n", printable(path).c_str(),
                 platform::last_error().c_str());
}

void Output::give_up_log(const std::string& error) {
  std::fprintf(stderr, "? Could not write the log %s: %s\n", printable(log_path_).c_str(),
               error.c_str());
  log_ = nullptr;
}

// Each line is written whole, with its head, and flushed at once: the file
// is opened for appending, so lines of runs side by side never interleave.
// A line is begun (and its head taken) when its first bytes come; a line
// that reports a fault ("?") is marked so in the head.
bool Output::write_log_lines(std::string_view text) {
  while (!text.empty()) {
    if (log_line_.empty()) log_line_ = shared_log_line_head(text.front() == '?' ? '?' : ' ');
    const std::size_t lf = text.find('\n');
    log_line_.append(text.substr(0, lf == std::string_view::npos ? text.size() : lf + 1));
    if (lf == std::string_view::npos) return true;
    text.remove_prefix(lf + 1);
    const bool written =
        std::fwrite(log_line_.data(), 1, log_line_.size(), log_) == log_line_.size() &&
        std::fflush(log_) == 0;
    log_line_.clear();
    if (!written) return false;
  }
  return true;
}

void Output::log(std::string_view text, bool stamp) {
  if (!log_ || text.empty()) return;
  std::string stamped;
  if (stamp) stamped.append(log_stamp()).append(" ").append(text);
  const std::string_view bytes = stamp ? std::string_view(stamped) : text;
  errno = 0;
  const bool written = log_line_heads_
                           ? write_log_lines(bytes)
                           : std::fwrite(bytes.data(), 1, bytes.size(), log_) == bytes.size();
  if (!written) {
    const std::string error = platform::last_error();
    std::fclose(log_);
    give_up_log(error);
  }
}

void Output::log_afterwards(std::string_view text) {
  if (log_ || log_path_.empty()) {
    log(text);
    return;
  }
  log_ = platform::open_file(log_path_, "at");
  log(text);
  close_log();
}

void Output::close_log() {
  if (!log_) return;
  // With line heads a log is read line by line: the last line is ended.
  if (!log_line_.empty()) log("\n");
  if (!log_) return;
  std::FILE* log = log_;
  errno = 0;
  if (std::fclose(log) != 0) give_up_log(platform::last_error());
  log_ = nullptr;
}

void Output::show(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
}

void Output::take_response_list_path(const std::string& path) {
  response_list_path_ = path;
  leave_empty_response_list();
}

// Runs side by side must never share a packet: each creates one of its own
// under a random name, only where nothing is yet.
bool Output::create_packet(const std::string& base_dir) {
  remove_old_packets(base_dir);
  for (int i = 0; i < kPacketNameTries; ++i) {
    const std::string name = reply_packet_name(random_number());
    packet_path_ = shared_file_path(base_dir, name.c_str());
    errno = 0;
    packet_ = platform::create_new_file(packet_path_);
    packet_created_ = packet_ != nullptr;
    if (packet_created_) return true;
    if (errno != EEXIST) break;
  }
  return false;
}

// Written as it comes, so that a reply of many lines holds no memory.
void Output::put(std::string_view bytes) {
  if (!packet_ || !packet_error_.empty()) return;
  errno = 0;
  if (std::fwrite(bytes.data(), 1, bytes.size(), packet_) != bytes.size())
    packet_error_ = platform::last_error();
}

bool Output::close_packet(std::string* error) {
  if (!packet_) return true;
  std::FILE* packet = packet_;
  packet_ = nullptr;
  errno = 0;
  bool written = packet_error_.empty();
  if (!written) {
    *error = packet_error_;
  } else if (std::fflush(packet) != 0 || std::ferror(packet)) {
    written = false;
    *error = platform::last_error();
  }
  errno = 0;
  if (std::fclose(packet) != 0 && written) {
    *error = platform::last_error();
    return false;
  }
  return written;
}

bool Output::start_response_list() {
  if (!response_list_.create(response_list_path_)) return false;
  response_list_started_ = true;
  response_list_.write("-" + packet_path_ + "\r\n");
  return true;
}

bool Output::list_for_sending(std::string_view path) {
  response_list_.write("+", 1);
  response_list_.write(path.data(), path.size());
  response_list_.write("\r\n", 2);
  return response_list_.ok();
}

bool Output::put_response_list_in_place(std::string* error) {
  if (!response_list_started_) {
    // Before the arguments are checked there is no list to leave.
    if (response_list_path_.empty()) return true;
    platform::ReplacingFile empty;
    if (empty.create(response_list_path_) && empty.commit()) return true;
    *error = empty.error();
    return false;
  }
  response_list_started_ = false;
  if (response_list_.commit()) return true;
  *error = response_list_.error();
  return false;
}

void Output::leave_empty_response_list() {
  response_list_.abandon();
  response_list_started_ = false;
  std::string ignored;
  if (!put_response_list_in_place(&ignored)) std::remove(response_list_path_.c_str());
}

void Output::report_fatal(const std::string& message) {
  std::printf("%s\n\n", message.c_str());
  log("? ");
  log(message, true);
}

void Output::remove_packet() {
  if (packet_) {
    std::fclose(packet_);
    packet_ = nullptr;
  }
  if (packet_created_) std::remove(packet_path_.c_str());
  packet_created_ = false;
}

// A run that ends before its reply is whole has nothing to send: a packet
// cut before the message's end would reach the caller broken.
int Output::fatal(const std::string& message, const std::string& log_before) {
  log(log_before);
  report_fatal(message);
  std::fflush(stdout);
  remove_packet();
  leave_empty_response_list();
  close_log();
  return 50;
}

int Output::fatal_write(const std::string& file_kind, const std::string& path,
                        const std::string& error) {
  return fatal("*** FATAL ***: Could not write " + file_kind + " " + path + ": " + error);
}

int Output::end_without_answer(int exit_code) {
  std::fflush(stdout);
  leave_empty_response_list();
  close_log();
  return exit_code;
}

int Output::deliver(const char* down_text) {
  std::fflush(stdout);
  std::string error;
  if (!close_packet(&error)) return fatal_write("Reply-Packet", packet_path_, error);
  if (!put_response_list_in_place(&error))
    return fatal_write("RequestResponseFile", response_list_path_, error);
  log("--- ");
  log(down_text, true);
  close_log();
  return 0;
}

namespace {

// False when the packet or the response list could not be written.
bool write_lines(Output& out, const Answer& answer, const AnswerLines& lines) {
  LineTexts texts;
  for (const AnswerLine& line : lines) {
    answer.texts(line, &texts);
    out.log(texts.Log);
    out.show(texts.Console);
    out.put(texts.Reply);
    if (!out.packet_error().empty()) return false;
    if (!texts.Send.empty() && !out.list_for_sending(texts.Send)) return false;
  }
  return true;
}

int write_failed(Output& out) {
  if (!out.packet_error().empty())
    return out.fatal_write("Reply-Packet", out.packet_path(), out.packet_error());
  return out.fatal_write("RequestResponseFile", out.response_list_path(),
                         out.response_list_error());
}

}  // namespace

int write_answer(Output& out, const Answer& answer, const std::string& reply_end) {
  if (!write_lines(out, answer, answer.RequestLines)) return write_failed(out);
  if (!out.start_response_list())
    return out.fatal("*** FATAL ***: Could not open RequestResponseFile",
                     "? ERROR opening RR-File\n\n");
  if (!write_lines(out, answer, answer.ResultLines)) return write_failed(out);
  if (answer.Failed) return out.fatal(answer.Fatal.Message, answer.Fatal.LogBefore);
  out.put(reply_end);
  return out.deliver();
}
