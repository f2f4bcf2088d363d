// The reply: one private netmail in a type-2+ packet of the run's own in
// the base directory, "FE" and six hex digits ".PKT", telling the caller
// name by name what became of the request.
#ifndef FENWA_REQPROC_REPLY_H_
#define FENWA_REQPROC_REPLY_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "run_context.h"

// The longest to- and from-name a packed message carries (36 bytes with the
// NUL); tossers drop a packet with a longer one.
constexpr std::size_t kMaxPackedName = 35;

// Removes the packets of earlier runs that are older than a day, creates
// this run's packet and writes everything up to the greeting.  Ends the run
// when the packet cannot be created or the connection is too slow.
void start_reply(RunContext& ctx);

// Writes the footer and the packet end; end_run closes the packet.
void finish_reply(RunContext& ctx);

// Writes a 16-bit number low byte first.
void put_word(RunContext& ctx, std::uint16_t value);
// Writes |count| blanks; nothing for a count below 1.
void put_spaces(RunContext& ctx, int count);
// Writes text into the message.
void put_text(RunContext& ctx, const std::string& text);

// |text| without bytes below 0x20 and 0x7F: how the caller's own name goes
// into the packet, so that it can neither end a field nor steer a terminal
// that shows the message.  Code-page letters (0x80 to 0xFF) stay.
std::string without_control_bytes(std::string_view text);

#endif  // FENWA_REQPROC_REPLY_H_
