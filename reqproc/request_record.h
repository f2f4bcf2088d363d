// What the request store records of an answered request (request_store.h):
// made from the answer as decided, before any of it is written.
#ifndef FENWA_REQPROC_REQUEST_RECORD_H_
#define FENWA_REQPROC_REQUEST_RECORD_H_

#include <cstdint>
#include <string>

#include "answer.h"
#include "caller_rules.h"
#include "request_store.h"

// The record of |answer| to a caller named |sysop| with |caller|'s facts,
// in a session |secured| or not, at |time|; |rule| is the Caller line that
// decided, or nullptr.
RequestRecord request_record(const Answer& answer, const std::string& sysop,
                             const CallerFacts& caller, bool secured, const CallerRule* rule,
                             std::int64_t time);

#endif  // FENWA_REQPROC_REQUEST_RECORD_H_
