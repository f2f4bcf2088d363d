// Answering one request once the reply is begun: the settings, the
// request list and the index are read, the answer decided whole
// (decide.h) and then written (writer.h).
#ifndef FENWA_REQPROC_RESPOND_H_
#define FENWA_REQPROC_RESPOND_H_

#include <string>

#include "decide.h"
#include "session.h"
#include "writer.h"

// Answers, ends the run and gives its exit code; |reply_end| closes the
// reply, |busy_wait| says how to wait for an index being replaced.
int respond(Output& out, const Session& session, const RequestRules& rules,
            const std::string& reply_end, bool busy_wait);

#endif  // FENWA_REQPROC_RESPOND_H_
