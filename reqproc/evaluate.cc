#include "evaluate.h"

#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

#include "index_files.h"
#include "match.h"
#include "platform.h"
#include "reply.h"
#include "text.h"

namespace {

// Longest piece of a request-list line taken at one read.
constexpr std::size_t kMaxRequestLine = 254;
// A name ends at a blank or CR within this many characters.
constexpr std::size_t kNameSearchWidth = 15;
// Result lines put their verdict behind a name padded to this width.
constexpr int kResultColumn = 14;

struct RequestedName {
  CapitalName name;
  unsigned hits = 0;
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

void read_request_list(Evaluation& ev) {
  RunContext& ctx = ev.ctx;
  std::FILE* f = platform::open_file(ctx.RequestListPath, "rb");
  if (!f) fatal_error(ctx, "*** FATAL ***: Could not get requestfiles!");
  std::string line, name;
  while (read_request_line(f, &line)) {
    if (!name_on_line(line, &name)) continue;
    if (name[0] != '%' && static_cast<int>(ev.names.size()) == kMaxRequestedNames) {
      write_log(ctx, format("? More than %d names requested, the rest is ignored.\n",
                            kMaxRequestedNames),
                false);
      break;
    }
    write_log(ctx, "- Requested: " + name + "\n", false);
    std::printf("- %s\n", name.c_str());
    if (!name.empty() && name[0] == '%') {
      write_log(ctx, "? Unknown Metacommand.\n", false);
      put_result(ctx, kUnknownMetacommand, name);
      continue;
    }
    ev.names.push_back(RequestedName{CapitalName(name), 0});
  }
  std::fclose(f);
}

void start_response_file(RunContext& ctx) {
  ctx.ResponseFile = platform::open_file(ctx.ResponseFilePath, "wb");
  if (!ctx.ResponseFile) {
    write_log(ctx, "? ERROR opening RR-File\n\n", false);
    fatal_error(ctx, "*** FATAL ***: Could not open RequestResponseFile");
  }
  std::string first = "-" + ctx.ReplyPath + "\r\n";
  std::fwrite(first.data(), 1, first.size(), ctx.ResponseFile);
}

void list_for_sending(RunContext& ctx, const std::string& path) {
  std::string line = "+" + path + "\r\n";
  std::fwrite(line.data(), 1, line.size(), ctx.ResponseFile);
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

// Checks the limits in their order; returns the reply completion and log
// text of the first that fails, or nullptr when the file passes.
const char* failed_limit(const RunContext& ctx, const Totals& totals, std::uint64_t kb,
                         std::uint16_t minutes, const char** log_text) {
  if (ctx.Maxfiles != 0 && !(totals.Sumfiles < ctx.Maxfiles)) {
    *log_text = "exceeded maximum Files.";
    return "Denied because number-limit reached.\r\n";
  }
  if (ctx.Maxkb != 0 && !(totals.Sumkb + kb <= ctx.Maxkb)) {
    *log_text = "exceeded maximum Kilobytes.";
    return "Denied because limit reached.\r\n";
  }
  if (ctx.Maxtime != 0 && !(totals.Sumtime + minutes <= ctx.Maxtime)) {
    *log_text = "exceeded maximum Time.";
    return "Denied because time-limit reached.\r\n";
  }
  return nullptr;
}

void evaluate_ordinary_file(Evaluation& ev, const NameIndexLine& line,
                            std::uint64_t size) {
  RunContext& ctx = ev.ctx;
  const long long number = leading_number(line.DirectoryOrTarget);
  std::string directory;
  if (!ev.dirs.find(number > std::numeric_limits<long>::max() ? -1 : static_cast<long>(number),
                    &directory)) {
    write_log(ctx, format("? Directory %lld is not in the Dir-Index.\n", number), false);
    put_text(ctx, "Not available.\r\n");
    return;
  }
  const std::uint16_t minutes = estimate_minutes(size, ctx.Speed);
  const std::uint64_t kb = size / 1024;
  write_log(ctx,
            format("It should be in %s and is %llukB/%u min.", directory.c_str(),
                   static_cast<unsigned long long>(kb), minutes),
            false);
  const char* log_text = nullptr;
  if (const char* denial = failed_limit(ctx, ev.totals, kb, minutes, &log_text)) {
    write_log(ctx, log_text, false);
    put_text(ctx, denial);
  } else {
    ev.totals.Sumtime += minutes;
    list_for_sending(ctx, directory + std::string(line.Name));
    ev.totals.Sumfiles += 1;
    put_text(ctx, "\r\n");
    ev.totals.Sumkb += kb;
  }
  write_log(ctx, "\n", false);
}

// Evaluates a hit of |line| for |requested|; true when the line is magic,
// which ends its comparison with further names.
bool evaluate_hit(Evaluation& ev, const NameIndexLine& line, const std::string& name,
                  RequestedName& requested) {
  RunContext& ctx = ev.ctx;
  const bool secured_only = !line.SizeAndFlag.empty() && to_capital(line.SizeAndFlag.back()) == 'S';
  if (secured_only && !ctx.Secured) {
    write_log(ctx, "+ " + name + " found, but SECURED only. \n", false);
    ++requested.hits;
    put_result(ctx, kSecuredOnly, name);
    return false;
  }
  write_log(ctx, "+ " + name + " found. ", false);
  put_result(ctx, kFound, name);
  std::printf("+ %s\n", name.c_str());
  ensure_directory_index(ev);
  ++requested.hits;
  if (!starts_with_digit(line.DirectoryOrTarget)) {
    list_for_sending(ctx, std::string(line.DirectoryOrTarget));
    write_log(ctx, "It is Magic " + to_capitals(line.DirectoryOrTarget) + "\n", false);
    put_text(ctx, "\r\n");
    return true;
  }
  const long long size = leading_number(line.SizeAndFlag);
  evaluate_ordinary_file(ev, line, size < 0 ? 0 : static_cast<std::uint64_t>(size));
  return false;
}

// The bytes an index line must begin with for |requested| to select it:
// the pattern up to its first wildcard, letters in either case.  Empty
// when the pattern begins with a wildcard.
LinePrefix literal_prefix(const std::string& requested) {
  unsigned char mask[sizeof(std::uint64_t)] = {};
  unsigned char value[sizeof(std::uint64_t)] = {};
  for (std::size_t i = 0; i < requested.size() && i < sizeof mask; ++i) {
    const unsigned char c = static_cast<unsigned char>(requested[i]);
    if (c == '*' || c == '?') break;
    const bool letter = c >= 'A' && c <= 'Z';
    mask[i] = letter ? 0xDF : 0xFF;  // 0xDF lets the small letter through too
    value[i] = c;
  }
  LinePrefix prefix;
  std::memcpy(&prefix.Mask, mask, sizeof mask);
  std::memcpy(&prefix.Value, value, sizeof value);
  return prefix;
}

// Lets the reader skip lines that no requested name can select.
void install_prefix_filter(const Evaluation& ev, NameIndexReader* reader) {
  std::vector<LinePrefix> prefixes;
  for (const RequestedName& requested : ev.names) {
    LinePrefix p = literal_prefix(requested.name.text());
    if (p.Mask == 0) return;  // this name may select any line
    prefixes.push_back(p);
  }
  reader->set_prefix_filter(std::move(prefixes));
}

void scan_name_index(Evaluation& ev) {
  RunContext& ctx = ev.ctx;
  NameIndexReader reader;
  if (!reader.open(ctx.NameIndexPath)) {
    write_log(ctx, "? ERROR opening Name-index\n\n", false);
    fatal_error(ctx, "*** FATAL ***: Could not open Name-Index-File");
  }
  install_prefix_filter(ev, &reader);
  NameIndexLine line;
  CapitalName name;
  while (reader.next(&line)) {
    name.assign(line.Name);
    for (RequestedName& requested : ev.names) {
      if (match_split(name, requested.name) && evaluate_hit(ev, line, name.text(), requested))
        break;
    }
  }
}

void report_not_found(Evaluation& ev) {
  for (const RequestedName& requested : ev.names) {
    if (requested.hits != 0) continue;
    write_log(ev.ctx, "+ " + requested.name.text() + " not found.\n", false);
    put_result(ev.ctx, kNotFound, requested.name.text());
  }
}

}  // namespace

void put_result(RunContext& ctx, ResultKind kind, const std::string& name) {
  static const char* const kVerdicts[] = {"not found.\r\n", "found. ", "Unknown Metacommand.\r\n",
                                          "SECURED Sessions only.\r\n"};
  put_text(ctx, name + " ");
  put_spaces(ctx, kResultColumn - static_cast<int>(name.size()));
  put_text(ctx, kVerdicts[kind]);
}

std::uint16_t estimate_minutes(std::uint64_t size, std::uint16_t speed) {
  const std::uint64_t kCap = 65535;
  if (speed == 0 || size > std::numeric_limits<std::uint64_t>::max() / 171) return kCap;
  std::uint64_t minutes = size * 171 / speed / 1024;
  return static_cast<std::uint16_t>(minutes < kCap ? minutes : kCap);
}

void evaluate_requests(RunContext& ctx) {
  Evaluation ev{ctx, {}, {}, {}, false};
  ev.names.reserve(kMaxRequestedNames);
  read_request_list(ev);
  start_response_file(ctx);
  scan_name_index(ev);
  report_not_found(ev);
  finish_reply(ctx);
  end_run(ctx);
}
