/*
 * Reads reply templates: files of "key = text" lines whose texts are converted from UTF-8 to a
 * one-byte charset, checked for placeholders and width, and kept by ReplyText index.
 * parse_reply_template walks the text line by line. It uses kReplyKeys to map a key to its slot
 * and kReplyPlaceholders to validate each {name}. read_reply_template feeds it a file, and
 * english_reply_template builds a built-in template once through the same parser.
 * expand_reply_text later replaces each {name} with the value at that placeholder's index, and
 * reply_charset_kludge gives the CHRS line for a charset.
 */
#include "reply_template.h"

#include "base_dir.h"
#include "platform.h"
#include "text.h"
#include "whole_file.h"

// Indexed by ReplyText: find_key casts a position here straight to the enum, and parsing requires
// every entry, so this order must follow the enum's.
const char* const kReplyKeys[kReplyTextCount] = {
    "subject",        "from_name",       "greeting",       "header",
    "footer",         "slow_speed",      "found",          "sent",
    "not_found",      "secured_only",    "not_available",  "not_newer",
    "newer_than_asked", "denied_files",  "denied_kb",      "denied_time",
    "denied_quota",   "refused",         "refused_wildcards",         "unknown_metacommand", "more_denied_one",
    "more_denied",    "more_not_newer_one", "more_not_newer", "more_newer_one",
    "more_newer",
};

// Indexed like ReplyValues::Values: expand_reply_text substitutes values.Values[k] for the name at
// position k, and known_outside_verdicts compares that position with ReplyValue::kMaxFiles, so
// this order must match the enum's.
const char* const kReplyPlaceholders[kReplyValueCount] = {
    "caller_name", "caller_first_name", "caller_address", "node_address", "sysop_name",
    "date",        "max_files",         "max_kb",         "max_minutes",  "count",
};

namespace {

// A line of the reply text is at most this wide.  A verdict stands behind
// the name column (14 characters and a blank) and may run on, as the
// English refusal of bare wildcards does, up to a line of its own.
constexpr std::size_t kMaxReplyLine = 79;
// 79 − 7 leaves 72 characters for a verdict's text, placeholders not counted.
constexpr std::size_t kMaxVerdict = kMaxReplyLine - 7;
// The subject field of a packed message holds 71 bytes and its NUL.
constexpr std::size_t kMaxSubject = 71;

// Only these three texts may be given on several lines; each further line is joined to the kept
// text with "\r\n".
bool is_line_text(ReplyText which) {
  return which == ReplyText::kGreeting || which == ReplyText::kHeader ||
         which == ReplyText::kFooter;
}

// Every key from found onward in kReplyKeys is a verdict: it gets the shorter width limit and may
// use the request's limits and counts.
bool is_verdict(ReplyText which) {
  return static_cast<int>(which) >= static_cast<int>(ReplyText::kFound);
}

// The byte of |code| in |charset|, or -1 when it has none.
int encoded_byte(ReplyCharset charset, unsigned code) {
  // Printable ASCII is the same byte in every charset offered, so 0x41 gives 0x41 whatever
  // |charset| is. Any other code, control characters and tab included, has a byte only where the
  // charset below lists one.
  if (code >= 0x20 && code < 0x7F) return static_cast<int>(code);
  switch (charset) {
    case ReplyCharset::kAscii:
      return -1;
    case ReplyCharset::kCp437: {
      // A fixed list of code points, each with its CP437 byte; a code not in the list gives -1.
      static const struct {
        unsigned Code;
        int Byte;
      } kLetters[] = {{0xC4, 0x8E}, {0xD6, 0x99}, {0xDC, 0x9A}, {0xE4, 0x84}, {0xF6, 0x94},
                      {0xFC, 0x81}, {0xDF, 0xE1}, {0xE9, 0x82}, {0xC9, 0x90}, {0xE0, 0x85},
                      {0xE8, 0x8A}, {0xE7, 0x87}};
      for (const auto& letter : kLetters)
        if (letter.Code == code) return letter.Byte;
      return -1;
    }
    case ReplyCharset::kCp866:
      // Two ranges map by offset and three codes one by one. For instance, 0x412 gives 0x412 −
      // 0x410 + 0x80 = 0x82, and 0x445 gives 0x445 − 0x440 + 0xE0 = 0xE5.
      if (code >= 0x410 && code <= 0x43F) return static_cast<int>(code - 0x410 + 0x80);
      if (code >= 0x440 && code <= 0x44F) return static_cast<int>(code - 0x440 + 0xE0);
      if (code == 0x401) return 0xF0;
      if (code == 0x451) return 0xF1;
      if (code == 0x2116) return 0xFC;
      return -1;
  }
  // Reached only for a value outside the enum.
  return -1;
}

// |text| (UTF-8) in |charset|; false with |problem| when a character is not
// valid UTF-8 or has no byte there.
bool encode(std::string_view text, std::size_t column, ReplyCharset charset,
            std::string* encoded, std::string* problem) {
  encoded->clear();
  std::size_t i = 0;
  while (i < text.size()) {
    // Decodes one- to three-byte UTF-8 by hand. A lead of 0xC0–0xDF starts two bytes and 0xE0–0xEF
    // starts three; any other lead of 0x80 or more, whether a continuation byte or a four-byte
    // lead, is refused. The bytes D0 92 give (0x10 << 6) | 0x12 = 0x412.
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    unsigned code = lead;
    std::size_t length = 1;
    if (lead >= 0xC0 && lead < 0xE0) {
      code = lead & 0x1F;
      length = 2;
    } else if (lead >= 0xE0 && lead < 0xF0) {
      code = lead & 0x0F;
      length = 3;
    } else if (lead >= 0x80) {
      *problem = format("byte 0x%02X at column %zu is not UTF-8", lead, column + i + 1);
      return false;
    }
    // A sequence cut off by the end of the value is refused before its continuation bytes are
    // read.
    if (i + length > text.size()) {
      *problem = format("byte 0x%02X at column %zu is not UTF-8", lead, column + i + 1);
      return false;
    }
    for (std::size_t k = 1; k < length; ++k) {
      const unsigned char next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) {
        *problem = format("byte 0x%02X at column %zu is not UTF-8", lead, column + i + 1);
        return false;
      }
      code = (code << 6) | (next & 0x3F);
    }
    const int byte = encoded_byte(charset, code);
    if (byte < 0) {
      *problem = format("U+%04X at column %zu cannot be written in the reply's charset", code,
                        column + i + 1);
      return false;
    }
    // Each character becomes exactly one byte, so the encoded length equals the character count
    // that check_placeholders measures.
    encoded->push_back(static_cast<char>(byte));
    i += length;
  }
  return true;
}

// Whether |value| is known where a verdict is not: the request's limits
// and counts are made with the answer, after the header is sent.
bool known_outside_verdicts(int value) {
  // |value| is a position in kReplyPlaceholders: those before ReplyValue::kMaxFiles may stand in
  // any text, the rest only in a verdict.
  return value < static_cast<int>(ReplyValue::kMaxFiles);
}

// Every placeholder of |text| is known, and known where it stands;
// |*width| is the text's length without them.
bool check_placeholders(std::string_view text, bool verdict, std::size_t* width,
                        std::string* problem) {
  *width = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Doubled braces are one literal brace and count as one character of width, so "{{x}}" has
    // width 3.
    if (text[i] == '}' && i + 1 < text.size() && text[i + 1] == '}') {
      ++i;
      ++*width;
      continue;
    }
    if (text[i] == '}') {
      *problem = "a \"}\" without its \"{\" (a \"}\" of the text is written \"}}\")";
      return false;
    }
    if (text[i] != '{') {
      ++*width;
      continue;
    }
    if (i + 1 < text.size() && text[i + 1] == '{') {
      ++i;
      ++*width;
      continue;
    }
    // A name runs to the first '}', so "Hello {caller_first_name}," has width 7: the six
    // characters before the brace plus the comma.
    const std::size_t end = text.find('}', i);
    if (end == std::string_view::npos) {
      *problem = "a \"{\" without its \"}\" (a \"{\" of the text is written \"{{\")";
      return false;
    }
    const std::string_view name = text.substr(i + 1, end - i - 1);
    int known = -1;
    // Names are compared whole and case-sensitively against every placeholder.
    for (int k = 0; k < kReplyValueCount; ++k)
      if (name == kReplyPlaceholders[k]) known = k;
    if (known < 0) {
      *problem = "unknown placeholder {" + printable(name) + "}";
      return false;
    }
    if (!verdict && !known_outside_verdicts(known)) {
      *problem = "{" + std::string(name) + "} stands only in a verdict";
      return false;
    }
    // Continues after the closing brace; the placeholder adds nothing to |*width|.
    i = end;
  }
  return true;
}

// Linear search; the position found is cast straight to ReplyText.
bool find_key(std::string_view key, ReplyText* which) {
  for (int i = 0; i < kReplyTextCount; ++i)
    if (key == kReplyKeys[i]) {
      *which = static_cast<ReplyText>(i);
      return true;
    }
  return false;
}

// Strips blanks and tabs only; the parser removes a line's '\r' before calling this.
std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

bool parse_charset(std::string_view value, ReplyCharset* charset) {
  // Case is ignored and surrounding blanks are dropped, so " cp866 " means CP866; any other name
  // is refused.
  const std::string name = to_capitals(std::string(trimmed(value)));
  if (name == "ASCII") *charset = ReplyCharset::kAscii;
  else if (name == "CP437") *charset = ReplyCharset::kCp437;
  else if (name == "CP866") *charset = ReplyCharset::kCp866;
  else return false;
  return true;
}

ReplyTemplate make_english() {
  // The footer is given twice and joins as "Regards\r\n   {sysop_name}": only one blank after '='
  // is dropped, so three stay. "sent = " leaves an empty text that still counts as given, and
  // "found. " keeps its trailing blank.
  ReplyTemplate english;
  std::string problem;
  const char kText[] =
      "subject = Your request\n"
      "from_name = {sysop_name}\n"
      "greeting = Hello {caller_first_name},\n"
      "header = the following is a result of your filerequest at {node_address}:\n"
      "footer = Regards\n"
      "footer =    {sysop_name}\n"
      "slow_speed = Your request was refused because your connect-speed is too slow.\n"
      "found = found. \n"
      "sent = \n"
      "not_found = not found.\n"
      "secured_only = SECURED Sessions only.\n"
      "not_available = Not available.\n"
      "not_newer = Not newer than yours.\n"
      "newer_than_asked = Newer than asked for.\n"
      "denied_files = Denied because number-limit reached.\n"
      "denied_kb = Denied because limit reached.\n"
      "denied_time = Denied because time-limit reached.\n"
      "denied_quota = Denied because quota reached.\n"
      "refused = Denied to your system.\n"
      "refused_wildcards = Denied: ask for files by name; a request of bare wildcards is "
      "refused.\n"
      "unknown_metacommand = Unknown Metacommand.\n"
      "more_denied_one = and {count} more file denied because a limit was reached.\n"
      "more_denied = and {count} more files denied because a limit was reached.\n"
      "more_not_newer_one = and {count} more file not newer than yours.\n"
      "more_not_newer = and {count} more files not newer than yours.\n"
      "more_newer_one = and {count} more file newer than asked for.\n"
      "more_newer = and {count} more files newer than asked for.\n";
  // There is no charset line, so the texts are encoded with ReplyTemplate's default Charset; the
  // empty file name only shapes the problem text.
  parse_reply_template(kText, "", &english, &problem);
  english.Path.clear();
  return english;
}

}  // namespace

const ReplyTemplate& english_reply_template() {
  // Built on the first call only; C++ runs this initialization once even when several threads
  // reach it together.
  static const ReplyTemplate english = make_english();
  return english;
}

bool parse_reply_template(std::string_view text, const std::string& file_name,
                          ReplyTemplate* reply, std::string* problem) {
  // Everything is built in |parsed| and moved into |*reply| only at the end, so a failed parse
  // leaves |*reply| as it was.
  ReplyTemplate parsed;
  parsed.Path = file_name;
  bool given[kReplyTextCount] = {};
  int line_number = 0;
  // Messages carry the file name and the 1-based line number, with blank and comment lines
  // counted.
  const auto fail = [&](const std::string& what) {
    *problem = format("%s line %d: %s", file_name.c_str(), line_number, what.c_str());
    return false;
  };
  // The charset comes first where it is given: the lines are encoded as
  // they are read.
  bool charset_given = false;
  bool any_text = false;
  std::size_t start = 0;
  while (start < text.size()) {
    ++line_number;
    std::size_t end = text.find('\n', start);
    // A last line without '\n' runs to the end of the text; a final '\n' adds no empty line,
    // because |start| then equals the size.
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    // Only one '\r' is removed, so CRLF files read like LF files.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::string_view content = trimmed(line);
    // A comment starts with '#' as the first non-blank character; a '#' later in a line is part of
    // its text.
    if (content.empty() || content.front() == '#') continue;
    // Checks the untrimmed line after its '\r' is gone; tabs are allowed here.
    for (char c : line)
      if (static_cast<unsigned char>(c) < 0x20 && c != '\t')
        return fail("the line holds a control character");
    // The first '=' splits the key from the text, so a text may itself hold '='.
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) return fail("a line is: key = text");
    const std::string key(trimmed(line.substr(0, equals)));
    std::string_view value = line.substr(equals + 1);
    // Exactly one blank after '=' is dropped; any further leading blanks and every trailing blank
    // stay part of the text.
    if (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    if (key == "charset") {
      // Once any text has been encoded the charset cannot change, because kept texts are already
      // bytes of the earlier charset.
      if (charset_given || any_text)
        return fail("charset is given once, before every text");
      if (!parse_charset(value, &parsed.Charset))
        return fail("charset is ASCII, CP437 or CP866");
      charset_given = true;
      continue;
    }
    ReplyText which = ReplyText::kSubject;
    if (!find_key(key, &which)) return fail("unknown key \"" + printable(key) + "\"");
    const int index = static_cast<int>(which);
    // A repeated single-line key is refused; greeting, header and footer collect their lines
    // instead.
    if (given[index] && !is_line_text(which)) return fail(key + " is given twice");
    std::string encoded;
    std::string why;
    // The value's offset in the line, counting the blank dropped after '='. For "subject = x" the
    // text starts at offset 10, so an error at its first byte reports column 11.
    const std::size_t column = static_cast<std::size_t>(value.data() - line.data());
    if (!encode(value, column, parsed.Charset, &encoded, &why)) return fail(why);
    std::size_t width = 0;
    // Placeholders are checked on the encoded bytes, so the width counts characters of the
    // charset.
    if (!check_placeholders(encoded, is_verdict(which), &width, &why)) return fail(why);
    // Verdicts allow 72 characters, the subject 71 and every other text 79. The width excludes
    // placeholders, so the values put in may make an expanded line longer.
    const std::size_t max = is_verdict(which) ? kMaxVerdict
                            : which == ReplyText::kSubject ? kMaxSubject
                                                           : kMaxReplyLine;
    if (width > max) return fail(format("%s is longer than %zu characters", key.c_str(), max));
    std::string& kept = parsed.Texts[index];
    // Each line of a repeated text is checked on its own against the width limit and then joined
    // with CRLF.
    if (given[index]) kept += "\r\n";
    kept += encoded;
    given[index] = true;
    any_text = true;
  }
  // Every key must appear; this message carries no line number.
  for (int i = 0; i < kReplyTextCount; ++i)
    if (!given[i]) {
      *problem = format("%s: %s is missing", file_name.c_str(), kReplyKeys[i]);
      return false;
    }
  *reply = std::move(parsed);
  return true;
}

std::string reply_template_path(const std::string& base_dir, const std::string& file) {
  // An absolute name is used as it is; a relative one is resolved by shared_file_path under
  // |base_dir|.
  return platform::is_absolute_path(file) ? file : shared_file_path(base_dir, file.c_str());
}

bool read_reply_template(const std::string& path, ReplyTemplate* reply, std::string* problem) {
  std::string bytes;
  // A read failure reports only that the file cannot be read; parse errors come back with the path
  // and the line.
  if (!read_whole_file(path, &bytes)) {
    *problem = path + ": cannot be read";
    return false;
  }
  return parse_reply_template(bytes, path, reply, problem);
}

std::string expand_reply_text(std::string_view text, const ReplyValues& values) {
  std::string expanded;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // "{{" and "}}" become one brace, matching how the parser counts them; a lone '}' is copied as
    // it is.
    if ((c == '{' || c == '}') && i + 1 < text.size() && text[i + 1] == c) {
      expanded.push_back(c);
      ++i;
      continue;
    }
    if (c != '{') {
      expanded.push_back(c);
      continue;
    }
    // An unclosed '{' ends the expansion, dropping whatever follows it.
    const std::size_t end = text.find('}', i);
    if (end == std::string_view::npos) break;  // the parser lets none through
    const std::string_view name = text.substr(i + 1, end - i - 1);
    // A name not in the table expands to nothing; a known one takes the entry of values.Values at
    // its position.
    for (int k = 0; k < kReplyValueCount; ++k)
      if (name == kReplyPlaceholders[k]) expanded += values.Values[k];
    i = end;
  }
  return expanded;
}

std::string expand_reply_text(const ReplyTemplate& reply, ReplyText which,
                              const ReplyValues& values) {
  // The stored text is already in the template's charset; the values are inserted as given,
  // without encoding.
  return expand_reply_text(reply.text(which), values);
}

const char* reply_charset_kludge(ReplyCharset charset) {
  // A template in ASCII, or a value outside the enum, gets an empty string; the other charsets
  // give a CHRS kludge naming the code page.
  switch (charset) {
    case ReplyCharset::kAscii:
      return "";
    case ReplyCharset::kCp437:
      return "CHRS: CP437 2";
    case ReplyCharset::kCp866:
      return "CHRS: CP866 2";
  }
  return "";
}
