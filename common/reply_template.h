// A reply template: the words of the reply netmail in the sysop's own
// language, chosen in FENWA.SET by a Reply line.  The file is plain text,
// written in UTF-8 whatever the reply's code page:
//
//   # a comment line; blank lines are ignored
//   charset      = CP866          ASCII (the default), CP437 or CP866
//   subject      = Your request
//   from_name    = {sysop_name}
//   greeting     = Hello {caller_first_name},
//   header       = the following is a result of your filerequest at {node_address}:
//   footer       = Regards
//   footer       =    {sysop_name}
//   not_found    = not found.
//   ...
//
// One key a line; the value is what follows "=" and one blank behind it,
// trailing blanks included.  greeting, header and footer may be given
// more than once: each is one more line.  Every other key once.  Every key
// but charset is required, so that a new verdict can never be answered in
// another language than the rest.  A placeholder is a name in braces
// (kReplyPlaceholders); "{{" is one "{".  Every fault names the file and
// its line.
#ifndef FENWA_COMMON_REPLY_TEMPLATE_H_
#define FENWA_COMMON_REPLY_TEMPLATE_H_

#include <array>
#include <string>
#include <string_view>
#include <vector>

// What a template can say; each has its key in kReplyKeys, in this order.
enum class ReplyText {
  kSubject,
  kFromName,
  kGreeting,
  kHeader,
  kFooter,
  kSlowSpeed,
  kFound,
  kSent,
  kNotFound,
  kSecuredOnly,
  kNotAvailable,
  kNotNewer,
  kNewerThanAsked,
  kDeniedFiles,
  kDeniedKb,
  kDeniedTime,
  kDeniedQuota,
  kRefused,
  kRefusedWildcards,
  kUnknownMetacommand,
  kMoreDeniedOne,
  kMoreDenied,
  kMoreNotNewerOne,
  kMoreNotNewer,
  kMoreNewerOne,
  kMoreNewer,
  kCount
};
constexpr int kReplyTextCount = static_cast<int>(ReplyText::kCount);
extern const char* const kReplyKeys[kReplyTextCount];

// The placeholder names a template may use.
enum class ReplyValue {
  kCallerName,       // as the session gives it, "_" read as a blank
  kCallerFirstName,  // up to the first "_"
  kCallerAddress,    // zone:net/node.point
  kNodeAddress,      // the address the reply comes from, zone:net/node.point
  kSysopName,
  kDate,             // YYYY-MM-DD, the day of the reply
  kMaxFiles,         // the request's limits; 0 is none
  kMaxKb,
  kMaxMinutes,
  kCount,            // files summed into one line
  kValueCount
};
constexpr int kReplyValueCount = static_cast<int>(ReplyValue::kValueCount);
extern const char* const kReplyPlaceholders[kReplyValueCount];

enum class ReplyCharset { kAscii, kCp437, kCp866 };

struct ReplyTemplate {
  std::string Path;  // empty: the built-in English
  ReplyCharset Charset = ReplyCharset::kAscii;
  // Each text in the reply's code page, placeholders still in it; the
  // greeting, header and footer as lines joined by CR LF.
  std::array<std::string, kReplyTextCount> Texts;

  const std::string& text(ReplyText which) const { return Texts[static_cast<int>(which)]; }
};

// The values the placeholders stand for, in the reply's code page.
struct ReplyValues {
  std::array<std::string, kReplyValueCount> Values;
  std::string& operator[](ReplyValue which) { return Values[static_cast<int>(which)]; }
  const std::string& operator[](ReplyValue which) const {
    return Values[static_cast<int>(which)];
  }
};

// The reply as it has always been: English, ASCII.
const ReplyTemplate& english_reply_template();

// Parses the text of a template; |file_name| names it in |problem|
// ("FILE line N: ...").  False on the first fault.
bool parse_reply_template(std::string_view text, const std::string& file_name,
                          ReplyTemplate* reply, std::string* problem);
// Where a Reply line's |file| lies: an absolute path as it stands, else in
// |base_dir|.
std::string reply_template_path(const std::string& base_dir, const std::string& file);
// Reads and parses |path|.
bool read_reply_template(const std::string& path, ReplyTemplate* reply, std::string* problem);

// |text| with its placeholders replaced by |values|.
std::string expand_reply_text(std::string_view text, const ReplyValues& values);
std::string expand_reply_text(const ReplyTemplate& reply, ReplyText which,
                              const ReplyValues& values);

// The kludge that names the code page (without its leading 0x01 and line
// end), or empty for ASCII.
const char* reply_charset_kludge(ReplyCharset charset);

#endif  // FENWA_COMMON_REPLY_TEMPLATE_H_
