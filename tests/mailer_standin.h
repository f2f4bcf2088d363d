// A stand-in for the mailer: it writes what a mailer hands the request
// processor, starts the real program and reads back everything it left.
#ifndef FENWA_TESTS_MAILER_STANDIN_H_
#define FENWA_TESTS_MAILER_STANDIN_H_

#include <cstdint>
#include <string>
#include <vector>

// The 324-byte session-information record.
std::string session_info_record(const std::string& sysop_name, std::uint16_t zone,
                                std::uint16_t net, std::uint16_t node, std::uint16_t point);

// The reply packet, taken apart.
struct ParsedPacket {
  bool valid = false;  // header, message and end all where they belong
  std::uint16_t orig_node = 0, dest_node = 0, year = 0, month = 0, day = 0, hour = 0,
                minute = 0, second = 0, baud = 0, packet_type = 0, orig_net = 0, dest_net = 0;
  std::uint8_t product_low = 0, major_revision = 0, product_high = 0, minor_revision = 0;
  std::uint16_t orig_zone = 0, dest_zone = 0, aux_net = 0, capability_copy = 0, capability = 0,
                orig_zone2 = 0, dest_zone2 = 0, orig_point = 0, dest_point = 0;
  std::uint16_t message_type = 0, msg_orig_node = 0, msg_dest_node = 0, msg_orig_net = 0,
                msg_dest_net = 0, attribute = 0, cost = 0;
  std::string date, to, from, subject, text;
  std::vector<std::string> lines;  // the text split at CR LF
  std::string tail;                // the bytes behind the text's NUL
};
ParsedPacket parse_packet(const std::string& bytes);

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
  ParsedPacket packet;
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
