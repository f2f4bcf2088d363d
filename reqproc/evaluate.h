// Request evaluation: the requested names against the name index, the
// limits, the RequestResponseFile and the result lines of the reply.
#ifndef FENWA_REQPROC_EVALUATE_H_
#define FENWA_REQPROC_EVALUATE_H_

#include <cstdint>
#include <string>

#include "run_context.h"

// Most names a request may keep; further ones are ignored.
constexpr int kMaxRequestedNames = 1000;

enum ResultKind { kNotFound = 0, kFound = 1, kUnknownMetacommand = 2, kSecuredOnly = 3 };

// Writes a result line, or for kFound the open start of one.
void put_result(RunContext& ctx, ResultKind kind, const std::string& name);
// Writes |name|, blanks up to the verdict column and |verdict|.
void put_result_text(RunContext& ctx, const std::string& name, const std::string& verdict);

// Estimated transfer minutes of |size| bytes at |speed| bits per second,
// capped at 65535 (also for a speed of 0).
std::uint16_t estimate_minutes(std::uint64_t size, std::uint16_t speed);

// Reads the request, scans the index, answers and ends the run.
[[noreturn]] void evaluate_requests(RunContext& ctx);

#endif  // FENWA_REQPROC_EVALUATE_H_
