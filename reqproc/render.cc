#include "render.h"

#include <algorithm>

#include "request_store.h"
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

// Most lines one metacommand answers.
constexpr std::size_t kMaxMetacommandLines = 20;

// What a Deny rule answers to every requested name, in the log.
const char kRefusedText[] = "Denied to your system.";
// What a Deny rule for requests of bare wildcards answers, in the log.
const char kBareWildcardsText[] =
    "Denied: ask for files by name; a request of bare wildcards is refused.";

// The UTC time |seconds| since 1970 as "2026-12-17 16:05 UTC": the caller
// and the node may be in any zone.
std::string utc_minute(std::int64_t seconds) {
  const std::int64_t days = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
  const std::int64_t in_day = seconds - days * 86400;
  // Days to a civil date (proleptic Gregorian), by eras of 400 years.
  const std::int64_t z = days + 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
  const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
  const std::int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  return format("%04lld-%02lld-%02lld %02lld:%02lld UTC", static_cast<long long>(year),
                static_cast<long long>(month), static_cast<long long>(day),
                static_cast<long long>(in_day / 3600), static_cast<long long>(in_day % 3600 / 60));
}

// "3 of 10 files" for a count with a limit, "3 files" for one without.
std::string used_text(std::int64_t used, std::int64_t limit, const char* unit) {
  if (limit == 0) return format("%lld %s", static_cast<long long>(used), unit);
  return format("%lld of %lld %s", static_cast<long long>(used), static_cast<long long>(limit),
                unit);
}

std::string result_text(const std::string& name, std::string_view verdict) {
  std::string text;
  append_result_text(name, verdict, &text);
  return text;
}

std::string summed_text(unsigned long long count, const char* what) {
  return format("and %llu more %s %s", count, count == 1 ? "file" : "files", what);
}

ReplyText denial_text(Limit limit) {
  switch (limit) {
    case Limit::kFiles:
      return ReplyText::kDeniedFiles;
    case Limit::kKilobytes:
      return ReplyText::kDeniedKb;
    case Limit::kTime:
      return ReplyText::kDeniedTime;
    case Limit::kNone:
    case Limit::kQuotaFiles:
    case Limit::kQuotaKilobytes:
      break;
  }
  return ReplyText::kDeniedQuota;
}

const char* protected_reason(Access access) {
  switch (access) {
    case Access::kMissing:
      return "requested without a password";
    case Access::kWrong:
      return "requested with a wrong password";
    case Access::kBarred:
      return "requested after too many wrong passwords";
    case Access::kUnprotected:
    case Access::kGranted:
      break;
  }
  return "";
}

// What a requested name got beyond its lines, while the hits are rendered.
struct NameCounts {
  unsigned ShownDenials = 0;
  unsigned long long SummedDenials = 0;
  unsigned ShownHeldBack = 0;
  unsigned long long SummedHeldBack = 0;
  unsigned long long Refusals = 0;
};

class Renderer {
 public:
  Renderer(const Selection& selection, const Budget& budget, const RenderRules& rules)
      : selection_(selection), budget_(budget), rules_(rules), counts_(selection.Names.size()) {
    for (int i = 0; i < kReplyTextCount; ++i)
      words_[i] = expand_reply_text(rules.Words->Texts[i], rules.Values);
  }

  Answer render() {
    request_lines();
    for (const SelectedName& name : selection_.Names)
      answer_.Names.push_back(NameTally{name.Name, name.Metacommand});
    std::size_t candidate = 0;
    for (const Hit& hit : selection_.Hits) {
      if (hit.What == HitFact::kCandidate)
        candidate_line(hit, budget_.Decisions[candidate++]);
      else
        hit_line(hit);
    }
    answer_.QuotaFiles = budget_.QuotaFiles;
    answer_.QuotaKilobytes = budget_.QuotaKilobytes;
    answer_.QuotaReached = budget_.QuotaReached;
    answer_.FoundWords = words(ReplyText::kFound);
    answer_.SentWords = words(ReplyText::kSent);
    answer_.Failed = selection_.Failed;
    answer_.Fatal = selection_.Fatal;
    if (!selection_.Failed) summaries();
    return std::move(answer_);
  }

 private:
  void request_lines();
  void metacommand_line(const ReadLine& read, LineDraft& line);
  std::vector<std::string> quota_texts() const;
  static std::vector<std::string> search_texts(const Search& search);
  void hit_line(const Hit& hit);
  void candidate_line(const Hit& hit, const BudgetDecision& decision);
  void summaries();
  // A verdict of the reply, its placeholders filled.
  const std::string& words(ReplyText which) const { return words_[static_cast<int>(which)]; }
  // The reply's line for |count| files past the first few of a name.
  std::string summed_words(unsigned long long count, ReplyText one, ReplyText many) const {
    ReplyValues values = rules_.Values;
    values[ReplyValue::kCount] = format("%llu", count);
    return expand_reply_text(rules_.Words->text(count == 1 ? one : many), values);
  }

  // The start of the line of a hit: found, and then where it lies.
  LineDraft& found_line(const Hit& hit, Verdict what);
  void place(const Hit& hit, LineDraft& line) const;
  std::string path_of(const Hit& hit) const;
  std::string refusal_reason(const Hit& hit) const;
  std::string quota_rule(const BudgetDecision& decision) const;
  void end_line(LineDraft& line) {
    line.Log += "\n";
    answer_.add_result_line(line);
  }

  const Selection& selection_;
  const Budget& budget_;
  const RenderRules& rules_;
  std::vector<NameCounts> counts_;  // by requested name
  LineDraft draft_;  // the line of the hit being rendered: its room is used again
  // Lines a metacommand may still answer beyond its first.
  std::size_t spare_lines_ = kMaxRequestLines;
  std::string words_[kReplyTextCount];
  Answer answer_;
};

void Renderer::request_lines() {
  for (const ReadLine& read : selection_.Lines)
    if (!read.PastTheCap) --spare_lines_;
  for (const ReadLine& read : selection_.Lines) {
    LineDraft line;
    if (read.PastTheCap) {
      line.Log = format("? More than %d names requested, the rest is ignored.\n", kMaxRequestLines);
      answer_.add_request_line(line);
      continue;
    }
    const std::string shown = printable(read.Name);
    line.Name = read.Name;
    line.Log = "- Requested: " + shown + "\n";
    line.Console = "- " + shown + "\n";
    if (read.Metacommand) metacommand_line(read, line);
    if (read.TooLong)
      line.Log += format(
          "? The name is longer than %zu characters, the longest the index can hold.\n",
          kMaxRequestedName);
    if (read.PasswordsClosed)
      line.Log += format(
          "? %d wrong passwords: the rest of this request opens no protected file.\n",
          kMaxWrongPasswords);
    answer_.add_request_line(line);
  }
}

// A known metacommand answers in lines of its own behind its name, each
// logged as well; with metacommands off, or for any other, the answer is
// the one every metacommand always had.
//
// Each request line has one line of the answer; the lines a metacommand
// answers beyond its first come out of what the request left unused of
// kMaxRequestLines, so that no request answers more lines than that.  A
// metacommand that does not fit is answered in one line that says so.
void Renderer::metacommand_line(const ReadLine& read, LineDraft& line) {
  line.What = Verdict::kMetacommand;
  std::vector<std::string> texts;
  if (rules_.Metacommands && read.Name == "%QUOTA") texts = quota_texts();
  if (read.Search >= 0) texts = search_texts(selection_.Searches[read.Search]);
  if (texts.size() > kMaxMetacommandLines || texts.size() > 1 + spare_lines_) {
    texts.assign(1, format("Not answered: the answer would pass %d lines.", kMaxRequestLines));
  } else if (!texts.empty()) {
    spare_lines_ -= texts.size() - 1;
  }
  if (texts.empty()) {
    line.Log += "? Unknown Metacommand.\n";
    line.Reply = result_text(read.Name, words(ReplyText::kUnknownMetacommand) + "\r\n");
    return;
  }
  for (const std::string& text : texts) {
    line.Log += "+ " + read.Name + " " + text + "\n";
    append_result_text(read.Name, text + "\r\n", &line.Reply);
  }
}

// One line for every quota that takes the caller, through each address it
// takes the caller by: what was used, this request's files included, what
// is left, and when the oldest request counted leaves the span.  Few lines:
// the Quota lines of the settings, at most two addresses each.
std::vector<std::string> Renderer::quota_texts() const {
  std::vector<std::string> texts;
  if (!rules_.Quotas || rules_.Quotas->empty()) {
    texts.push_back("No quota applies to you.");
    return texts;
  }
  for (const QuotaAccount& account : *rules_.Quotas) {
    const FidoAddress& a = account.Address;
    const QuotaRule& rule = *account.Rule;
    std::string text = format("Quota of %d %s for %u:%u/%u.%u: ", rule.Days,
                              rule.Days == 1 ? "day" : "days", a.zone, a.net, a.node, a.point);
    if (rules_.QuotasUncounted) {
      texts.push_back(text + "not counted, nothing it governs is sent.");
      continue;
    }
    const std::int64_t files = account.UsedFiles + budget_.QuotaFiles;
    const std::int64_t kb = account.UsedKb + budget_.QuotaKilobytes;
    text += "used " + used_text(files, rule.Files, "files") + ", " + used_text(kb, rule.Kb, "kB");
    std::string left;
    if (rule.Files != 0) {
      const std::int64_t room = std::max<std::int64_t>(0, rule.Files - files);
      left += format("%lld %s", static_cast<long long>(room), room == 1 ? "file" : "files");
    }
    if (rule.Kb != 0)
      left += (left.empty() ? "" : ", ") +
              format("%lld kB", static_cast<long long>(std::max<std::int64_t>(0, rule.Kb - kb)));
    if (!left.empty()) text += "; left " + left;
    std::int64_t oldest = account.Oldest;
    if (oldest == 0 && (budget_.QuotaFiles > 0 || budget_.QuotaKilobytes > 0)) oldest = rules_.Now;
    if (oldest != 0) text += "; frees from " + utc_minute(oldest + days_in_seconds(rule.Days));
    texts.push_back(text + ".");
  }
  return texts;
}

// The names a search found that any caller may ask for, in index order,
// each in a line of its own.
std::vector<std::string> Renderer::search_texts(const Search& search) {
  std::vector<std::string> texts;
  if (search.Words.empty()) {
    texts.push_back("Give the words to find: %FIND word ...");
    return texts;
  }
  for (std::string_view name : search.Names) texts.push_back(printable(to_capitals(name)));
  if (search.More != 0)
    texts.push_back(format("and %llu more %s.", search.More, search.More == 1 ? "name" : "names"));
  if (texts.empty()) texts.push_back("No name holds every word.");
  return texts;
}

LineDraft& Renderer::found_line(const Hit& hit, Verdict what) {
  LineDraft& line = draft_;
  line.clear();
  line.What = what;
  line.Requested = hit.Requested;
  line.Name = to_capitals(hit.Name);
  begin_found_texts(line.Name, words(ReplyText::kFound), &line);
  return line;
}

// A magic names its target, and the newest file it chose; an ordinary
// file where it lies and its estimate.
void Renderer::place(const Hit& hit, LineDraft& line) const {
  if (hit.Magic) {
    const HitDetail& detail = selection_.detail(hit);
    line.Log += "It is Magic " + printable(to_capitals(detail.Target));
    if (hit.Newest && hit.Why != Unavailable::kNoNewestFile)
      line.Log += ", the newest is " + printable(detail.Path);
    return;
  }
  append_place_text(selection_.Directories[hit.Directory], hit.Bytes / 1024,
                    estimate_minutes(hit.Bytes, rules_.Speed), &line.Log);
}

std::string Renderer::path_of(const Hit& hit) const {
  if (hit.Magic) return std::string(selection_.detail(hit).Path);
  return std::string(selection_.Directories[hit.Directory]).append(hit.Name);
}

// Why the look refuses a file, for the log.
std::string Renderer::refusal_reason(const Hit& hit) const {
  const std::string shown = printable(path_of(hit));
  const std::string_view leads_to_path = selection_.detail(hit).LeadsTo;
  const std::string leads_to = printable(leads_to_path);
  switch (hit.Why) {
    case Unavailable::kNone:
    case Unavailable::kNoDirectory:
      break;
    case Unavailable::kNoNewestFile:
      return "no file matches";
    case Unavailable::kGone:
      return shown + " is gone";
    case Unavailable::kNotRegular:
      return shown + " is not a regular file";
    case Unavailable::kSecuredArea:
      return leads_to_path.empty() ? shown + " lies in a secured-only area"
                                 : shown + " leads to " + leads_to + " in a secured-only area";
    case Unavailable::kOutsideAreas:
      return shown + " leads to " + leads_to + " outside the areas";
    case Unavailable::kUnknownArea:
      return shown + " leads to " + leads_to +
             " out of its area, and without an index stamp its area is not known";
    case Unavailable::kLinkedPassword:
      return shown + " leads to " + leads_to +
             (hit.ByArea ? " in a protected area" : " under a protected name") +
             ", without its password";
    case Unavailable::kBlankInPath:
      return shown + " holds a blank, at which the mailer would cut it";
  }
  return std::string();
}

void Renderer::hit_line(const Hit& hit) {
  const std::string name = to_capitals(hit.Name);
  switch (hit.What) {
    case HitFact::kCandidate:
      break;
    case HitFact::kProtected: {
      if (++counts_[hit.Requested].Refusals > kLoggedRefusals) return;
      LineDraft refused;
      refused.What = Verdict::kProtected;
      refused.Name = name;
      refused.Requested = hit.Requested;
      refused.Log = "+ " + printable(name) + " is protected and was " +
                    protected_reason(hit.Refusal) + ": not found.\n";
      answer_.add_result_line(refused);
      return;
    }
    case HitFact::kSecuredOnly: {
      LineDraft refused;
      refused.What = Verdict::kSecuredOnly;
      refused.Name = name;
      refused.Requested = hit.Requested;
      refused.Log = "+ " + printable(name) + " found, but SECURED only. \n";
      refused.Reply = result_text(name, words(ReplyText::kSecuredOnly) + "\r\n");
      answer_.add_result_line(refused);
      return;
    }
    case HitFact::kNoDirectoryIndex:
      answer_.add_result_line(found_line(hit, Verdict::kNotAvailable));
      return;
    case HitFact::kNotAvailable: {
      LineDraft& line = found_line(hit, Verdict::kNotAvailable);
      line.Why = hit.Why;
      line.Reply += words(ReplyText::kNotAvailable) + "\r\n";
      if (hit.Why == Unavailable::kNoDirectory) {
        line.Log += format("? Directory %lld is not in the Dir-Index.",
                           selection_.detail(hit).Number);
      } else {
        place(hit, line);
        line.Log += " Not available: " + refusal_reason(hit) + ".";
      }
      end_line(line);
      return;
    }
    case HitFact::kHeldBack: {
      NameCounts& counts = counts_[hit.Requested];
      if (counts.ShownHeldBack == kShownPerName) {
        ++counts.SummedHeldBack;
        return;
      }
      ++counts.ShownHeldBack;
      LineDraft& line = found_line(hit, Verdict::kHeldBack);
      place(hit, line);
      const long long modified = static_cast<long long>(hit.Time);
      const SelectedName& requested = selection_.Names[hit.Requested];
      const long long asked = static_cast<long long>(requested.UpdateTime);
      if (requested.Update == UpdateTest::kNewerThan) {
        line.Log += format(" Held back: modified at %lld, not after %lld.", modified, asked);
        line.Reply += words(ReplyText::kNotNewer) + "\r\n";
      } else {
        line.Log += format(" Held back: modified at %lld, after %lld.", modified, asked);
        line.Reply += words(ReplyText::kNewerThanAsked) + "\r\n";
      }
      end_line(line);
      return;
    }
  }
}

std::string Renderer::quota_rule(const BudgetDecision& decision) const {
  if (!limit_kind(decision.DeniedBy).Quota) return std::string();
  if (decision.Quota < 0) return "not counted: the request store failed.";
  const QuotaAccount& passed = (*rules_.Quotas)[decision.Quota];
  const FidoAddress& a = passed.Address;
  return format("exceeded the Quota of %s line %d for %u:%u/%u.%u: %s", kSettingsFileName,
                passed.Rule->Line, a.zone, a.net, a.node, a.point,
                printable(passed.Rule->Text).c_str());
}

void Renderer::candidate_line(const Hit& hit, const BudgetDecision& decision) {
  if (decision.DeniedBy == Limit::kNone) {
    if (!hit.Magic) {
      answer_.keep_directory(hit.Directory, selection_.Directories[hit.Directory]);
      answer_.add_listed_file(hit.Requested, hit.Directory, answer_.keep(hit.Name), hit.Bytes,
                              estimate_minutes(hit.Bytes, rules_.Speed));
      return;
    }
    LineDraft& line = found_line(hit, Verdict::kSent);
    place(hit, line);
    line.Send = selection_.detail(hit).Path;
    line.Bytes = hit.Bytes;
    line.Reply += words(ReplyText::kSent) + "\r\n";
    end_line(line);
    return;
  }
  NameCounts& counts = counts_[hit.Requested];
  if (counts.ShownDenials == kShownPerName) {
    ++counts.SummedDenials;
    ++answer_.Names[hit.Requested].SummedDenials[static_cast<int>(decision.DeniedBy)];
    return;
  }
  ++counts.ShownDenials;
  LineDraft& line = found_line(hit, Verdict::kDenied);
  place(hit, line);
  if (hit.Magic) line.Log += ".";
  const LimitKind& kind = limit_kind(decision.DeniedBy);
  line.DeniedBy = decision.DeniedBy;
  line.DeniedByRule = quota_rule(decision);
  // The limits' own texts follow the estimate as they always did; a rule
  // that denies is set off by a blank.
  line.Log += line.DeniedByRule.empty() ? std::string(kind.LogText) : " " + line.DeniedByRule;
  line.Reply += words(denial_text(decision.DeniedBy)) + "\r\n";
  end_line(line);
}

void Renderer::summaries() {
  if (selection_.Refused) {
    const char* refused_text =
        rules_.Caller && rules_.Caller->Who.Wildcards ? kBareWildcardsText : kRefusedText;
    const ReplyText refused_words = rules_.Caller && rules_.Caller->Who.Wildcards
                                        ? ReplyText::kRefusedWildcards
                                        : ReplyText::kRefused;
    for (std::size_t i = 0; i < selection_.Names.size(); ++i) {
      const SelectedName& requested = selection_.Names[i];
      if (requested.Metacommand) continue;
      LineDraft line;
      line.What = Verdict::kRefused;
      line.Name = to_capitals(requested.Name);
      line.Requested = static_cast<int>(i);
      line.Log = "+ " + printable(line.Name) + " " + refused_text + "\n";
      line.Reply = result_text(line.Name, words(refused_words) + "\r\n");
      answer_.add_result_line(line);
    }
    return;
  }
  for (std::size_t i = 0; i < selection_.Names.size(); ++i) {
    const SelectedName& requested = selection_.Names[i];
    if (requested.Metacommand) continue;
    const std::string name = to_capitals(requested.Name);
    answer_.Names[i].SummedHeldBack = counts_[i].SummedHeldBack;
    const auto sum = [&](unsigned long long count, const char* what, ReplyText one,
                         ReplyText many) {
      if (count == 0) return;
      LineDraft line;
      line.What = Verdict::kSummed;
      line.Name = name;
      line.Requested = static_cast<int>(i);
      const std::string text = summed_text(count, what);
      line.Log = "+ " + printable(name) + " " + text + "\n";
      line.Reply = result_text(name, summed_words(count, one, many) + "\r\n");
      answer_.add_result_line(line);
    };
    sum(counts_[i].SummedDenials, "denied because a limit was reached.",
        ReplyText::kMoreDeniedOne, ReplyText::kMoreDenied);
    if (requested.Update == UpdateTest::kNewerThan)
      sum(counts_[i].SummedHeldBack, "not newer than yours.", ReplyText::kMoreNotNewerOne,
          ReplyText::kMoreNotNewer);
    else
      sum(counts_[i].SummedHeldBack, "newer than asked for.", ReplyText::kMoreNewerOne,
          ReplyText::kMoreNewer);
  }
  // The log only: the caller hears nothing of protected files.
  for (std::size_t i = 0; i < selection_.Names.size(); ++i) {
    const SelectedName& requested = selection_.Names[i];
    if (requested.Metacommand || counts_[i].Refusals <= kLoggedRefusals) continue;
    const unsigned long long more = counts_[i].Refusals - kLoggedRefusals;
    answer_.Names[i].SummedRefusals = more;
    LineDraft line;
    line.What = Verdict::kProtected;
    line.Name = to_capitals(requested.Name);
    line.Log = format("+ %s: %llu more protected files not given.\n",
                      printable(line.Name).c_str(), more);
    answer_.add_result_line(line);
  }
  for (std::size_t i = 0; i < selection_.Names.size(); ++i) {
    const SelectedName& requested = selection_.Names[i];
    if (requested.Metacommand || requested.Hits != 0) continue;
    LineDraft line;
    line.What = Verdict::kNotFound;
    line.Name = to_capitals(requested.Name);
    line.Requested = static_cast<int>(i);
    line.Log = "+ " + printable(line.Name) + " not found.\n";
    line.Reply = result_text(line.Name, words(ReplyText::kNotFound) + "\r\n");
    answer_.add_result_line(line);
  }
}

}  // namespace

std::vector<BudgetItem> budget_items(const Selection& selection) {
  std::vector<BudgetItem> items;
  for (const Hit& hit : selection.Hits)
    if (hit.What == HitFact::kCandidate) items.push_back(BudgetItem{hit.Magic, hit.Bytes});
  return items;
}

Answer render_answer(const Selection& selection, const Budget& budget, const RenderRules& rules) {
  return Renderer(selection, budget, rules).render();
}
