#include "evaluate.h"

#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

#include "base_dir.h"
#include "index_files.h"
#include "index_snapshot.h"
#include "index_stamp.h"
#include "match.h"
#include "newest_file.h"
#include "passwords.h"
#include "platform.h"
#include "reply.h"
#include "request_line.h"
#include "sendable.h"
#include "settings.h"
#include "text.h"

namespace {

// Result lines put their verdict behind a name padded to this width.
constexpr int kResultColumn = 14;

struct RequestedName {
  CapitalName name;
  unsigned hits = 0;
  bool too_long = false;  // selects nothing; answered not found
  CallerPassword password;
  UpdateTest update = UpdateTest::kNone;
  std::int64_t update_time = 0;
};

struct Totals {
  std::uint64_t Sumfiles = 0;
  std::uint64_t Sumkb = 0;
  std::uint64_t Sumtime = 0;
};

struct Evaluation {
  explicit Evaluation(RunContext& run) : ctx(run) {}
  RunContext& ctx;
  Settings settings;
  std::vector<RequestedName> names;
  Totals totals;
  IndexSnapshot index;
  std::unique_ptr<PasswordRules> passwords;
  std::unique_ptr<SendableCheck> sendable;
};

// A password that opens nothing counts as a guess; after too many, the
// rest of the request opens no protected entry.
CallerPassword take_password(RunContext& ctx, PasswordGuard& guard, const RequestLine& line) {
  CallerPassword password = guard.take(line.HasPassword, line.Password);
  if (guard.just_closed())
    write_log(ctx,
              format("? %d wrong passwords: the rest of this request opens no protected "
                     "file.\n",
                     kMaxWrongPasswords),
              false);
  return password;
}

void read_request_list(Evaluation& ev) {
  RunContext& ctx = ev.ctx;
  std::FILE* f = platform::open_file(ctx.RequestListPath, "rb");
  if (!f) fatal_error(ctx, "*** FATAL ***: Could not get requestfiles!");
  RequestListReader reader(f);
  PasswordGuard guard(*ev.passwords);
  RequestLine line;
  while (reader.next(&line)) {
    const std::string& name = line.Name;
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
    if (line.TooLong)
      write_log(ctx,
                format("? The name is longer than %zu characters, the longest the index can "
                       "hold.\n",
                       kMaxRequestedName),
                false);
    RequestedName requested;
    requested.name.assign(name);
    requested.too_long = line.TooLong;
    requested.password = take_password(ctx, guard, line);
    requested.update = line.Update;
    requested.update_time = line.UpdateTime;
    ev.names.push_back(std::move(requested));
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

// The directory index was read with the name index; a failure to read it
// ends the run at the first hit that needs it.
const DirectoryIndex& directory_index(Evaluation& ev) {
  const DirectoryIndex* dirs = ev.index.directories();
  if (!dirs) {
    write_log(ev.ctx, "? ERROR opening Dir-Index", false);
    fatal_error(ev.ctx, "*** FATAL ***: Could not open Dir-Index-File");
  }
  return *dirs;
}

// The directory of a file line; false when the index holds no such number.
bool find_directory(Evaluation& ev, const NameIndexLine& line, long* number,
                    std::string* directory) {
  const long long n = leading_number(line.DirectoryOrTarget);
  *number = n > std::numeric_limits<long>::max() ? -1 : static_cast<long>(n);
  return directory_index(ev).find(*number, directory);
}

// Why a file is not sent, for the log; empty when it is sent.
std::string refusal_reason(const FileCheck& check, const std::string& path) {
  if (check.Verdict == Sendable::kYes) return std::string();
  const std::string shown = printable(path);
  switch (check.Verdict) {
    case Sendable::kYes:
      break;
    case Sendable::kGone:
      return shown + " is gone";
    case Sendable::kNotRegular:
      return shown + " is not a regular file";
    case Sendable::kSecuredArea:
      return check.LeadsTo.empty()
                 ? shown + " lies in a secured-only area"
                 : shown + " leads to " + printable(check.LeadsTo) + " in a secured-only area";
    case Sendable::kOutsideAreas:
      return shown + " leads to " + printable(check.LeadsTo) + " outside the areas";
    case Sendable::kUnknownArea:
      return shown + " leads to " + printable(check.LeadsTo) +
             " out of its area, and without an index stamp its area is not known";
  }
  return std::string();
}

// A file reached through a link into a protected area needs that area's
// password, as if it lay there.  Empty when the link needs none.
std::string linked_area_refusal(Evaluation& ev, const RequestedName& requested,
                                const FileCheck& check, const std::string& path) {
  if (check.LeadsTo.empty() || ev.passwords->empty()) return std::string();
  const std::size_t last = check.LeadsTo.rfind(platform::kPathSeparator);
  const std::string directory = check.LeadsTo.substr(0, last == 0 ? 1 : last);
  const Access access = ev.passwords->linked_access(directory, requested.password);
  if (access == Access::kUnprotected || access == Access::kGranted) return std::string();
  return printable(path) + " leads to " + printable(check.LeadsTo) +
         " in a protected area, without its password";
}

// Completes the found line of a file that cannot be sent, when |why| says
// why; true when so.
bool refused_as_not_available(RunContext& ctx, const std::string& why) {
  if (why.empty()) return false;
  write_log(ctx, " Not available: " + why + ".", false);
  put_text(ctx, "Not available.\r\n");
  return true;
}

// The update test of "+time" and "-time"; true when the file is held back,
// with its own result line.
bool held_back_by_time(RunContext& ctx, const RequestedName& requested,
                       std::int64_t modification_time) {
  const long long modified = static_cast<long long>(modification_time);
  const long long asked = static_cast<long long>(requested.update_time);
  if (requested.update == UpdateTest::kNewerThan && !(modification_time > requested.update_time)) {
    write_log(ctx, format(" Held back: modified at %lld, not after %lld.", modified, asked), false);
    put_text(ctx, "Not newer than yours.\r\n");
    return true;
  }
  if (requested.update == UpdateTest::kNotNewerThan &&
      !(modification_time <= requested.update_time)) {
    write_log(ctx, format(" Held back: modified at %lld, after %lld.", modified, asked), false);
    put_text(ctx, "Newer than asked for.\r\n");
    return true;
  }
  return false;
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
                            const RequestedName& requested, std::uint64_t size) {
  RunContext& ctx = ev.ctx;
  long number;
  std::string directory;
  if (!find_directory(ev, line, &number, &directory)) {
    write_log(ctx, format("? Directory %ld is not in the Dir-Index.\n", number), false);
    put_text(ctx, "Not available.\r\n");
    return;
  }
  const std::uint16_t minutes = estimate_minutes(size, ctx.Speed);
  const std::uint64_t kb = size / 1024;
  write_log(ctx,
            format("It should be in %s and is %llukB/%u min.", directory.c_str(),
                   static_cast<unsigned long long>(kb), minutes),
            false);
  const std::string path = directory + std::string(line.Name);
  const FileCheck check = ev.sendable->check_file(number, directory, line.Name,
                                                  requested.update != UpdateTest::kNone);
  std::string why = refusal_reason(check, path);
  if (why.empty()) why = linked_area_refusal(ev, requested, check, path);
  if (refused_as_not_available(ctx, why) ||
      held_back_by_time(ctx, requested, check.ModificationTime)) {
    write_log(ctx, "\n", false);
    return;
  }
  const char* log_text = nullptr;
  if (const char* denial = failed_limit(ctx, ev.totals, kb, minutes, &log_text)) {
    write_log(ctx, log_text, false);
    put_text(ctx, denial);
  } else {
    ev.totals.Sumtime += minutes;
    list_for_sending(ctx, path);
    ev.totals.Sumfiles += 1;
    put_text(ctx, "\r\n");
    ev.totals.Sumkb += kb;
  }
  write_log(ctx, "\n", false);
}

// A magic hit: the operator's target, or for a target that ends in a
// pattern the newest file it selects.
void evaluate_magic(Evaluation& ev, const NameIndexLine& line, const RequestedName& requested) {
  RunContext& ctx = ev.ctx;
  const std::string target(line.DirectoryOrTarget);
  write_log(ctx, "It is Magic " + to_capitals(target), false);
  std::string path = target;
  if (names_newest_file(target)) {
    if (!find_newest_file(target, &path)) {
      refused_as_not_available(ctx, "no file matches");
      write_log(ctx, "\n", false);
      return;
    }
    write_log(ctx, ", the newest is " + printable(path), false);
  }
  const FileCheck check = ev.sendable->check_magic(path);
  if (!refused_as_not_available(ctx, refusal_reason(check, path)) &&
      !held_back_by_time(ctx, requested, check.ModificationTime)) {
    list_for_sending(ctx, path);
    put_text(ctx, "\r\n");
  }
  write_log(ctx, "\n", false);
}

// Whether the caller may have a protected entry; a refusal is answered as
// a name that is not there, so nobody can probe for protected names.
bool password_refuses(Evaluation& ev, const NameIndexLine& line, const std::string& name,
                      const RequestedName& requested) {
  if (ev.passwords->empty()) return false;
  Access access;
  if (starts_with_digit(line.DirectoryOrTarget)) {
    long number;
    std::string directory;
    find_directory(ev, line, &number, &directory);
    access = ev.passwords->file_access(name, directory, requested.password);
  } else {
    access = ev.passwords->magic_access(name, requested.password);
  }
  const char* why = nullptr;
  switch (access) {
    case Access::kUnprotected:
    case Access::kGranted:
      return false;
    case Access::kMissing:
      why = "requested without a password";
      break;
    case Access::kWrong:
      why = "requested with a wrong password";
      break;
    case Access::kBarred:
      why = "requested after too many wrong passwords";
      break;
  }
  write_log(ev.ctx, "+ " + name + " is protected and was " + why + ": not found.\n", false);
  return true;
}

// Evaluates a hit of |line| for |requested|; true when the line is magic,
// which ends its comparison with further names.
bool evaluate_hit(Evaluation& ev, const NameIndexLine& line, const std::string& name,
                  RequestedName& requested) {
  RunContext& ctx = ev.ctx;
  if (password_refuses(ev, line, name, requested)) return false;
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
  directory_index(ev);
  ++requested.hits;
  if (!starts_with_digit(line.DirectoryOrTarget)) {
    evaluate_magic(ev, line, requested);
    return true;
  }
  const long long size = leading_number(line.SizeAndFlag);
  evaluate_ordinary_file(ev, line, requested, size < 0 ? 0 : static_cast<std::uint64_t>(size));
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

void wait_for_index(const RunContext& ctx, unsigned ms) {
  if (ctx.Build.BusyWait)
    platform::busy_wait_ms(ms);
  else
    platform::sleep_ms(ms);
}

void open_index(Evaluation& ev) {
  RunContext& ctx = ev.ctx;
  const IndexPaths paths{ctx.NameIndexPath, ctx.DirIndexPath,
                         shared_file_path(ctx.BaseDir, kIndexStampFileName)};
  switch (ev.index.open(paths, [&](unsigned ms) { wait_for_index(ctx, ms); })) {
    case IndexSnapshot::Outcome::kOpened:
      break;
    case IndexSnapshot::Outcome::kNoNameIndex:
      write_log(ctx, "? ERROR opening Name-index\n\n", false);
      fatal_error(ctx, "*** FATAL ***: Could not open Name-Index-File");
    case IndexSnapshot::Outcome::kBeingReplaced:
      fatal_error(ctx, format("*** FATAL ***: The index was being rebuilt for %u seconds (%s)",
                              kIndexWaitMs / 1000, kIndexStampFileName));
    case IndexSnapshot::Outcome::kBadStamp:
      fatal_error(ctx, format("*** FATAL ***: %s holds no index stamp", kIndexStampFileName));
  }
  AreaRules rules;
  rules.Directories = ev.index.directories();
  rules.HasStamp = ev.index.has_stamp();
  rules.LastOpenDirectory = ev.index.last_open_directory();
  rules.LinksOutOfAreas = ev.settings.LinksOutOfAreas;
  rules.SecuredSession = ctx.Secured;
  ev.sendable = std::make_unique<SendableCheck>(rules);
}

void scan_name_index(Evaluation& ev) {
  open_index(ev);
  NameIndexReader& reader = ev.index.names();
  install_prefix_filter(ev, &reader);
  NameIndexLine line;
  CapitalName name;
  while (reader.next(&line)) {
    name.assign(line.Name);
    for (RequestedName& requested : ev.names) {
      if (!requested.too_long && match_split(name, requested.name) &&
          evaluate_hit(ev, line, name.text(), requested))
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

namespace {

// Every setting beyond FENWA.CNF.  A file that cannot be read whole ends
// the run: a typo must never leave a protected file open.
void read_settings_file(Evaluation& ev) {
  std::string problem;
  const std::string path = shared_file_path(ev.ctx.BaseDir, kSettingsFileName);
  if (read_settings(path, &ev.settings, &problem) == SettingsReadResult::kBad)
    fatal_error(ev.ctx, "*** FATAL ***: " + problem);
  ev.passwords = std::make_unique<PasswordRules>(ev.settings.Passwords);
}

}  // namespace

void evaluate_requests(RunContext& ctx) {
  Evaluation ev{ctx};
  ev.names.reserve(kMaxRequestedNames);
  read_settings_file(ev);
  read_request_list(ev);
  start_response_file(ctx);
  scan_name_index(ev);
  report_not_found(ev);
  finish_reply(ctx);
  end_run(ctx);
}
