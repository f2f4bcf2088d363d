#include "decide.h"

#include <limits>

#include "directory.h"
#include "newest_file.h"
#include "platform.h"
#include "processor_call.h"
#include "settings.h"
#include "text.h"

namespace {

// Files of one requested name that a limit denies, or that its update
// request holds back, are answered one by one up to this many; the rest
// are summed into one line, so that a small request cannot make a huge
// reply, log and console.
constexpr unsigned kShownPerName = 5;
// The same for the protected files that a requested name may not have, in
// the log.
constexpr unsigned kLoggedRefusals = 5;

struct LimitTexts {
  const char* Log;
  const char* Reply;
};

// By Limit.
const LimitTexts kLimitTexts[] = {
    {"", ""},
    {"exceeded maximum Files.", "Denied because number-limit reached.\r\n"},
    {"exceeded maximum Kilobytes.", "Denied because limit reached.\r\n"},
    {"exceeded maximum Time.", "Denied because time-limit reached.\r\n"},
    // A quota's log text names the quota.
    {"", "Denied because quota reached.\r\n"},
    {"", "Denied because quota reached.\r\n"},
};

// What a Deny rule answers to every requested name.
const char kRefusedText[] = "Denied to your system.";
// What a Deny rule for requests of bare wildcards answers.
const char kBareWildcardsText[] = "Denied: ask for files by name; a request of bare wildcards is refused.";

const LimitTexts& texts_of(Limit limit) { return kLimitTexts[static_cast<int>(limit)]; }

std::string result_text(const std::string& name, std::string_view verdict) {
  std::string text;
  append_result_text(name, verdict, &text);
  return text;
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

long directory_number(const NameIndexLine& line) {
  const long long number = leading_number(line.DirectoryOrTarget);
  return number > std::numeric_limits<long>::max() ? -1 : static_cast<long>(number);
}

bool is_secured_only(const NameIndexLine& line) {
  return !line.SizeAndFlag.empty() && to_capital(line.SizeAndFlag.back()) == 'S';
}

bool is_magic(const NameIndexLine& line) { return !starts_with_digit(line.DirectoryOrTarget); }

Unavailable unavailable_for(Sendable verdict) {
  switch (verdict) {
    case Sendable::kYes:
      break;
    case Sendable::kGone:
      return Unavailable::kGone;
    case Sendable::kNotRegular:
      return Unavailable::kNotRegular;
    case Sendable::kSecuredArea:
      return Unavailable::kSecuredArea;
    case Sendable::kOutsideAreas:
      return Unavailable::kOutsideAreas;
    case Sendable::kUnknownArea:
      return Unavailable::kUnknownArea;
  }
  return Unavailable::kNone;
}

// Why the look refuses a file, for the log; empty when it is sent.
std::string refusal_reason(const FileCheck& check, const std::string& path) {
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

// Completes a found line that cannot be sent.
void make_not_available(LineDraft& line, Unavailable why, const std::string& reason) {
  line.What = Verdict::kNotAvailable;
  line.Why = why;
  line.Log += " Not available: " + reason + ".";
  line.Reply += "Not available.\r\n";
}

std::string summed_text(unsigned long long count, const char* what) {
  return format("and %llu more %s %s", count, count == 1 ? "file" : "files", what);
}

}  // namespace

void apply_caller_rules(const CallerSettings& settings, const CallerFacts& caller,
                        RequestRules* rules) {
  rules->Caller = deciding_caller_rule(settings, caller);
  if (rules->Caller && !rules->Caller->Deny) {
    const auto replace = [](int value, std::uint16_t* limit) {
      if (value != kKeepLimit) *limit = static_cast<std::uint16_t>(value);
    };
    replace(rules->Caller->Files, &rules->Limit.Files);
    replace(rules->Caller->Kb, &rules->Limit.Kilobytes);
    replace(rules->Caller->Minutes, &rules->Limit.Minutes);
  }
  rules->Quotas = quota_accounts(settings, caller);
}

std::uint16_t estimate_minutes(std::uint64_t size, std::uint16_t speed) {
  const std::uint64_t kCap = 65535;
  if (speed == 0 || size > std::numeric_limits<std::uint64_t>::max() / 171) return kCap;
  std::uint64_t minutes = size * 171 / speed / 1024;
  return static_cast<std::uint16_t>(minutes < kCap ? minutes : kCap);
}

// Every line is logged and counts against kMaxRequestLines, so that the log
// stays bounded.  A name asked for again is taken once, with the password
// and the time of its first line: a later line could only select the same
// files.  Its password is still judged, so that repeating a name is no
// free guess.
void Decider::read_request(const std::vector<RequestLine>& lines) {
  PasswordGuard guard(passwords_);
  int taken = 0;
  for (const RequestLine& line : lines) {
    LineDraft read;
    if (taken == kMaxRequestLines) {
      read.Log = format("? More than %d names requested, the rest is ignored.\n", kMaxRequestLines);
      answer_.add_request_line(read);
      break;
    }
    ++taken;
    const std::string shown = printable(line.Name);
    read.Name = line.Name;
    read.Log = "- Requested: " + shown + "\n";
    read.Console = "- " + shown + "\n";
    if (!line.Name.empty() && line.Name[0] == '%') {
      read.What = Verdict::kMetacommand;
      read.Log += "? Unknown Metacommand.\n";
      read.Reply = result_text(line.Name, "Unknown Metacommand.\r\n");
      answer_.add_request_line(read);
      NameTally tally;
      tally.Name = line.Name;
      tally.Metacommand = true;
      answer_.Names.push_back(tally);
      continue;
    }
    if (line.TooLong)
      read.Log += format(
          "? The name is longer than %zu characters, the longest the index can hold.\n",
          kMaxRequestedName);
    const CallerPassword password = guard.take(line.HasPassword, line.Password);
    if (guard.just_closed())
      read.Log += format(
          "? %d wrong passwords: the rest of this request opens no protected file.\n",
          kMaxWrongPasswords);
    answer_.add_request_line(read);
    bool again = false;
    for (const RequestedName& requested : names_) again = again || requested.Name.text() == line.Name;
    if (again) continue;
    RequestedName requested;
    requested.Name.assign(line.Name);
    requested.TooLong = line.TooLong;
    requested.Password = password;
    requested.Update = line.Update;
    requested.UpdateTime = line.UpdateTime;
    requested.Tally = static_cast<int>(answer_.Names.size());
    answer_.Names.push_back(NameTally{line.Name});
    filter_.add(requested.Name);
    names_.push_back(std::move(requested));
  }
}

// An index line is answered once, for the first requested name that selects
// it and may have it.  The other names that select it count the hit, so
// that they are not reported as not found.
bool Decider::take_index_line(const NameIndexLine& line, const DirectoryIndex* dirs) {
  if (answer_.Failed || refused()) return false;
  line_name_.assign(line.Name);
  RequestedName* first = nullptr;
  for (RequestedName& requested : names_) {
    if (requested.TooLong || !match_split(line_name_, requested.Name) ||
        !may_have(line, dirs, requested))
      continue;
    if (first)
      ++requested.Hits;
    else
      first = &requested;
  }
  return !first || answer_hit(line, dirs, *first);
}

// The one place where passwords are asked.  A protected entry without its
// password is answered as a name that is not there, so that nobody can
// probe for protected names; the log says what happened.
bool Decider::may_have(const NameIndexLine& line, const DirectoryIndex* dirs,
                       RequestedName& requested) {
  if (passwords_.empty()) return true;
  const std::string& name = line_name_.text();
  Access access;
  if (is_magic(line)) {
    access = passwords_.magic_access(name, requested.Password);
  } else {
    std::string directory;
    if (dirs) dirs->find(directory_number(line), &directory);
    access = passwords_.file_access(name, directory, requested.Password);
  }
  const char* why = nullptr;
  switch (access) {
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
  if (++requested.Refusals <= kLoggedRefusals) {
    LineDraft refused;
    refused.What = Verdict::kProtected;
    refused.Name = name;
    refused.Requested = requested.Tally;
    refused.Log = "+ " + printable(name) + " is protected and was " + why + ": not found.\n";
    add(refused);
  }
  return false;
}

// The line of a hit, in the one draft the hits share: a request of many
// hits makes its texts without an allocation each.
LineDraft& Decider::found_line(Verdict what) {
  LineDraft& line = draft_;
  line.clear();
  line.What = what;
  line.Name = line_name_.text();
  begin_found_texts(line.Name, &line);
  return line;
}

bool Decider::answer_hit(const NameIndexLine& line, const DirectoryIndex* dirs,
                         RequestedName& requested) {
  ++requested.Hits;
  if (is_secured_only(line) && !rules_.Secured) {
    LineDraft refused;
    refused.What = Verdict::kSecuredOnly;
    refused.Name = line_name_.text();
    refused.Requested = requested.Tally;
    refused.Log = "+ " + printable(refused.Name) + " found, but SECURED only. \n";
    refused.Reply = result_text(refused.Name, "SECURED Sessions only.\r\n");
    add(refused);
    return true;
  }
  if (!dirs) {
    add(found_line(Verdict::kNotAvailable));
    fail(Failure{"? ERROR opening Dir-Index", "*** FATAL ***: Could not open Dir-Index-File"});
    return false;
  }
  if (is_magic(line))
    answer_magic(line, requested);
  else
    answer_ordinary_file(line, *dirs, requested);
  return true;
}

// A file is the path the mailer is given: two magic names with one target
// are one file.  A link under another name is a file of its own, since it
// reaches the caller under that name.

bool Decider::held_back(RequestedName& requested, std::int64_t modification_time,
                        LineDraft& line) {
  const bool newer = modification_time > requested.UpdateTime;
  const bool not_newer_than_yours = requested.Update == UpdateTest::kNewerThan && !newer;
  const bool newer_than_asked = requested.Update == UpdateTest::kNotNewerThan && newer;
  if (!not_newer_than_yours && !newer_than_asked) return false;
  if (requested.ShownHeldBack == kShownPerName) {
    ++requested.SummedHeldBack;
    line.What = Verdict::kSummed;
    return true;
  }
  ++requested.ShownHeldBack;
  line.What = Verdict::kHeldBack;
  const long long modified = static_cast<long long>(modification_time);
  const long long asked = static_cast<long long>(requested.UpdateTime);
  if (not_newer_than_yours) {
    line.Log += format(" Held back: modified at %lld, not after %lld.", modified, asked);
    line.Reply += "Not newer than yours.\r\n";
  } else {
    line.Log += format(" Held back: modified at %lld, after %lld.", modified, asked);
    line.Reply += "Newer than asked for.\r\n";
  }
  return true;
}

// A magic hit: the operator's target, or for a target that ends in a
// pattern the newest file it selects.  Magic targets count against no limit.
void Decider::answer_magic(const NameIndexLine& index_line, RequestedName& requested) {
  LineDraft& line = found_line(Verdict::kSent);
  line.Requested = requested.Tally;
  const std::string target(index_line.DirectoryOrTarget);
  line.Log += "It is Magic " + printable(to_capitals(target));
  std::string path = target;
  if (names_newest_file(target)) {
    if (!looks_.newest_file(target, &path)) {
      make_not_available(line, Unavailable::kNoNewestFile, "no file matches");
      line.Log += "\n";
      add(line);
      return;
    }
    line.Log += ", the newest is " + printable(path);
  }
  const FileCheck check = looks_.look_at_magic(path);
  std::string rule;  // a quota that denies it
  if (check.Verdict != Sendable::kYes) {
    make_not_available(line, unavailable_for(check.Verdict), refusal_reason(check, path));
  } else if (const std::string why = blank_refusal(path); !why.empty()) {
    make_not_available(line, Unavailable::kBlankInPath, why);
  } else if (!first_time(AnsweredPaths::kWholePath, answer_.keep(path))) {
    return;
  } else if (held_back(requested, check.ModificationTime, line)) {
    if (line.What == Verdict::kSummed) return;
  } else if (const Limit limit = quota_denial(check.Size / 1024, &rule);
             limit != Limit::kNone) {
    line.Log += ". ";
    if (!deny(requested, limit, rule, line)) return;
  } else {
    totals_.QuotaFiles += 1;
    totals_.QuotaKilobytes += static_cast<std::int64_t>(check.Size / 1024);
    line.Send = path;
    line.Bytes = check.Size;
    line.Reply += "\r\n";
  }
  line.Log += "\n";
  add(line);
}

// A mailer that cuts every path at its first blank would send another file
// or none: such a file is never promised.  Empty when the path goes whole.
std::string Decider::blank_refusal(const std::string& path) const {
  if (!rules_.NoBlankPaths || path_survives_blank_cut(path)) return std::string();
  return printable(path) + " holds a blank, at which the mailer would cut it";
}

// A file reached through a link into a protected area, or to a file of a
// protected name, needs that password, as if it lay there.  Empty when the
// link needs none.
std::string Decider::linked_area_refusal(const RequestedName& requested, const FileCheck& check,
                                         const std::string& path) {
  if (check.LeadsTo.empty() || passwords_.empty()) return std::string();
  bool by_area = false;
  const Access access = passwords_.linked_access(check.LeadsTo, requested.Password, &by_area);
  if (access == Access::kUnprotected || access == Access::kGranted) return std::string();
  return printable(path) + " leads to " + printable(check.LeadsTo) +
         (by_area ? " in a protected area" : " under a protected name") + ", without its password";
}

// Into |file|, whose directory's room the hits share.
void Decider::estimate(const NameIndexLine& line, const DirectoryIndex& dirs,
                       FileEstimate* file) const {
  file->Number = leading_number(line.DirectoryOrTarget);
  file->InDirectoryIndex = dirs.find(directory_number(line), &file->Directory);
  const long long size = leading_number(line.SizeAndFlag);
  const std::uint64_t bytes = size < 0 ? 0 : static_cast<std::uint64_t>(size);
  file->Kilobytes = bytes / 1024;
  file->Bytes = bytes;
  file->Minutes = estimate_minutes(bytes, rules_.Speed);
}

// The limits of the request in their order.  A budget beyond the request
// (a caller's quota) is checked here, behind them, as one more Limit;
// |*rule| then names it.
Limit Decider::denied_by(const FileEstimate& file, std::string* rule) const {
  const Limits& limit = rules_.Limit;
  if (limit.Files != 0 && !(totals_.Files < limit.Files)) return Limit::kFiles;
  if (limit.Kilobytes != 0 && !(totals_.Kilobytes + file.Kilobytes <= limit.Kilobytes))
    return Limit::kKilobytes;
  if (limit.Minutes != 0 && !(totals_.Minutes + file.Minutes <= limit.Minutes))
    return Limit::kTime;
  return quota_denial(file.Kilobytes, rule);
}

// Every quota that applies, over what its address took before and what
// this request lists.  A quota the store could not count denies every
// file it governs: a failure never lifts it.
Limit Decider::quota_denial(std::uint64_t kilobytes, std::string* rule) const {
  if (rules_.Quotas.empty()) return Limit::kNone;
  if (rules_.QuotasUncounted) {
    *rule = "not counted: the request store failed.";
    return Limit::kQuotaFiles;
  }
  bool by_kb = false;
  const QuotaAccount* passed =
      quota_passed(rules_.Quotas, totals_.QuotaFiles, totals_.QuotaKilobytes,
                   static_cast<std::int64_t>(kilobytes), &by_kb);
  if (!passed) return Limit::kNone;
  const FidoAddress& a = passed->Address;
  *rule = format("exceeded the Quota of %s line %d for %u:%u/%u.%u: %s", kSettingsFileName,
                 passed->Rule->Line, a.zone, a.net, a.node, a.point,
                 printable(passed->Rule->Text).c_str());
  return by_kb ? Limit::kQuotaKilobytes : Limit::kQuotaFiles;
}

bool Decider::deny(RequestedName& requested, Limit limit, const std::string& rule,
                   LineDraft& line) {
  if (requested.ShownDenials == kShownPerName) {
    ++requested.SummedDenials;
    ++answer_.Names[requested.Tally].SummedDenials[static_cast<int>(limit)];
    return false;
  }
  ++requested.ShownDenials;
  line.What = Verdict::kDenied;
  line.DeniedBy = limit;
  line.DeniedByRule = rule;
  line.Log += rule.empty() ? std::string(texts_of(limit).Log) : rule;
  line.Reply += texts_of(limit).Reply;
  return true;
}

// The line of an ordinary file that is not listed to send: found, where
// it lies, and then why not.
LineDraft& Decider::file_line(const FileEstimate& file, const RequestedName& requested) {
  LineDraft& line = found_line(Verdict::kSent);
  line.Requested = requested.Tally;
  append_place_text(file.Directory, file.Kilobytes, file.Minutes, &line.Log);
  return line;
}

void Decider::answer_ordinary_file(const NameIndexLine& index_line, const DirectoryIndex& dirs,
                                   RequestedName& requested) {
  FileEstimate& file = file_;
  estimate(index_line, dirs, &file);
  if (!file.InDirectoryIndex) {
    LineDraft& line = found_line(Verdict::kNotAvailable);
    line.Requested = requested.Tally;
    line.Why = Unavailable::kNoDirectory;
    line.Log += format("? Directory %lld is not in the Dir-Index.\n", file.Number);
    line.Reply += "Not available.\r\n";
    add(line);
    return;
  }
  // Made only for the texts of a refusal.
  const auto path = [&] { return file.Directory + std::string(index_line.Name); };
  // The file as it is now, not as the index found it: this comes before
  // the limits, so that a file that cannot be sent is never counted as
  // denied.
  const FileCheck check = looks_.look_at_file(directory_number(index_line), file.Directory,
                                              index_line.Name,
                                              requested.Update != UpdateTest::kNone);
  std::string why;
  Unavailable reason = unavailable_for(check.Verdict);
  if (check.Verdict != Sendable::kYes) {
    why = refusal_reason(check, path());
  } else if (!check.LeadsTo.empty()) {
    why = linked_area_refusal(requested, check, path());
    if (!why.empty()) reason = Unavailable::kLinkedPassword;
  }
  if (why.empty() && rules_.NoBlankPaths) {
    why = blank_refusal(path());
    if (!why.empty()) reason = Unavailable::kBlankInPath;
  }
  if (!why.empty()) {
    LineDraft& line = file_line(file, requested);
    make_not_available(line, reason, why);
    end_line(line);
    return;
  }
  // |file.Number| was found in the directory index, so it fits.
  const auto number = static_cast<std::uint32_t>(file.Number);
  answer_.keep_directory(number, file.Directory);
  const std::string_view name = answer_.keep(index_line.Name);
  if (!first_time(number, name)) return;
  if (requested.Update != UpdateTest::kNone) {
    LineDraft& line = file_line(file, requested);
    if (held_back(requested, check.ModificationTime, line)) {
      if (line.What != Verdict::kSummed) end_line(line);
      return;
    }
  }
  std::string rule;  // a quota that denies it
  if (const Limit limit = denied_by(file, &rule); limit != Limit::kNone) {
    LineDraft& line = file_line(file, requested);
    if (deny(requested, limit, rule, line)) end_line(line);
    return;
  }
  totals_.Files += 1;
  totals_.Kilobytes += file.Kilobytes;
  totals_.Minutes += file.Minutes;
  totals_.QuotaFiles += 1;
  totals_.QuotaKilobytes += static_cast<std::int64_t>(file.Kilobytes);
  answer_.add_listed_file(requested.Tally, number, name, file.Bytes, file.Minutes);
}

void Decider::fail(const Failure& failure) {
  answer_.Failed = true;
  answer_.Fatal = failure;
}

bool answer_stands(const Answer& answer, const std::vector<QuotaAccount>& locked) {
  if (answer.QuotaReached) return false;
  for (const QuotaAccount& account : locked) {
    const QuotaRule& rule = *account.Rule;
    if (rule.Files != 0 && account.UsedFiles + answer.QuotaFiles > rule.Files) return false;
    if (rule.Kb != 0 && account.UsedKb + answer.QuotaKilobytes > rule.Kb) return false;
  }
  return true;
}

bool quota_denied_a_file(const Answer& answer) {
  const auto by_quota = [](Limit limit) {
    return limit == Limit::kQuotaFiles || limit == Limit::kQuotaKilobytes;
  };
  for (const AnswerLine& line : answer.ResultLines)
    if (by_quota(line.DeniedBy)) return true;
  for (const NameTally& name : answer.Names)
    if (name.SummedDenials[static_cast<int>(Limit::kQuotaFiles)] != 0 ||
        name.SummedDenials[static_cast<int>(Limit::kQuotaKilobytes)] != 0)
      return true;
  return false;
}

void Decider::finish() {
  answer_.QuotaFiles = totals_.QuotaFiles;
  answer_.QuotaKilobytes = totals_.QuotaKilobytes;
  answer_.QuotaReached = quota_denied_a_file(answer_);
  if (answer_.Failed) return;
  if (refused()) {
    const char* refused_text = rules_.Caller->Who.Wildcards ? kBareWildcardsText : kRefusedText;
    for (const RequestedName& requested : names_) {
      LineDraft line;
      line.What = Verdict::kRefused;
      line.Name = requested.Name.text();
      line.Requested = requested.Tally;
      line.Log = "+ " + printable(line.Name) + " " + refused_text + "\n";
      line.Reply = result_text(line.Name, std::string(refused_text) + "\r\n");
      add(line);
    }
    return;
  }
  for (const RequestedName& requested : names_) {
    const std::string& name = requested.Name.text();
    answer_.Names[requested.Tally].SummedHeldBack = requested.SummedHeldBack;
    const auto sum = [&](unsigned long long count, const char* what) {
      if (count == 0) return;
      LineDraft line;
      line.What = Verdict::kSummed;
      line.Name = name;
      line.Requested = requested.Tally;
      const std::string text = summed_text(count, what);
      line.Log = "+ " + printable(name) + " " + text + "\n";
      line.Reply = result_text(name, text + "\r\n");
      add(line);
    };
    sum(requested.SummedDenials, "denied because a limit was reached.");
    sum(requested.SummedHeldBack, requested.Update == UpdateTest::kNewerThan
                                      ? "not newer than yours."
                                      : "newer than asked for.");
  }
  // The log only: the caller hears nothing of protected files.
  for (const RequestedName& requested : names_) {
    if (requested.Refusals <= kLoggedRefusals) continue;
    answer_.Names[requested.Tally].SummedRefusals = requested.Refusals - kLoggedRefusals;
    LineDraft line;
    line.What = Verdict::kProtected;
    line.Name = requested.Name.text();
    line.Log = format("+ %s: %llu more protected files not given.\n",
                      printable(line.Name).c_str(), requested.Refusals - kLoggedRefusals);
    add(line);
  }
  for (const RequestedName& requested : names_) {
    if (requested.Hits != 0) continue;
    LineDraft line;
    line.What = Verdict::kNotFound;
    line.Name = requested.Name.text();
    line.Requested = requested.Tally;
    line.Log = "+ " + printable(line.Name) + " not found.\n";
    line.Reply = result_text(line.Name, "not found.\r\n");
    add(line);
  }
}
