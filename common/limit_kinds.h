// The limits and quotas that can deny a file, in the order they are
// checked, with every word each is known by: in the reply, in the log, in
// the request store's denials and in fenwastat's reports.  A new kind is
// one more value and one more row here.
#ifndef FENWA_COMMON_LIMIT_KINDS_H_
#define FENWA_COMMON_LIMIT_KINDS_H_

#include <cstdint>

enum class Limit : std::uint8_t { kNone, kFiles, kKilobytes, kTime, kQuotaFiles, kQuotaKilobytes };

// Rows of kLimitKinds, kNone's included.
constexpr int kLimitCount = 6;

struct LimitKind {
  Limit Kind;
  // A Quota line of FENWA.SET, counted over the requests of the store; the
  // others are the request's own limits (FENWA.CNF or a Caller line).
  bool Quota;
  const char* StoreWord;    // denials.kind in the request store
  const char* ReportLabel;  // what fenwastat calls it
  const char* LogText;      // behind the file's estimate; a quota's names its line
  const char* ReplyText;    // behind "found. "
};

// By Limit.
extern const LimitKind kLimitKinds[kLimitCount];

inline const LimitKind& limit_kind(Limit limit) { return kLimitKinds[static_cast<int>(limit)]; }

#endif  // FENWA_COMMON_LIMIT_KINDS_H_
