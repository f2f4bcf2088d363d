#include "bridge.h"

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "base_dir.h"
#include "binkd_config.h"
#include "bridge_system.h"
#include "config.h"
#include "file_status.h"
#include "log_stamp.h"
#include "platform.h"
#include "process.h"
#include "processor_call.h"
#include "processor_input.h"
#include "regular_file.h"
#include "replacing_file.h"
#include "response_list.h"
#include "settings.h"
#include "srif_file.h"
#include "text.h"
#include "whole_file.h"

namespace {

const char kProcessorName[] = "fenwaos2";
constexpr std::size_t kMaxSrifFileBytes = std::size_t{64} * 1024;

bool last_byte_is_line_end(const std::string& path) {
  std::FILE* f = platform::open_file(path, "rb");
  if (!f) return true;
  int last = '\n';
  if (std::fseek(f, -1, SEEK_END) == 0) last = std::fgetc(f);
  std::fclose(f);
  return last == '\n' || last == EOF;
}

class Bridge {
 public:
  int run(int argc, char** argv);

 private:
  int fail(int exit_code, const std::string& message);
  bool write_response_list(const std::string& text);
  void report(const std::string& message);
  void write_log_line(const std::string& message);
  const std::string& log_path();
  int serve(const SrifSession& session, const SrifNumbers& numbers, const char* argv0);
  int read_srif_file(const std::string& path, std::string* text);
  int copy_requests(const std::string& from, const std::string& to);
  int answer(const std::string& processor, const std::vector<std::string>& args);
  int run_processor(const std::vector<std::string>& args, const std::string& processor);
  int hand_over(const std::string& processor_list);
  CallerReport proved_caller(const SrifSession& session);

  std::string base_dir_;
  bool have_base_dir_ = false;
  std::string binkd_config_path_;  // empty: not given
  CallerReport caller_;  // handed to the processor in its environment
  std::string response_list_;  // known once the SRIF file is read
  bool log_path_known_ = false;
  std::string log_path_;  // empty when no log is configured
  bool log_line_heads_ = false;  // FENWA.SET's LogStamps
  bool log_failed_ = false;  // reported once
};

// stderr for whoever runs the mailer, the processor's log for the sysop.
// Messages carry SRIF values and file names as they came: control bytes
// are written escaped, so that none can forge a log line or steer the
// terminal.
void Bridge::report(const std::string& message) {
  const std::string text = printable(message);
  std::fprintf(stderr, "fenwasrif: %s\n", text.c_str());
  write_log_line(text);
}

// Only a configured log: without a configuration the processor empties
// its fallback log at every run, so a line there would not last.  The
// configuration and FENWA.SET are read once, at the first line.
const std::string& Bridge::log_path() {
  if (log_path_known_) return log_path_;
  log_path_known_ = true;
  ConfigRecord config;
  if (!have_base_dir_ ||
      read_config(shared_file_path(base_dir_, kConfigFileName), false, &config) !=
          ConfigReadResult::kRevision9 ||
      config.Logfile.empty())
    return log_path_;
  // The processor runs in the base directory, so a relative name is there.
  log_path_ = config.Logfile;
  if (!platform::is_absolute_path(log_path_))
    log_path_ = shared_file_path(base_dir_, log_path_.c_str());
  Settings settings;
  std::string ignored;  // the processor reports a bad FENWA.SET
  log_line_heads_ = read_settings(shared_file_path(base_dir_, kSettingsFileName), &settings,
                                  &ignored) == SettingsReadResult::kRead &&
                    settings.LogStamps;
  return log_path_;
}

void Bridge::write_log_line(const std::string& message) {
  const std::string& path = log_path();
  if (path.empty()) return;
  // A fatal line of the processor has no line end of its own.
  std::string text = last_byte_is_line_end(path) ? "" : "\n";
  if (log_line_heads_) text += shared_log_line_head('?');
  text += "? " + log_stamp() + " fenwasrif: " + message + "\n";
  errno = 0;
  std::FILE* log = platform::open_file(path, "at");
  bool written = log && std::fwrite(text.data(), 1, text.size(), log) == text.size();
  if (log && std::fclose(log) != 0) written = false;
  // The message itself is on standard error already; that the log misses
  // it is said once.
  if (written || log_failed_) return;
  log_failed_ = true;
  std::fprintf(stderr, "fenwasrif: could not %s the log %s: %s\n", log ? "write" : "open",
               printable(path).c_str(), platform::last_error().c_str());
}

int Bridge::fail(int exit_code, const std::string& message) {
  report(message + "; nothing is sent");
  if (!response_list_.empty() && !write_response_list(""))
    report("cannot empty the response list " + response_list_);
  return exit_code;
}

// The list is replaced whole, under a private name beside it first, so
// that the mailer never reads a part and a link planted in its place is
// replaced rather than written through.
bool Bridge::write_response_list(const std::string& text) {
  platform::ReplacingFile list;
  if (!list.create(response_list_)) return false;
  list.write(text);
  return list.commit();
}

int Bridge::run(int argc, char** argv) {
  const bool with_config = argc == 4 && std::string(argv[1]) == kBinkdConfigOption;
  if (argc != 2 && !with_config) {
    std::fprintf(stderr, "Usage: %s [%s BINKD-CONFIG] SRIF-FILE\n",
                 argc > 0 ? argv[0] : "fenwasrif", kBinkdConfigOption);
    return kBridgeExitUsage;
  }
  if (with_config) binkd_config_path_ = argv[2];
  have_base_dir_ = lookup_base_dir(&base_dir_);
  std::string text;
  if (int code = read_srif_file(argv[argc - 1], &text)) return code;
  SrifSession session = parse_srif(text);
  response_list_ = session.ResponseList;
  SrifNumbers numbers;
  std::string problem;
  if (!check_srif(session, &numbers, &problem)) return fail(kBridgeExitBadInput, problem);
  if (!have_base_dir_)
    return fail(kBridgeExitNoWq, "WQ is not set: put it into the mailer's environment");
  // The processor runs in the base directory, where a relative WQ would
  // name another place.
  base_dir_ = absolute_path(base_dir_);
  if (!set_environment("WQ", base_dir_)) return fail(kBridgeExitSystem, "cannot set WQ");
  return serve(session, numbers, argv[0]);
}

int Bridge::serve(const SrifSession& session, const SrifNumbers& numbers, const char* argv0) {
  PrivateDirectory temp;
  if (!temp.create()) return fail(kBridgeExitSystem, "cannot create a temporary directory");
  const std::string record_path = temp.file("session.dat");
  const std::string request_path = temp.file("request.req");
  const std::string processor_list_path = temp.file("response.rsp");
  if (int code = copy_requests(session.RequestList, request_path)) return code;
  if (!write_whole_file(record_path, caller_session_record(session.Sysop, numbers.Caller)))
    return fail(kBridgeExitSystem, "cannot write the temporary files");

  caller_ = proved_caller(session);
  std::string directory;
  if (!own_directory(argv0, &directory))
    return fail(kBridgeExitSystem, "cannot find the directory of fenwasrif");
  const std::string processor = directory + platform::kPathSeparator + kProcessorName;
  return answer(processor, {std::to_string(numbers.Speed), session.Protected ? "SECURE" : "NORMAL",
                            processor_list_path, "0", request_path, record_path});
}

// Which addresses the caller proved.  A configuration that cannot be read
// proves nothing beyond what the SRIF file alone tells, and the log says
// so: the caller is then served as one that proved less.
CallerReport Bridge::proved_caller(const SrifSession& session) {
  BinkdConfig config;
  bool have_config = false;
  if (!binkd_config_path_.empty()) {
    std::string problem;
    have_config = config.read(binkd_config_path_, &problem);
    if (!have_config) report("binkd's configuration is not used: " + problem);
  }
  std::string note;
  CallerReport caller = caller_report(session, have_config ? &config : nullptr, &note);
  if (!note.empty()) report(note);
  return caller;
}

// What binkd names is read only when it is a regular file, opened without
// waiting: a FIFO or a device there would hold the bridge or feed it
// without end.  |*problem| says why not, naming |what|.
std::FILE* open_named_file(const std::string& path, const std::string& what,
                           std::string* problem) {
  if (std::FILE* file = platform::open_regular_file(path, platform::Links::kFollow)) return file;
  const platform::FileKind kind = platform::file_status(path).Kind;
  *problem = kind == platform::FileKind::kMissing || kind == platform::FileKind::kRegular
                 ? "cannot read the " + what + " " + path
                 : "the " + what + " is not a regular file: " + path;
  return nullptr;
}

// The mailer writes a few lines; more than this is no SRIF file.
int Bridge::read_srif_file(const std::string& path, std::string* text) {
  std::string problem;
  std::FILE* in = open_named_file(path, "SRIF file", &problem);
  if (!in) return fail(kBridgeExitBadInput, problem);
  text->resize(kMaxSrifFileBytes + 1);
  text->resize(std::fread(&(*text)[0], 1, text->size(), in));
  const bool read_error = std::ferror(in) != 0;
  std::fclose(in);
  if (read_error) return fail(kBridgeExitBadInput, "cannot read the SRIF file " + path);
  if (text->size() > kMaxSrifFileBytes)
    return fail(kBridgeExitBadInput, "the SRIF file " + path + " is longer than " +
                                         std::to_string(kMaxSrifFileBytes) + " bytes");
  return 0;
}

// The request list goes over piece by piece, up to its cap: a FIFO, a
// device or a list without end can neither hold the bridge nor fill the
// disk.
int Bridge::copy_requests(const std::string& from, const std::string& to) {
  std::string problem;
  std::FILE* in = open_named_file(from, "request list", &problem);
  if (!in) return fail(kBridgeExitBadInput, problem);
  std::FILE* out = platform::open_regular_file(to, "wb", platform::Links::kRefuse);
  CopyResult result = out ? copy_request_list(in, out) : CopyResult::kWriteError;
  std::fclose(in);
  if (out && std::fclose(out) != 0) result = CopyResult::kWriteError;
  switch (result) {
    case CopyResult::kCopied:
      return 0;
    case CopyResult::kCut:
      report("the request list " + from + " is longer than " +
             std::to_string(kMaxRequestListBytes) + " bytes: the rest is not read");
      return 0;
    case CopyResult::kReadError:
      return fail(kBridgeExitBadInput, "cannot read the request list " + from);
    case CopyResult::kWriteError:
      break;
  }
  return fail(kBridgeExitSystem, "cannot write the temporary files");
}

// Every run of the processor writes a packet of its own and names it in
// its response list: requests of sessions side by side are answered side
// by side, with no lock that one session, or another local user, could
// hold against the others.
int Bridge::answer(const std::string& processor, const std::vector<std::string>& args) {
  if (int exit_code = run_processor(args, processor)) return exit_code;
  std::string processor_list;
  if (!read_whole_file(args[2], &processor_list))
    return fail(kBridgeExitSystem,
                "cannot read the response list of " + std::string(kProcessorName));
  return hand_over(processor_list);
}

int Bridge::run_processor(const std::vector<std::string>& args, const std::string& processor) {
  ProcessLaunch launch;
  launch.program = processor;
  launch.args = args;
  launch.working_directory = base_dir_;
  for (const auto& change : caller_environment(caller_)) launch.env_changes.push_back(change);
  // binkd cuts every path of the response list at its first blank.
  launch.set_env(kNoBlankPathsVariable, "1");
  // Whatever the mailer's environment holds, its requests are callers'
  // requests and are recorded against the callers' quotas.
  launch.unset_env(kTrialVariable);
  // The processor talks to whoever runs the mailer, as the bridge does.
  launch.input_from = ProcessLaunch::Input::kInherit;
  launch.capture_output = false;
  const ProcessResult ran = run_process(launch);
  if (!ran.started) return fail(kBridgeExitSystem, "cannot start " + processor);
  if (ran.exited && ran.exit_code == 0) return 0;
  // Nothing is sent: a packet the processor left would never be sent, nor
  // erased by the mailer.
  std::string list, packet;
  if (read_whole_file(args[2], &list) && reply_packet_named_in(list, base_dir_, &packet))
    std::remove(packet.c_str());
  if (!ran.exited) return fail(kBridgeExitSystem, processor + " was killed");
  return fail(ran.exit_code, format("%s ended with exit code %d", kProcessorName, ran.exit_code));
}

int Bridge::hand_over(const std::string& processor_list) {
  ResponseListRewrite rewrite;
  if (!rewrite_response_list(processor_list, base_dir_, &rewrite))
    return fail(kBridgeExitSystem, "the response list of " + std::string(kProcessorName) +
                                       " does not begin with a reply packet in " + base_dir_);
  std::FILE* packet = platform::open_regular_file(rewrite.Packet, platform::Links::kRefuse);
  if (!packet) return fail(kBridgeExitSystem, std::string(kProcessorName) + " wrote no reply packet");
  std::fclose(packet);
  for (const std::string& path : rewrite.LeftOut) {
    report("left out " + path + ": the mailer cannot send a path with a blank");
    if (path == rewrite.Packet) std::remove(rewrite.Packet.c_str());
  }
  if (!write_response_list(rewrite.Text)) {
    std::remove(rewrite.Packet.c_str());
    return fail(kBridgeExitSystem, "cannot write the response list " + response_list_);
  }
  return 0;
}

}  // namespace

int run_bridge(int argc, char** argv) {
  Bridge bridge;
  return bridge.run(argc, argv);
}
