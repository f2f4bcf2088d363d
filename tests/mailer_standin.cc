/*
 * Runs the request processor as a mailer would: run_request writes the request list and, unless
 * told not to, the session record into the working directory, then builds the six arguments or
 * takes the given ones. It starts the program through run_program with WQ set or removed, and
 * afterwards collects the console output, the response file, FENWA.LOG and the reply packet, which
 * is parsed only when it exists.
 */
#include "mailer_standin.h"

#include "session_record.h"
#include "test_util.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// The bytes of |path|, and whether it exists.
std::string read_if_there(const std::string& path, bool* exists) {
  *exists = file_exists(path);
  return *exists ? read_file(path) : std::string();
}

}  // namespace

std::string session_info_record(const std::string& sysop_name, std::uint16_t zone,
                                std::uint16_t net, std::uint16_t node, std::uint16_t point) {
  return encode_session_record(sysop_name, FidoAddress{zone, net, node, point});
}

int run_program(const std::vector<std::string>& argv, const std::vector<std::string>& env_changes,
                const std::string& cwd, std::string* output) {
  char out_template[] = "/tmp/fenwa-standin-out-XXXXXX";
  // The file is unlinked at once: the open descriptor keeps it readable, and nothing is left in
  // /tmp afterwards.
  int out_fd = mkstemp(out_template);
  if (out_fd < 0) return -1;
  unlink(out_template);
  pid_t pid = fork();
  if (pid == 0) {
    for (const std::string& change : env_changes) {
      // A leading '-' removes the variable; otherwise the text before the first '=' is the name
      // and the rest is the value.
      if (!change.empty() && change[0] == '-') {
        unsetenv(change.c_str() + 1);
      } else {
        std::size_t eq = change.find('=');
        setenv(change.substr(0, eq).c_str(), change.substr(eq + 1).c_str(), 1);
      }
    }
    // Exit codes 126 and 127 tell a failed directory change apart from a failed execve in the
    // returned code.
    if (chdir(cwd.c_str()) != 0) _exit(126);
    int null_fd = open("/dev/null", O_RDONLY);
    dup2(null_fd, 0);
    dup2(out_fd, 1);
    // stdout and stderr share one descriptor and offset, so their bytes interleave in the order
    // they were written.
    dup2(out_fd, 2);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // execve does no PATH search, so argv[0] must be a path, which run_request makes from bin_dir.
    execve(args[0], args.data(), environ);
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (output) {
    output->clear();
    // The child's writes moved the shared offset to the end, so the parent rewinds before reading.
    lseek(out_fd, 0, SEEK_SET);
    char buf[65536];
    ssize_t got;
    while ((got = read(out_fd, buf, sizeof buf)) > 0) output->append(buf, got);
  }
  close(out_fd);
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // A death by signal maps to 128 plus the signal number, so SIGKILL (9) gives 137.
  return 128 + WTERMSIG(status);
}

RunResult run_request(const std::string& bin_dir, const std::string& base_dir,
                      const std::string& work_dir, const Request& request) {
  const std::string request_path = work_dir + "/request.req";
  const std::string session_path = work_dir + "/session.dat";
  const std::string response_path = work_dir + "/response.rsp";
  const std::string log_path = work_dir + "/FENWA.LOG";
  write_file(request_path, request.request_list);
  if (request.write_session_info) {
    write_file(session_path, request.session_info.empty()
                           ? session_info_record(request.sysop_name, request.zone, request.net,
                                                 request.node, request.point)
                           : request.session_info);
  }
  std::vector<std::string> argv{bin_dir + "/" + request.program};
  if (request.extra_args.empty()) {
    argv.insert(argv.end(), {request.speed, request.kind, response_path, "unused", request_path,
                             session_path});
  } else {
    argv.insert(argv.end(), request.extra_args.begin(), request.extra_args.end());
  }
  RunResult r;
  // There is only one change: "WQ=base_dir" when set_wq, otherwise "-WQ" to remove any inherited
  // WQ.
  std::vector<std::string> env{request.set_wq ? "WQ=" + base_dir : "-WQ"};
  r.exit_code = run_program(argv, env, work_dir, &r.console);
  r.response_file = read_if_there(response_path, &r.response_file_exists);
  r.log = file_exists(log_path) ? read_file(log_path) : std::string();
  // The reply packet is looked for under the base directory, not the working directory.
  r.packet_bytes = read_if_there(base_dir + "/FENWA002.PKT", &r.packet_exists);
  if (r.packet_exists) r.packet = read_reply_packet(r.packet_bytes);
  return r;
}
