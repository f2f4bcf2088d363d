// What one run of the request processor writes: its log, the console, the
// reply packet and the response list (the RequestResponseFile), and every
// way the run ends.  The ends return the run's exit code; only main ends
// the process.
//
// The reply packet is the run's own, "FE" and six hex digits ".PKT" in the
// base directory, created where no file is.  The response list names the packet ("-") and
// every file to send ("+"), each line ending in CR LF.  It is written under
// a private name beside the path the mailer gave and renamed over that path
// when the run ends, so that the mailer finds this run's list whole or an
// empty one, never a part of it nor the list of an earlier run, and a link
// planted at the path is replaced, not followed.
#ifndef FENWA_REQPROC_WRITER_H_
#define FENWA_REQPROC_WRITER_H_

#include <cstdio>
#include <string>
#include <string_view>

#include "answer.h"
#include "platform.h"
#include "replacing_file.h"

class Output {
 public:
  Output() = default;
  ~Output();
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  // The log.  Writes |text|, after a time stamp when |stamp| is set;
  // nothing before a log is open.  A log that cannot be opened or written
  // is reported once on standard error, which binkd hands on as its own,
  // and then left alone: it never stops the answer.  With
  // |line_heads| every line begins with the time and the process id and
  // goes to the file whole, so that runs side by side can share the log.
  void open_log(const std::string& path, const char* mode, bool line_heads = false);
  void log(std::string_view text, bool stamp = false);
  // A line for the log after the run has delivered and closed it.
  void log_afterwards(std::string_view text);

  // The console.
  void show(std::string_view text);

  // Whatever ends the run from now on leaves a list at |path| (argument 3),
  // and no earlier caller's list is left there meanwhile.
  void take_response_list_path(const std::string& path);

  // Removes the packets of earlier runs that are older than a day and
  // creates this run's packet; false when it cannot be created.
  bool create_packet(const std::string& base_dir);
  const std::string& packet_path() const { return packet_path_; }
  // Bytes of the reply.  The first write that fails is remembered.
  void put(std::string_view bytes);
  // The system's words for the first write to the packet that failed;
  // empty while none failed.
  const std::string& packet_error() const { return packet_error_; }

  // Creates the response list and enters the packet in it; false when the
  // list cannot be created.
  bool start_response_list();
  // Lists |path| for sending; false when the write failed.
  bool list_for_sending(std::string_view path);
  const std::string& response_list_error() const { return response_list_.error(); }
  const std::string& response_list_path() const { return response_list_path_; }

  // The ends of a run, each with its exit code.
  // Reports |message| on the console and in the log (after |log_before|),
  // removes the packet and leaves the response list empty, so that the
  // mailer sends nothing rather than a broken reply, closes every file: 50.
  int fatal(const std::string& message, const std::string& log_before = "");
  // A write to the packet or the response list failed: fatal() with the
  // file and the system's words: 50.
  int fatal_write(const std::string& file_kind, const std::string& path,
                  const std::string& error);
  // Nothing to answer with: an empty response list.
  int end_without_answer(int exit_code);
  // Writes the packet and puts the response list in place (a failure of
  // either is fatal), logs "---", a stamp and |down_text|: 0.
  int deliver(const char* down_text = "   FENWA down.\n");

 private:
  void give_up_log(const std::string& error);
  void close_log();
  void report_fatal(const std::string& message);
  // Closes and removes this run's packet, whatever it holds.
  void remove_packet();
  // Closes the packet; false, with the system's words in |error|, when
  // what was written did not reach the file whole.
  bool close_packet(std::string* error);
  // Puts the list in place as it stands; a run that never started it
  // leaves an empty one.
  bool put_response_list_in_place(std::string* error);
  // Leaves an empty list in place of whatever was written, or no file at
  // all when not even that can be done: the mailer then sends nothing.
  void leave_empty_response_list();

  bool write_log_lines(std::string_view text);

  std::FILE* log_ = nullptr;
  std::string log_path_;
  bool log_line_heads_ = false;
  std::string log_line_;  // with line heads: the line begun, not yet ended
  std::FILE* packet_ = nullptr;
  bool packet_created_ = false;  // the file at packet_path_ is this run's own
  std::string packet_path_;
  std::string packet_error_;
  std::string response_list_path_;
  platform::ReplacingFile response_list_;
  bool response_list_started_ = false;
};

// Writes |answer| into the run's files, the reply ending in |reply_end|,
// and ends the run: its exit code.
int write_answer(Output& out, const Answer& answer, const std::string& reply_end);

#endif  // FENWA_REQPROC_WRITER_H_
