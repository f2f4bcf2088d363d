// A stand-in for the mailer: it writes what a mailer hands the request
// processor, starts the real program and reads back everything it left.
#ifndef FENWA_TESTS_MAILER_STANDIN_H_
#define FENWA_TESTS_MAILER_STANDIN_H_

#include <cstdint>
#include <string>
#include <vector>

#include "packet_reader.h"

// The 324-byte session-information record.
std::string session_info_record(const std::string& sysop_name, std::uint16_t zone,
                                std::uint16_t net, std::uint16_t node, std::uint16_t point);

// One request to hand the processor.
struct Request {
  std::string program = "fenwaos2";  // name in the bin directory
  std::string speed = "9600";
  std::string kind = "NORMAL";       // "SECURE" for a secured session
  std::string sysop_name = "Joe_Sample";
  std::uint16_t zone = 2, net = 240, node = 1, point = 0;
  std::string request_list;          // bytes of the request-list file
  std::string session_info;          // bytes; empty: made from the fields above
  bool write_session_info = true;
  std::vector<std::string> extra_args;  // replaces the six arguments when not empty
  bool set_wq = true;
};

// What the run left behind.
struct RunResult {
  int exit_code = -1;
  std::string console;
  std::string response_file;  // bytes of the RequestResponseFile
  bool response_file_exists = false;
  std::string log;            // bytes of FENWA.LOG in the working directory
  std::string packet_bytes;
  bool packet_exists = false;
  ReplyPacket packet;
};

// Runs |request| with WQ=|base_dir| and |work_dir| as the current directory.
// The request list, session information and response file live in |work_dir|.
RunResult run_request(const std::string& bin_dir, const std::string& base_dir,
                      const std::string& work_dir, const Request& request);

// Starts |argv| with |env_additions| ("NAME=value"; "-NAME" removes a
// variable) in |cwd|, stdin from /dev/null, stdout and stderr into |output|.
int run_program(const std::vector<std::string>& argv, const std::vector<std::string>& env_changes,
                const std::string& cwd, std::string* output);

#endif  // FENWA_TESTS_MAILER_STANDIN_H_
