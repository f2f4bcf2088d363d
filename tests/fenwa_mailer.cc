// fenwa-mailer: hands the request processor one request the way a mailer
// does and shows what came back.
//
//   fenwa-mailer [-s] [-b SPEED] [-n SYSOP_NAME] [-a ZONE:NET/NODE.POINT] WORKDIR NAME...
//
// WQ must name the base directory.  The request list, the session
// information and the response list are written in WORKDIR, which is also
// the processor's current directory.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "process.h"
#include "processor_call.h"
#include "session_record.h"

namespace {

// Defaults used when no option overrides them; request_list collects the NAME arguments.
struct Request {
  std::string speed = "9600";
  std::string kind = "NORMAL";
  std::string sysop_name = "Joe_Sample";
  FidoAddress caller{2, 240, 1, 0};
  std::string request_list;
};

// It returns 2 so that main can return its result directly.
int usage() {
  std::fprintf(stderr,
               "usage: fenwa-mailer [-s] [-b SPEED] [-n SYSOP_NAME] [-a ZONE:NET/NODE.POINT] "
               "WORKDIR NAME...\n");
  return 2;
}

void print_section(const char* title, const std::string& body) {
  std::printf("==== %s ====\n%s\n", title, body.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  Request request;
  int opt;
  // -s makes the session secure, while -b, -n and -a each take a value; any other option ends in
  // usage and status 2.
  while ((opt = getopt(argc, argv, "sb:n:a:")) != -1) {
    switch (opt) {
      case 's': request.kind = "SECURE"; break;
      case 'b': request.speed = optarg; break;
      case 'n': request.sysop_name = optarg; break;
      case 'a': {
        unsigned z = 0, n = 0, f = 0, p = 0;
        // At least zone, net and node must parse, and the point stays 0 when left off, so
        // "2:240/1" gives {2, 240, 1, 0}; the casts narrow each part to 16 bits.
        if (std::sscanf(optarg, "%u:%u/%u.%u", &z, &n, &f, &p) < 3) return usage();
        request.caller = {static_cast<std::uint16_t>(z), static_cast<std::uint16_t>(n),
                          static_cast<std::uint16_t>(f), static_cast<std::uint16_t>(p)};
        break;
      }
      default: return usage();
    }
  }
  // WORKDIR and at least one NAME must follow the options.
  if (argc - optind < 2) return usage();
  const char* base_dir = std::getenv("WQ");
  if (!base_dir) {
    std::fprintf(stderr, "fenwa-mailer: WQ is not set\n");
    return 2;
  }
  const std::string work_dir = argv[optind];
  // Each NAME becomes one line ended by CR LF, so the names "a" and "b" give "a\r\nb\r\n".
  for (int i = optind + 1; i < argc; ++i) request.request_list += std::string(argv[i]) + "\r\n";

  // The request list and session record are written before the processor starts, because it reads
  // them from WORKDIR.
  const CallFiles files(work_dir);
  write_call_files(files, request.request_list,
                   encode_session_record(request.sysop_name, request.caller));
  std::string bin_dir;
  // bin_dir is filled from argv[0] and is where fenwaos2 is looked for.
  own_directory(argv[0], &bin_dir);
  ProcessSpec spec;
  spec.program = bin_dir + "/fenwaos2";
  spec.args = processor_arguments(files, request.speed, request.kind);
  spec.working_directory = work_dir;
  spec.set_env("WQ", base_dir);
  ProcessResult ran = run_process(spec);
  ProcessorAnswer r = read_answer(files, base_dir);
  print_section("Console", ran.out + ran.err);
  std::printf("Exit code: %d\n\n", ran.status());
  std::string response = r.response_list;
  // Each CR LF pair becomes a single newline for display, while a lone CR stays as it is.
  for (std::size_t p; (p = response.find("\r\n")) != std::string::npos;) response.replace(p, 2, "\n");
  print_section("Response list", response);
  std::string message;
  for (const std::string& line : r.packet.lines) {
    std::string shown = line;
    // A leading 0x01 control byte is shown as "^A" so that the line prints visibly.
    if (!shown.empty() && shown[0] == '\x01') shown = "^A" + shown.substr(1);
    message += shown + "\n";
  }
  print_section(("Reply message  From: " + r.packet.from + "  To: " + r.packet.to +
                 "  Subject: " + r.packet.subject)
                    .c_str(),
                message);
  print_section("Log", r.log);
  // The processor's exit status becomes this program's own, so a caller can test it.
  return ran.status();
}
