// The RequestResponseFile: what the mailer sends the caller.  Its first
// line is "-" and the reply packet, then comes "+" and the full path of
// every file to send, each line ending in CR LF.  It is written under a
// private name beside the path the mailer gave (argument 3) and renamed
// over that path when the run ends, so that the mailer finds this run's
// list whole or an empty one, never a part of it nor the list of an earlier
// run, and a link planted at the path is replaced, not followed.
#ifndef FENWA_REQPROC_RESPONSE_FILE_H_
#define FENWA_REQPROC_RESPONSE_FILE_H_

#include <string>

#include "run_context.h"

// Creates the list and enters the reply packet in it; ends the run when it
// cannot be created.
void start_response_file(RunContext& ctx);

// Lists |path| for sending.
void list_for_sending(RunContext& ctx, const std::string& path);

// Puts the list in place as it stands; a run that never started it leaves
// an empty one.  False, with the system's words in |error|, when that
// failed.
bool put_response_file_in_place(RunContext& ctx, std::string* error);

// Leaves an empty list in place of whatever was written, or no file at all
// when not even that can be done: the mailer then sends nothing.
void leave_empty_response_file(RunContext& ctx);

#endif  // FENWA_REQPROC_RESPONSE_FILE_H_
