// A request handed to the request processor the way a mailer hands it, and
// what the processor leaves for the mailer.  The files of one call lie in
// a working directory, which is also the processor's current directory;
// the reply packet lies in the base directory.  fenwatry and the tests
// call the processor this way.
#ifndef FENWA_COMMON_PROCESSOR_CALL_H_
#define FENWA_COMMON_PROCESSOR_CALL_H_

#include <string>
#include <string_view>
#include <vector>

#include "packet_reader.h"

// A bridge whose mailer cannot send a path that holds a blank or a tab
// (binkd cuts a response-list path at its first blank) sets this variable
// to "1" for the processor, which then answers such a file "found. Not
// available." instead of promising it.
extern const char kNoBlankPathsVariable[];  // "FENWA_NO_BLANK_PATHS"

// Whether a mailer that cuts paths at a blank sends |path| whole.
bool path_survives_blank_cut(std::string_view path);

// The variable that names the log of a run in the place of the one the
// configuration names: "FENWA_LOG".  A relative path is taken from the
// working directory.
extern const char kLogVariable[];

// Set to "1" for a request tried by hand (fenwatry): the processor counts
// the quotas and answers as for the caller, but leaves the request store as
// it found it, so that a trial neither draws on the caller's quotas nor
// shows in the statistics.  A bridge takes it out of the processor's
// environment: what comes through a mailer is a caller's request.
extern const char kTrialVariable[];  // "FENWA_TRIAL"

// Where the files of a call in |work_dir| lie.
struct CallFiles {
  explicit CallFiles(const std::string& work_dir);
  std::string work_dir;
  std::string request_list;
  std::string session_record;
  std::string response_list;
  std::string log;  // where a configuration without a path of its own logs
};

// Writes the request list and the session record anew and begins an empty
// log, after removing what was in their places and the response list of an
// earlier call, so that a link planted there is never followed and what is
// read afterwards is this call's; false, errno telling why, when a step
// fails.
bool write_call_files(const CallFiles& files, const std::string& request_list,
                      const std::string& session_record);

// The processor's six arguments: SPEED, KIND ("SECURE" or "NORMAL"), the
// response list, an argument it does not use, the request list and the
// session record.
std::vector<std::string> processor_arguments(const CallFiles& files, const std::string& speed,
                                             const std::string& kind);

// The reply packet that |response_list| names in its first line ("-" and
// the path), or the processor's fixed packet in |base_dir| when it names
// none.  A relative path is taken from |work_dir|, where the processor ran.
std::string reply_packet_path(const std::string& response_list, const std::string& base_dir,
                              const std::string& work_dir);

// What a run of the processor left behind.
struct ProcessorAnswer {
  bool response_list_exists = false;
  std::string response_list;  // bytes
  std::string log;            // bytes of the log in the working directory
  std::string packet_path;
  bool packet_exists = false;
  std::string packet_bytes;
  ReplyPacket packet;
};
ProcessorAnswer read_answer(const CallFiles& files, const std::string& base_dir);

#endif  // FENWA_COMMON_PROCESSOR_CALL_H_
