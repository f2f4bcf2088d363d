// A stand-in for the mailer: it writes what a mailer hands the request
// processor, starts the real program and reads back everything it left.
#ifndef FENWA_TESTING_MAILER_STANDIN_H_
#define FENWA_TESTING_MAILER_STANDIN_H_

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "processor_call.h"

// What the processor finds in WQ.
enum class WqSetting { kBaseDir, kUnset, kEmpty };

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
  WqSetting wq = WqSetting::kBaseDir;
  std::vector<std::pair<std::string, std::string>> env;  // further variables, as a bridge sets them
};

// What the run left behind: the response list, the log in the working
// directory and the reply packet (the one the response list names), and
// what the program printed.
struct ProcessorRun : ProcessorAnswer {
  int exit_code = -1;   // 128 and the signal when it was killed
  std::string console;  // standard output
  std::string errors;   // standard error
};

// Runs |request| with WQ=|base_dir| and |work_dir| as the current directory.
// The request list, session information and response list live in |work_dir|.
ProcessorRun run_request(const std::string& bin_dir, const std::string& base_dir,
                         const std::string& work_dir, const Request& request);

#endif  // FENWA_TESTING_MAILER_STANDIN_H_
