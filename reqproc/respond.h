// Answering one request once the reply is begun: the settings, the
// request list and the index are read, the answer decided whole
// (decide.h) and then written (writer.h).
#ifndef FENWA_REQPROC_RESPOND_H_
#define FENWA_REQPROC_RESPOND_H_

#include <string>

#include "decide.h"
#include "session.h"
#include "settings.h"
#include "writer.h"

// FENWA.SET as a run reads it: once, so that the reply's own address and
// the rules of the answer come from one and the same file.
struct RunSettings {
  SettingsReadResult Result = SettingsReadResult::kMissing;
  Settings Values;      // the defaults unless kRead
  std::string Problem;  // when kBad
};
RunSettings read_run_settings(const Session& session);

// Answers, ends the run and gives its exit code; |reply_end| closes the
// reply, |busy_wait| says how to wait for an index being replaced.
int respond(Output& out, const Session& session, const RunSettings& settings,
            const RequestRules& rules, const std::string& reply_end, bool busy_wait);

#endif  // FENWA_REQPROC_RESPOND_H_
