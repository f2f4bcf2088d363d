#include "evaluate.h"

#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "base_dir.h"
#include "directory.h"
#include "index_files.h"
#include "index_snapshot.h"
#include "index_stamp.h"
#include "match.h"
#include "newest_file.h"
#include "passwords.h"
#include "platform.h"
#include "reply.h"
#include "request_line.h"
#include "response_file.h"
#include "sendable.h"
#include "settings.h"
#include "text.h"

namespace {

// Result lines put their verdict behind a name padded to this width.
constexpr int kResultColumn = 14;
// Files of one requested name that a limit denies are answered one by one
// up to this many; the rest are summed into one line, so that a small
// request cannot make a huge reply, log and console.
constexpr unsigned kShownDenials = 5;
// The same for the protected files that a requested name may not have, in
// the log.
constexpr unsigned kLoggedRefusals = 5;

struct RequestedName {
  CapitalName name;
  bool too_long = false;  // selects nothing; answered not found
  CallerPassword password;
  UpdateTest update = UpdateTest::kNone;
  std::int64_t update_time = 0;
  unsigned long long hits = 0;
  unsigned shown_denials = 0;
  unsigned long long summed_denials = 0;
  unsigned long long refusals = 0;  // protected files it may not have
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
  std::unique_ptr<PasswordRules> passwords;
  std::vector<RequestedName> names;
  Totals totals;
  IndexSnapshot index;
  std::unique_ptr<SendableCheck> sendable;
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

// The same name with the same password and time: it could only select the
// same files the same way.
bool already_requested(const Evaluation& ev, const RequestedName& name) {
  for (const RequestedName& requested : ev.names)
    if (requested.name.text() == name.name.text() &&
        requested.password.Given == name.password.Given &&
        requested.password.Word == name.password.Word && requested.update == name.update &&
        requested.update_time == name.update_time)
      return true;
  return false;
}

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

RequestedName requested_name(const RequestLine& line, const CallerPassword& password) {
  RequestedName requested;
  requested.name.assign(line.Name);
  requested.too_long = line.TooLong;
  requested.password = password;
  requested.update = line.Update;
  requested.update_time = line.UpdateTime;
  return requested;
}

// Every name line is logged and counts against kMaxRequestedNames, so that
// the log stays bounded; a line requested again is not kept a second time,
// since it could only select the same files.
void read_request_list(Evaluation& ev) {
  RunContext& ctx = ev.ctx;
  std::FILE* f = platform::open_file(ctx.RequestListPath, "rb");
  if (!f) fatal_error(ctx, "*** FATAL ***: Could not get requestfiles!");
  RequestListReader reader(f);
  PasswordGuard guard(*ev.passwords);
  RequestLine line;
  int name_lines = 0;
  while (reader.next(&line)) {
    const std::string& name = line.Name;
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
    if (line.TooLong)
      write_log(ctx,
                format("? The name is longer than %zu characters, the longest the index can "
                       "hold.\n",
                       kMaxRequestedName),
                false);
    RequestedName requested = requested_name(line, take_password(ctx, guard, line));
    if (!already_requested(ev, requested)) ev.names.push_back(std::move(requested));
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

long directory_number(const NameIndexLine& line) {
  const long long number = leading_number(line.DirectoryOrTarget);
  return number > std::numeric_limits<long>::max() ? -1 : static_cast<long>(number);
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

// Needs the directory index.
FileEstimate estimate_file(const Evaluation& ev, const NameIndexLine& line) {
  FileEstimate file;
  file.Number = leading_number(line.DirectoryOrTarget);
  file.InDirectoryIndex = ev.index.directories()->find(directory_number(line), &file.Directory);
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
// which are only counted.  Only the limits decide here: such a file is
// not sent either way.
bool is_summed_denial(const Evaluation& ev, const NameIndexLine& line,
                      const RequestedName& requested) {
  if (requested.shown_denials < kShownDenials || is_magic(line) || !ev.index.directories())
    return false;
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
  const Access access =
      ev.passwords->linked_access(std::string(platform::directory_of_resolved(check.LeadsTo)), requested.password);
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
// with its own result line.  It counts against no limit.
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

// A magic hit: the operator's target, or for a target that ends in a
// pattern the newest file it selects.
void evaluate_magic(Evaluation& ev, const NameIndexLine& line, const RequestedName& requested) {
  RunContext& ctx = ev.ctx;
  const std::string target(line.DirectoryOrTarget);
  write_log(ctx, "It is Magic " + printable(to_capitals(target)), false);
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
  // The file as it is now, not as the index found it.
  const FileCheck check = ev.sendable->check_file(directory_number(line), file.Directory,
                                                  line.Name, requested.update != UpdateTest::kNone);
  std::string why;
  if (check.Verdict != Sendable::kYes || !check.LeadsTo.empty()) {
    const std::string path = file.Directory + std::string(line.Name);
    why = refusal_reason(check, path);
    if (why.empty()) why = linked_area_refusal(ev, requested, check, path);
  }
  if (refused_as_not_available(ctx, why) ||
      held_back_by_time(ctx, requested, check.ModificationTime)) {
    write_log(ctx, "\n", false);
    return;
  }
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
  directory_index(ev);
  if (is_magic(line))
    evaluate_magic(ev, line, requested);
  else
    evaluate_ordinary_file(ev, line, requested);
}

Access entry_access(Evaluation& ev, const NameIndexLine& line, const RequestedName& requested) {
  const std::string& name = ev.line_name.text();
  if (is_magic(line)) return ev.passwords->magic_access(name, requested.password);
  std::string directory;
  if (const DirectoryIndex* dirs = ev.index.directories())
    dirs->find(directory_number(line), &directory);
  return ev.passwords->file_access(name, directory, requested.password);
}

// Whether |requested| may have the entry of |line|.  A protected entry
// without its password is answered as a name that is not there, so that
// nobody can probe for protected names; the log says what happened.
bool may_have(Evaluation& ev, const NameIndexLine& line, RequestedName& requested) {
  if (ev.passwords->empty()) return true;
  const char* why = nullptr;
  switch (entry_access(ev, line, requested)) {
    case Access::kUnprotected:
    case Access::kGranted:
      return true;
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
  if (++requested.refusals <= kLoggedRefusals)
    write_log(ev.ctx,
              "+ " + printable(ev.line_name.text()) + " is protected and was " + why +
                  ": not found.\n",
              false);
  return false;
}

// An index line is answered once, for the first requested name that selects
// it and may have it: a file is listed and counted once however many names
// select it.  The other names that select it count the hit, so that they
// are not reported as not found.
void evaluate_line(Evaluation& ev, const NameIndexLine& line) {
  ev.line_name.assign(line.Name);
  RequestedName* first = nullptr;
  for (RequestedName& requested : ev.names) {
    if (requested.too_long || !match_split(ev.line_name, requested.name) ||
        !may_have(ev, line, requested))
      continue;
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

void wait_for_index(const RunContext& ctx, unsigned ms) {
  if (ctx.Build.BusyWait)
    platform::busy_wait_ms(ms);
  else
    platform::sleep_ms(ms);
}

// The name index and the directory index of one run of the index builder.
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

// The log only: the caller hears nothing of protected files.
void report_summed_refusals(Evaluation& ev) {
  for (const RequestedName& requested : ev.names) {
    if (requested.refusals <= kLoggedRefusals) continue;
    write_log(ev.ctx,
              format("+ %s: %llu more protected files not given.\n",
                     printable(requested.name.text()).c_str(),
                     requested.refusals - kLoggedRefusals),
              false);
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
  Evaluation ev(ctx);
  ev.names.reserve(kMaxRequestedNames);
  read_settings_file(ev);
  read_request_list(ev);
  start_response_file(ctx);
  scan_name_index(ev);
  report_summed_denials(ev);
  report_summed_refusals(ev);
  report_not_found(ev);
  finish_reply(ctx);
  end_run(ctx);
}
