#include "evaluate.h"

#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

#include "index_files.h"
#include "match.h"
#include "platform.h"
#include "reply.h"
#include "response_file.h"
#include "text.h"

namespace {

// Longest piece of a request-list line taken at one read.
constexpr std::size_t kMaxRequestLine = 254;
// A name ends at a blank or CR within this many characters.
constexpr std::size_t kNameSearchWidth = 15;
// Result lines put their verdict behind a name padded to this width.
constexpr int kResultColumn = 14;
// Files of one requested name that a limit denies are answered one by one
// up to this many; the rest are summed into one line, so that a small
// request cannot make a huge reply, log and console.
constexpr unsigned kShownDenials = 5;

struct RequestedName {
  CapitalName name;
  unsigned long long hits = 0;
  unsigned shown_denials = 0;
  unsigned long long summed_denials = 0;
};

struct Totals {
  std::uint64_t Sumfiles = 0;
  std::uint64_t Sumkb = 0;
  std::uint64_t Sumtime = 0;
};

struct Evaluation {
  RunContext& ctx;
  std::vector<RequestedName> names;
  Totals totals;
  DirectoryIndex dirs;
  bool dirs_loaded = false;
  CapitalName line_name;  // the name of the index line under evaluation
};

// An ordinary file as the limits see it.
struct FileEstimate {
  bool InDirectoryIndex = false;  // false: its directory number names no directory
  long long Number = 0;           // the directory number
  std::string Directory;
  std::uint64_t Kb = 0;
  std::uint16_t Minutes = 0;
};

struct Denial {
  const char* LogText;
  const char* ReplyText;
};

// Reads one request-list line the way a bounded fgets() would: up to and
// including LF, at most kMaxRequestLine bytes.  False when the read met the
// end of the file; that last piece is not evaluated.
bool read_request_line(std::FILE* f, std::string* line) {
  line->clear();
  while (line->size() < kMaxRequestLine) {
    int c = std::fgetc(f);
    if (c == EOF) return false;
    line->push_back(static_cast<char>(c));
    if (c == '\n') break;
  }
  // The line is a C string to the reader: a NUL ends it.
  std::size_t nul = line->find('\0');
  if (nul != std::string::npos) line->resize(nul);
  return true;
}

// The requested name on a line: the text before the first blank or CR
// among its first 15 characters.  False when there is none.
bool name_on_line(const std::string& line, std::string* name) {
  std::size_t width = std::min(line.size(), kNameSearchWidth);
  for (std::size_t i = 0; i < width; ++i) {
    if (line[i] == ' ' || line[i] == '\r') {
      *name = to_capitals(line.substr(0, i));
      return true;
    }
  }
  return false;
}

bool already_requested(const Evaluation& ev, const std::string& name) {
  for (const RequestedName& requested : ev.names)
    if (requested.name.text() == name) return true;
  return false;
}

// Every name line is logged and counts against kMaxRequestedNames, so that
// the log stays bounded; a name requested again is not kept a second time,
// since it could only select the same files.
void read_request_list(Evaluation& ev) {
  RunContext& ctx = ev.ctx;
  std::FILE* f = platform::open_file(ctx.RequestListPath, "rb");
  if (!f) fatal_error(ctx, "*** FATAL ***: Could not get requestfiles!");
  std::string line, name;
  int name_lines = 0;
  while (read_request_line(f, &line)) {
    if (!name_on_line(line, &name)) continue;
    const bool metacommand = !name.empty() && name[0] == '%';
    if (!metacommand && name_lines == kMaxRequestedNames) {
      write_log(ctx, format("? More than %d names requested, the rest is ignored.\n",
                            kMaxRequestedNames),
                false);
      break;
    }
    write_log(ctx, "- Requested: " + printable(name) + "\n", false);
    std::printf("- %s\n", printable(name).c_str());
    if (metacommand) {
      write_log(ctx, "? Unknown Metacommand.\n", false);
      put_result(ctx, kUnknownMetacommand, name);
      continue;
    }
    ++name_lines;
    if (!already_requested(ev, name)) ev.names.push_back(RequestedName{CapitalName(name)});
  }
  std::fclose(f);
}

// The decimal number at the start of |text| after blanks and a sign;
// saturates instead of wrapping.
long long leading_number(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long value = 0;
  const long long max = std::numeric_limits<long long>::max();
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    int digit = text[i] - '0';
    value = (value > (max - digit) / 10) ? max : value * 10 + digit;
  }
  return negative ? -value : value;
}

void ensure_directory_index(Evaluation& ev) {
  if (ev.dirs_loaded) return;
  if (!ev.dirs.load(ev.ctx.DirIndexPath)) {
    write_log(ev.ctx, "? ERROR opening Dir-Index", false);
    fatal_error(ev.ctx, "*** FATAL ***: Could not open Dir-Index-File");
  }
  ev.dirs_loaded = true;
}

// The limits in their order: the first that |file| would break, or nullptr
// when it passes them all.
const Denial* failed_limit(const RunContext& ctx, const Totals& totals, const FileEstimate& file) {
  static const Denial kFiles{"exceeded maximum Files.", "Denied because number-limit reached.\r\n"};
  static const Denial kKilobytes{"exceeded maximum Kilobytes.",
                                 "Denied because limit reached.\r\n"};
  static const Denial kTime{"exceeded maximum Time.", "Denied because time-limit reached.\r\n"};
  if (ctx.Maxfiles != 0 && !(totals.Sumfiles < ctx.Maxfiles)) return &kFiles;
  if (ctx.Maxkb != 0 && !(totals.Sumkb + file.Kb <= ctx.Maxkb)) return &kKilobytes;
  if (ctx.Maxtime != 0 && !(totals.Sumtime + file.Minutes <= ctx.Maxtime)) return &kTime;
  return nullptr;
}

// Needs the directory index loaded.
FileEstimate estimate_file(const Evaluation& ev, const NameIndexLine& line) {
  FileEstimate file;
  file.Number = leading_number(line.DirectoryOrTarget);
  const long number =
      file.Number > std::numeric_limits<long>::max() ? -1 : static_cast<long>(file.Number);
  file.InDirectoryIndex = ev.dirs.find(number, &file.Directory);
  const long long size = leading_number(line.SizeAndFlag);
  const std::uint64_t bytes = size < 0 ? 0 : static_cast<std::uint64_t>(size);
  file.Kb = bytes / 1024;
  file.Minutes = estimate_minutes(bytes, ev.ctx.Speed);
  return file;
}

bool is_secured_only(const NameIndexLine& line) {
  return !line.SizeAndFlag.empty() && to_capital(line.SizeAndFlag.back()) == 'S';
}

bool is_magic(const NameIndexLine& line) { return !starts_with_digit(line.DirectoryOrTarget); }

// Whether this hit is one of the denials past the first few of |requested|,
// which are only counted.  The denials before have loaded the directory
// index.
bool is_summed_denial(const Evaluation& ev, const NameIndexLine& line,
                      const RequestedName& requested) {
  if (requested.shown_denials < kShownDenials || is_magic(line) || !ev.dirs_loaded) return false;
  const FileEstimate file = estimate_file(ev, line);
  return file.InDirectoryIndex && failed_limit(ev.ctx, ev.totals, file) != nullptr;
}

void refuse_secured_only(Evaluation& ev, const std::string& name) {
  write_log(ev.ctx, "+ " + printable(name) + " found, but SECURED only. \n", false);
  put_result(ev.ctx, kSecuredOnly, name);
}

// Opens the result line of a hit that is served or denied.
void announce_found(Evaluation& ev, const std::string& name) {
  write_log(ev.ctx, "+ " + printable(name) + " found. ", false);
  put_result(ev.ctx, kFound, name);
  std::printf("+ %s\n", printable(name).c_str());
}

void send_magic_target(Evaluation& ev, const NameIndexLine& line) {
  list_for_sending(ev.ctx, std::string(line.DirectoryOrTarget));
  write_log(ev.ctx, "It is Magic " + to_capitals(line.DirectoryOrTarget) + "\n", false);
  put_text(ev.ctx, "\r\n");
}

// The one place where an ordinary file is taken into the answer.
void accept_file(Evaluation& ev, const FileEstimate& file, const NameIndexLine& line) {
  ev.totals.Sumtime += file.Minutes;
  list_for_sending(ev.ctx, file.Directory + std::string(line.Name));
  ev.totals.Sumfiles += 1;
  put_text(ev.ctx, "\r\n");
  ev.totals.Sumkb += file.Kb;
}

void evaluate_ordinary_file(Evaluation& ev, const NameIndexLine& line, RequestedName& requested) {
  RunContext& ctx = ev.ctx;
  const FileEstimate file = estimate_file(ev, line);
  if (!file.InDirectoryIndex) {
    write_log(ctx, format("? Directory %lld is not in the Dir-Index.\n", file.Number), false);
    put_text(ctx, "Not available.\r\n");
    return;
  }
  write_log(ctx,
            format("It should be in %s and is %llukB/%u min.", file.Directory.c_str(),
                   static_cast<unsigned long long>(file.Kb), file.Minutes),
            false);
  if (const Denial* denial = failed_limit(ctx, ev.totals, file)) {
    write_log(ctx, denial->LogText, false);
    put_text(ctx, denial->ReplyText);
    ++requested.shown_denials;
  } else {
    accept_file(ev, file, line);
  }
  write_log(ctx, "\n", false);
}

// Answers the hit of |line| for |requested|, the first requested name that
// selects it.
void evaluate_hit(Evaluation& ev, const NameIndexLine& line, const std::string& name,
                  RequestedName& requested) {
  ++requested.hits;
  if (is_secured_only(line) && !ev.ctx.Secured) {
    refuse_secured_only(ev, name);
    return;
  }
  if (is_summed_denial(ev, line, requested)) {
    ++requested.summed_denials;
    return;
  }
  announce_found(ev, name);
  ensure_directory_index(ev);
  if (is_magic(line))
    send_magic_target(ev, line);
  else
    evaluate_ordinary_file(ev, line, requested);
}

// An index line is answered once, for the first requested name that selects
// it: a file is listed and counted once however many names select it.  The
// other names that select it count the hit, so that they are not reported
// as not found.
void evaluate_line(Evaluation& ev, const NameIndexLine& line) {
  ev.line_name.assign(line.Name);
  RequestedName* first = nullptr;
  for (RequestedName& requested : ev.names) {
    if (!match_split(ev.line_name, requested.name)) continue;
    if (first)
      ++requested.hits;
    else
      first = &requested;
  }
  if (first) evaluate_hit(ev, line, ev.line_name.text(), *first);
}

// Lets the reader skip lines that no requested name can select.
void install_line_filter(const Evaluation& ev, NameIndexReader* reader) {
  std::vector<LineTest> tests;
  for (const RequestedName& requested : ev.names) {
    for (const LineTest& t : line_tests(requested.name)) {
      if (t.StartMask == 0 && t.NameEndMask == 0) return;  // this name may select any line
      tests.push_back(t);
    }
  }
  reader->set_line_filter(std::move(tests));
}

void scan_name_index(Evaluation& ev) {
  RunContext& ctx = ev.ctx;
  NameIndexReader reader;
  if (!reader.open(ctx.NameIndexPath)) {
    write_log(ctx, "? ERROR opening Name-index\n\n", false);
    fatal_error(ctx, "*** FATAL ***: Could not open Name-Index-File");
  }
  install_line_filter(ev, &reader);
  NameIndexLine line;
  while (reader.next(&line)) evaluate_line(ev, line);
}

void report_summed_denials(Evaluation& ev) {
  for (const RequestedName& requested : ev.names) {
    if (requested.summed_denials == 0) continue;
    const std::string& name = requested.name.text();
    const std::string text =
        format("and %llu more %s denied because a limit was reached.", requested.summed_denials,
               requested.summed_denials == 1 ? "file" : "files");
    write_log(ev.ctx, "+ " + printable(name) + " " + text + "\n", false);
    put_result_text(ev.ctx, name, text + "\r\n");
  }
}

void report_not_found(Evaluation& ev) {
  for (const RequestedName& requested : ev.names) {
    if (requested.hits != 0) continue;
    write_log(ev.ctx, "+ " + printable(requested.name.text()) + " not found.\n", false);
    put_result(ev.ctx, kNotFound, requested.name.text());
  }
}

}  // namespace

void put_result(RunContext& ctx, ResultKind kind, const std::string& name) {
  static const char* const kVerdicts[] = {"not found.\r\n", "found. ", "Unknown Metacommand.\r\n",
                                          "SECURED Sessions only.\r\n"};
  put_result_text(ctx, name, kVerdicts[kind]);
}

void put_result_text(RunContext& ctx, const std::string& name, const std::string& verdict) {
  put_text(ctx, name + " ");
  put_spaces(ctx, kResultColumn - static_cast<int>(name.size()));
  put_text(ctx, verdict);
}

std::uint16_t estimate_minutes(std::uint64_t size, std::uint16_t speed) {
  const std::uint64_t kCap = 65535;
  if (speed == 0 || size > std::numeric_limits<std::uint64_t>::max() / 171) return kCap;
  std::uint64_t minutes = size * 171 / speed / 1024;
  return static_cast<std::uint16_t>(minutes < kCap ? minutes : kCap);
}

void evaluate_requests(RunContext& ctx) {
  Evaluation ev{ctx, {}, {}, {}, false, {}};
  ev.names.reserve(kMaxRequestedNames);
  read_request_list(ev);
  start_response_file(ctx);
  scan_name_index(ev);
  report_summed_denials(ev);
  report_not_found(ev);
  finish_reply(ctx);
  end_run(ctx);
}
