// The reply: one private netmail in a type-2+ packet, telling the caller
// name by name what became of the request.  These functions make its bytes;
// the writer (writer.h) puts them in the run's packet.
#ifndef FENWA_REQPROC_REPLY_H_
#define FENWA_REQPROC_REPLY_H_

#include <string>
#include <string_view>

#include "config.h"
#include "platform.h"
#include "reply_template.h"

// The longest to- and from-name a packed message carries (36 bytes with the
// NUL); tossers drop a packet with a longer one.
constexpr std::size_t kMaxPackedName = 35;
// The longest subject (72 bytes with the NUL).
constexpr std::size_t kMaxSubject = 71;

// Who the reply goes between.
struct ReplyParties {
  FidoAddress Own;  // the address the reply comes from
  std::string SysopName;
  FidoAddress Remote;
  std::string RemoteName;  // as the session information gives it
  std::string VersionText;
  // The words of the reply: a Reply line's template, or the built-in.
  const ReplyTemplate* Words = &english_reply_template();
};

// What the placeholders of |parties|' template stand for, but for the
// request's limits and counts, which the answer fills in.
ReplyValues reply_values(const ReplyParties& parties, const platform::LocalTime& now);

// The packet header, the message header, the control lines and the
// greeting: everything before the result lines.
std::string reply_start(const ReplyParties& parties, const platform::LocalTime& now);

// The text that refuses a caller whose connection is too slow.
std::string slow_speed_text(const ReplyParties& parties, const platform::LocalTime& now);

// The footer, the end of the text and the end of the packet.  A reply with
// result lines has an empty line before the tear line.
std::string reply_end(const ReplyParties& parties, const platform::LocalTime& now,
                      bool with_empty_line);

// |text| without bytes below 0x20 and 0x7F: how the caller's own name goes
// into the packet, so that it can neither end a field nor steer a terminal
// that shows the message.  Code-page letters (0x80 to 0xFF) stay.
std::string without_control_bytes(std::string_view text);

#endif  // FENWA_REQPROC_REPLY_H_
