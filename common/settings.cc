/*
 * Parses the FENWA.SET text into a Settings value, one line at a time. read_settings opens the
 * file, reads it up to about 1 MB and hands the text to parse_settings, which checks each line's
 * length and NUL bytes before parse_line. parse_line turns tabs into blanks, drops the comment and
 * the blanks around the line, skips empty and ";" lines, refuses control characters, and takes the
 * keyword in capitals: parse_caller_setting is asked first, and only a line it reports as not its
 * own reaches the keywords below. Lines are parsed into a fresh Settings that replaces the
 * caller's only when every line is good; the first bad line stops parsing with a problem naming
 * file and line.
 */
#include "settings.h"

#include <cstdio>

#include "fido_address.h"
#include "platform.h"
#include "regular_file.h"
#include "text.h"

const char kSettingsFileName[] = "FENWA.SET";

namespace {

// The most days NewFilesDays accepts.
constexpr int kMaxNewFilesDays = 3650;

// CR counts with the blanks, so the lines of a CRLF file end cleanly.
std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (is_blank(text.front()) || text.front() == '\r')) text.remove_prefix(1);
  while (!text.empty() && (is_blank(text.back()) || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

// The first word of |*rest|; |*rest| keeps what follows it, trimmed.
std::string_view take_word(std::string_view* rest) {
  // An empty |*rest| gives an empty word and stays empty.
  std::size_t end = 0;
  while (end < rest->size() && !is_blank((*rest)[end])) ++end;
  std::string_view word = rest->substr(0, end);
  *rest = trimmed(rest->substr(end));
  return word;
}

// The line without its comment: "#" at the start of the line or behind a
// blank begins one; inside a word ("pass#word") it is part of the word.
std::string_view without_comment(std::string_view line) {
  for (std::size_t i = 0; i < line.size(); ++i)
    if (line[i] == '#' && (i == 0 || is_blank(line[i - 1]))) return line.substr(0, i);
  return line;
}

bool parse_yes_no(std::string_view value, bool* flag) {
  const std::string word = to_capitals(value);
  if (word == "YES" || word == "ON") {
    *flag = true;
    return true;
  }
  if (word == "NO" || word == "OFF") {
    *flag = false;
    return true;
  }
  return false;
}

bool parse_days(std::string_view value, int* days) {
  // At most four digits, so the number stays below 10000 and cannot overflow; a sign or any other
  // character is refused.
  if (value.empty() || value.size() > 4) return false;
  int number = 0;
  for (char c : value) {
    if (c < '0' || c > '9') return false;
    number = number * 10 + (c - '0');
  }
  // "0" and "3651" are refused.
  if (number < 1 || number > kMaxNewFilesDays) return false;
  *days = number;
  return true;
}

// Requestable names: no blanks (they separate the names), no wildcards
// (a caller's pattern is matched against them), no ";" (the index's
// separator).
bool parse_names(std::string_view value, std::vector<std::string>* names) {
  // Parsed into a local list, so a bad name leaves the settings' list as it was; a good line
  // replaces what an earlier line set, and an empty value sets an empty list.
  std::vector<std::string> parsed;
  while (!value.empty()) {
    std::string_view name = take_word(&value);
    if (name.find_first_of("*?;") != std::string_view::npos) return false;
    parsed.push_back(to_capitals(name));
  }
  *names = parsed;
  return true;
}

bool parse_addresses(std::string_view value, std::vector<FidoAddress>* addresses) {
  // Unlike names, addresses are appended, so several Address lines add up; an empty value is
  // refused.
  if (value.empty()) return false;
  while (!value.empty()) {
    FidoAddress address;
    if (!parse_fido_address(take_word(&value), &address)) return false;
    addresses->push_back(address);
  }
  return true;
}

// The newest of the files it takes is the nodelist: wildcards only in the
// file's name, so that one directory holds every candidate.
bool parse_nodelist_pattern(std::string_view value, std::string* pattern, std::string* problem) {
  const std::size_t last = value.find_last_of(std::string("/") + platform::kPathSeparator);
  const std::string_view directory = last == std::string_view::npos ? "" : value.substr(0, last);
  const std::string_view name = value.substr(last == std::string_view::npos ? 0 : last + 1);
  if (name.empty() || directory.find_first_of("*?") != std::string_view::npos) {
    *problem = "Nodelist takes the path of the nodelist, \"*\" and \"?\" only in the file's name";
    return false;
  }
  *pattern = std::string(value);
  return true;
}

bool parse_password(std::string_view value, PasswordRule* rule, std::string* problem) {
  // The line reads "Password <password> <File|Area|Magic> <name>"; the name is all that follows
  // the kind, so an area's path may hold blanks.
  const std::string_view password = take_word(&value);
  const std::string kind = to_capitals(take_word(&value));
  const std::string_view target = value;
  if (password.empty() || target.empty()) {
    *problem = "a password line needs a password, File, Area or Magic, and a name";
    return false;
  }
  if (password.size() > kMaxPassword) {
    *problem = format("the password is longer than %zu characters", kMaxPassword);
    return false;
  }
  // Stored as written; same_password compares it without regard to case.
  rule->Password = std::string(password);
  if (kind == "FILE" || kind == "MAGIC") {
    if (target.find_first_of(" \t*?;") != std::string_view::npos) {
      *problem = "a file or magic name holds no blank, wildcard or \";\"";
      return false;
    }
    rule->What = kind == "FILE" ? PasswordRule::kFile : PasswordRule::kMagic;
    rule->Target = to_capitals(target);
    return true;
  }
  if (kind == "AREA") {
    rule->What = PasswordRule::kArea;
    // The area ends in a separator: on Windows "C:\files" becomes "C:\files\".
    rule->Target = std::string(target);
    // Windows takes "/" for a separator as well: "C:/files/" ends in one.
    if (rule->Target.back() != platform::kPathSeparator && rule->Target.back() != '/')
      rule->Target += platform::kPathSeparator;
    return true;
  }
  *problem = "a password protects a File, an Area or a Magic name, not \"" +
             printable(kind) + "\"";
  return false;
}

// A TAB is a blank everywhere in the file: between words, before a
// comment and inside a value that keeps its blanks (an area's path, a
// rule's text in the log).
std::string tabs_as_blanks(std::string_view line) {
  std::string spaced(line);
  for (char& c : spaced)
    if (c == '\t') c = ' ';
  return spaced;
}

bool parse_line(std::string_view line, int number, Settings* settings, std::string* problem) {
  // Tabs become blanks before the comment is looked for, so in "x<TAB>#note" the "#" follows a
  // blank and begins a comment.
  const std::string spaced = tabs_as_blanks(line);
  std::string_view rest = trimmed(without_comment(spaced));
  // A line whose first character after trimming is ";" is a comment as well.
  if (rest.empty() || rest.front() == ';') return true;
  if (has_control_character(rest)) {
    *problem = "the line holds a control character";
    return false;
  }
  // The whole line, keyword included, goes to parse_caller_setting along with the rest.
  const std::string_view whole = rest;
  const std::string keyword = to_capitals(take_word(&rest));
  const CallerSettingLine caller =
      parse_caller_setting(keyword, rest, whole, number, &settings->Callers, problem);
  // kTaken is a good caller setting; any other answer but kNotMine is a bad one, whose problem
  // parse_caller_setting has set.
  if (caller != CallerSettingLine::kNotMine) return caller == CallerSettingLine::kTaken;
  // Each branch sets the problem only when its value fails, then falls through to return false.
  if (keyword == "LINKSOUTOFAREAS") {
    if (parse_yes_no(rest, &settings->LinksOutOfAreas)) return true;
    *problem = "LinksOutOfAreas takes yes or no";
  } else if (keyword == "FILELISTS") {
    if (parse_yes_no(rest, &settings->FileLists)) return true;
    *problem = "FileLists takes yes or no";
  } else if (keyword == "CATALOGUE") {
    if (parse_yes_no(rest, &settings->Catalogue)) return true;
    *problem = "Catalogue takes yes or no";
  } else if (keyword == "LOGSTAMPS") {
    if (parse_yes_no(rest, &settings->LogStamps)) return true;
    *problem = "LogStamps takes yes or no";
  } else if (keyword == "METACOMMANDS") {
    if (parse_yes_no(rest, &settings->Metacommands)) return true;
    *problem = "Metacommands takes yes or no";
  } else if (keyword == "ALLFILESNAMES") {
    if (parse_names(rest, &settings->AllFilesNames)) return true;
    *problem = "AllFilesNames takes names without \"*\", \"?\" or \";\"";
  } else if (keyword == "NEWFILESNAMES") {
    if (parse_names(rest, &settings->NewFilesNames)) return true;
    *problem = "NewFilesNames takes names without \"*\", \"?\" or \";\"";
  } else if (keyword == "NEWFILESDAYS") {
    if (parse_days(rest, &settings->NewFilesDays)) return true;
    *problem = format("NewFilesDays takes a number of days from 1 to %d", kMaxNewFilesDays);
  } else if (keyword == "ADDRESS") {
    if (parse_addresses(rest, &settings->Addresses)) return true;
    *problem = "Address takes addresses written zone:net/node or zone:net/node.point";
  } else if (keyword == "NODELIST") {
    if (parse_nodelist_pattern(rest, &settings->Nodelist, problem)) return true;
  } else if (keyword == "PASSWORD") {
    PasswordRule rule;
    // The line number stays with the rule.
    rule.Line = number;
    if (!parse_password(rest, &rule, problem)) return false;
    settings->Passwords.push_back(rule);
    return true;
  } else {
    *problem = "unknown keyword \"" + printable(keyword) + "\"";
  }
  return false;
}

}  // namespace

bool parse_settings(std::string_view text, const std::string& file_name, Settings* settings,
                    std::string* problem) {
  Settings parsed;
  int number = 0;
  while (!text.empty()) {
    ++number;
    // A last line without "\n" runs to the end of the text; a final "\n" ends the loop without
    // adding an empty line.
    const std::size_t lf = text.find('\n');
    const std::string_view line = text.substr(0, lf);
    text.remove_prefix(lf == std::string_view::npos ? text.size() : lf + 1);
    std::string why;
    // A line and its end must fit kMaxSettingsLine, so the longest line taken is kMaxSettingsLine
    // - 1 characters.
    if (line.size() + 1 > kMaxSettingsLine)
      why = format("the line is longer than %zu characters", kMaxSettingsLine - 1);
    else if (line.find('\0') != std::string_view::npos)
      why = "the line holds a NUL byte";
    if (why.empty() && parse_line(line, number, &parsed, &why)) continue;
    *problem = format("%s line %d: %s", printable(file_name).c_str(), number, why.c_str());
    return false;
  }
  *settings = parsed;
  return true;
}

SettingsReadResult read_settings(const std::string& path, Settings* settings,
                                 std::string* problem) {
  // Unlike the request store, the settings file is opened through a link too.
  std::FILE* f = platform::open_regular_file(path, platform::Links::kFollow);
  if (!f) {
    // A file that exists but cannot be opened is bad; only a missing one gives kMissing, leaving
    // |*problem| untouched.
    if (!platform::file_is_missing(path)) {
      *problem = printable(path) + ": cannot be read";
      return SettingsReadResult::kBad;
    }
    return SettingsReadResult::kMissing;
  }
  std::string text;
  char buffer[8192];
  std::size_t n;
  // A settings file is a page of text; a huge one is a mistake, not a
  // reason to take memory.
  constexpr std::size_t kMaxSettingsFile = 1 << 20;
  // Reading stops once the text passes the limit, so at most one buffer past 1 MB is kept: a file
  // of exactly 1048576 bytes is read whole and accepted, one of 1048577 is refused below.
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0 && text.size() <= kMaxSettingsFile)
    text.append(buffer, n);
  const bool read_error = std::ferror(f) != 0;
  std::fclose(f);
  if (read_error) {
    *problem = printable(path) + ": cannot be read";
    return SettingsReadResult::kBad;
  }
  if (text.size() > kMaxSettingsFile) {
    *problem = printable(path) + ": longer than 1 MB";
    return SettingsReadResult::kBad;
  }
  return parse_settings(text, path, settings, problem) ? SettingsReadResult::kRead
                                                       : SettingsReadResult::kBad;
}

bool same_password(std::string_view a, std::string_view b) {
  // Lengths first, then without regard to case: "Secret" matches "SECRET" but not "SECRETS".
  return a.size() == b.size() && to_capitals(a) == to_capitals(b);
}
