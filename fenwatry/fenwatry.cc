// fenwatry: tries a file request by hand.  It hands the request processor
// one request the way a mailer does and shows what came back, so that a
// sysop sees what a name will match before a caller asks for it.
//
//   fenwatry [-s] [-b SPEED] [-n SYSOP_NAME] [-a ZONE:NET/NODE[.POINT]] [--blank-paths]
//            WORKDIR NAME...
//
// WQ names the base directory.  The request list, the session record, the
// response list and the log of the run are written in WORKDIR, which is also
// the processor's current directory; the node's own log stays untouched.
// The processor is the fenwaos2 beside this program.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "base_dir.h"
#include "directory.h"
#include "platform.h"
#include "process.h"
#include "processor_call.h"
#include "session_record.h"
#include "version.h"

namespace {

constexpr int kExitUsage = 2;

const char kUsage[] =
    "usage: fenwatry [-s] [-b SPEED] [-n SYSOP_NAME] [-a ZONE:NET/NODE[.POINT]] [--blank-paths]\n"
    "                WORKDIR NAME...\n";

const char kHelp[] =
    "Tries a file request by hand: runs fenwaos2 on the NAMEs as a mailer would\n"
    "and shows its console, exit code, response list, reply message and log.\n"
    "\n"
    "  -s              a secured session (the caller gave the session password)\n"
    "  -b SPEED        the connect speed in bps (default 9600)\n"
    "  -n SYSOP_NAME   the caller's sysop name (default Joe_Sample)\n"
    "  -a ADDRESS      the caller's address (default 2:240/1.0)\n"
    "  --blank-paths   send files whose path holds a blank, as a mailer that\n"
    "                  takes such paths would (binkd, through fenwasrif, cannot)\n"
    "  --base DIR      the base directory in place of WQ (before all else)\n"
    "  --help          this text\n"
    "  --version       the version\n"
    "\n"
    "WQ names the base directory.  WORKDIR receives the request list, the\n"
    "session record, the response list and the log; the processor runs there.\n";

struct Trial {
  std::string speed = "9600";
  std::string kind = "NORMAL";
  std::string sysop_name = "Joe_Sample";
  FidoAddress caller{2, 240, 1, 0};
  std::string work_dir;
  std::string request_list;
  // As through fenwasrif, whose mailer cuts every path at its first blank.
  bool no_blank_paths = true;
};

int usage() {
  std::fputs(kUsage, stderr);
  return kExitUsage;
}

int bad_option(const char* message, const char* option) {
  std::fprintf(stderr, "fenwatry: %s %s\n", message, option);
  return usage();
}

int fail(const std::string& message) {
  std::fprintf(stderr, "fenwatry: %s\n", message.c_str());
  return kExitUsage;
}

bool parse_address(const char* text, FidoAddress* address) {
  unsigned part[4] = {0, 0, 0, 0};
  char rest = 0;
  int got = std::sscanf(text, "%u:%u/%u.%u%c", &part[0], &part[1], &part[2], &part[3], &rest);
  if (got != 3 && got != 4) return false;
  for (unsigned p : part)
    if (p > 65535) return false;
  *address = {static_cast<std::uint16_t>(part[0]), static_cast<std::uint16_t>(part[1]),
              static_cast<std::uint16_t>(part[2]), static_cast<std::uint16_t>(part[3])};
  return true;
}

void print_section(const std::string& title, const std::string& body) {
  std::printf("==== %s ====\n%s\n", title.c_str(), body.c_str());
}

std::string with_lf_line_ends(std::string text) {
  for (std::size_t p; (p = text.find("\r\n")) != std::string::npos;) text.replace(p, 2, "\n");
  return text;
}

// The message text as a terminal can show it: one line each, ^A for the
// kludge lines' leading control byte.
std::string message_text(const ReplyPacket& packet) {
  std::string message;
  for (const std::string& line : packet.lines)
    message += (!line.empty() && line[0] == '\x01' ? "^A" + line.substr(1) : line) + "\n";
  return message;
}

void show(const ProcessResult& ran, const ProcessorAnswer& answer) {
  // The processor writes its console and log in text mode, which has CR LF
  // line ends on some systems; they are shown here as this tool's own lines.
  print_section("Console", with_lf_line_ends(ran.out + ran.err));
  std::printf("Exit code: %d\n\n", ran.status());
  print_section("Response list", with_lf_line_ends(answer.response_list));
  if (answer.packet_exists) {
    print_section("Reply message  From: " + answer.packet.from + "  To: " + answer.packet.to +
                      "  Subject: " + answer.packet.subject,
                  message_text(answer.packet));
  } else {
    print_section("Reply message", "(no reply packet " + answer.packet_path + ")\n");
  }
  print_section("Log", with_lf_line_ends(answer.log));
}

int try_request(const Trial& trial, const std::string& base_dir, const char* argv0) {
  std::string bin_dir;
  if (!own_directory(argv0, &bin_dir)) return fail("cannot find the directory of fenwatry");
  // The files below are written anew, but the processor appends to its
  // log: nobody else may be able to put a link in its place meanwhile.
  if (platform::others_may_change(trial.work_dir))
    return fail("refusing " + trial.work_dir +
                ": another user owns it or may write in it; take a directory of your own");
  const CallFiles files(trial.work_dir);
  if (!write_call_files(files, trial.request_list,
                        encode_session_record(trial.sysop_name, trial.caller)))
    return fail("cannot write the request in " + trial.work_dir + ": " + std::strerror(errno));

  ProcessLaunch launch;
  launch.program = bin_dir + platform::kPathSeparator + "fenwaos2";
  launch.args = processor_arguments(files, trial.speed, trial.kind);
  launch.working_directory = trial.work_dir;
  launch.set_env("WQ", base_dir);
  launch.set_env(kLogVariable, "FENWA.LOG");  // in the working directory
  // A trial is no caller's request: it must not use up the caller's quotas.
  launch.set_env(kTrialVariable, "1");
  if (trial.no_blank_paths) launch.set_env(kNoBlankPathsVariable, "1");
  const ProcessResult ran = run_process(launch);
  if (!ran.started)
    return fail("cannot start " + launch.program + ": " + std::strerror(ran.start_error));
  show(ran, read_answer(files, base_dir));
  return ran.status();
}

// What the command line asks for.
enum class Asked { kTrial, kHelp, kVersion, kError };

// Options come first, each on its own ("-s", "-b 2400" or "-b2400"); the
// first other argument is WORKDIR and everything behind it a name, even
// when it begins with "-".  Parsed here rather than with getopt, which not
// every system has.
Asked parse_command_line(int argc, char** argv, Trial* trial, int* first_operand) {
  int i = 1;
  for (; i < argc && argv[i][0] == '-' && argv[i][1] != '\0'; ++i) {
    const std::string arg = argv[i];
    if (arg == "--") {
      ++i;
      break;
    }
    if (arg == "--help") return Asked::kHelp;
    if (arg == "--version") return Asked::kVersion;
    if (arg == "--blank-paths") {
      trial->no_blank_paths = false;
      continue;
    }
    if (arg == "-s") {
      trial->kind = "SECURE";
      continue;
    }
    const char letter = arg[1];
    if (letter != 'b' && letter != 'n' && letter != 'a') {
      bad_option("unknown option", argv[i]);
      return Asked::kError;
    }
    std::string value = arg.substr(2);
    if (value.empty()) {
      if (i + 1 == argc) {
        bad_option("a value must follow", argv[i]);
        return Asked::kError;
      }
      value = argv[++i];
    }
    if (letter == 'b') trial->speed = value;
    if (letter == 'n') trial->sysop_name = value;
    if (letter == 'a' && !parse_address(value.c_str(), &trial->caller)) {
      usage();
      return Asked::kError;
    }
  }
  *first_operand = i;
  if (argc - i < 2) {
    usage();
    return Asked::kError;
  }
  return Asked::kTrial;
}

}  // namespace

int main(int argc, char** argv) {
  std::string base_problem;
  if (!take_base_option(&argc, argv, &base_problem)) return fail(base_problem);
  Trial trial;
  int first_operand = 0;
  switch (parse_command_line(argc, argv, &trial, &first_operand)) {
    case Asked::kHelp: std::printf("%s\n%s", kUsage, kHelp); return 0;
    case Asked::kVersion: std::printf("fenwatry %s\n", kVersionText); return 0;
    case Asked::kError: return kExitUsage;
    case Asked::kTrial: break;
  }
  std::string base_dir;
  if (!lookup_base_dir(&base_dir)) return fail("WQ is not set: it must name the base directory");
  // The processor runs in the working directory, where relative names
  // would point elsewhere.
  base_dir = absolute_path(base_dir);
  trial.work_dir = absolute_path(argv[first_operand]);
  for (int i = first_operand + 1; i < argc; ++i)
    trial.request_list += std::string(argv[i]) + "\r\n";
  return try_request(trial, base_dir, argv[0]);
}
