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

#include <limits.h>
#include <unistd.h>

#include "mailer_standin.h"

namespace {

std::string own_directory() {
  char path[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return ".";
  std::string self(path, n);
  return self.substr(0, self.rfind('/'));
}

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
  while ((opt = getopt(argc, argv, "sb:n:a:")) != -1) {
    switch (opt) {
      case 's': request.kind = "SECURE"; break;
      case 'b': request.speed = optarg; break;
      case 'n': request.sysop_name = optarg; break;
      case 'a': {
        unsigned z = 0, n = 0, f = 0, p = 0;
        if (std::sscanf(optarg, "%u:%u/%u.%u", &z, &n, &f, &p) < 3) return usage();
        request.zone = z;
        request.net = n;
        request.node = f;
        request.point = p;
        break;
      }
      default: return usage();
    }
  }
  if (argc - optind < 2) return usage();
  const char* base_dir = std::getenv("WQ");
  if (!base_dir) {
    std::fprintf(stderr, "fenwa-mailer: WQ is not set\n");
    return 2;
  }
  const std::string work_dir = argv[optind];
  for (int i = optind + 1; i < argc; ++i) request.request_list += std::string(argv[i]) + "\r\n";

  RunResult r = run_request(own_directory(), base_dir, work_dir, request);
  print_section("Console", r.console);
  std::printf("Exit code: %d\n\n", r.exit_code);
  std::string response = r.response_file;
  for (std::size_t p; (p = response.find("\r\n")) != std::string::npos;) response.replace(p, 2, "\n");
  print_section("Response list", response);
  std::string message;
  for (const std::string& line : r.packet.lines) {
    std::string shown = line;
    if (!shown.empty() && shown[0] == '\x01') shown = "^A" + shown.substr(1);
    message += shown + "\n";
  }
  print_section(("Reply message  From: " + r.packet.from + "  To: " + r.packet.to +
                 "  Subject: " + r.packet.subject)
                    .c_str(),
                message);
  print_section("Log", r.log);
  return r.exit_code;
}
