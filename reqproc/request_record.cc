/*
 * Turns a decided answer into the record the request store keeps: caller addresses and listing,
 * sent files, denials with counts and kinds, and one result word per requested name. Per-line
 * verdicts come first, then each name's summed tallies; both only raise a per-name outcome, and
 * the names are listed last with their sent-file counts.
 */
#include "request_record.h"

namespace {

// How far a name got, from nothing to found: a name's result is the best
// of what its files got.
enum Outcome { kNothing, kUnavailable, kSecured, kDenied, kRefused, kFound };
const char* const kOutcomeWords[] = {"not found", "not available", "secured only",
                                     "denied", "refused", "found"};

}  // namespace

RequestRecord request_record(const Answer& answer, const std::string& sysop,
                             const CallerFacts& caller, bool secured, const CallerRule* rule,
                             std::int64_t time) {
  RequestRecord record;
  record.Time = time;
  record.Sysop = sysop;
  // caller.Addresses must not be empty, since front() on an empty vector is undefined.
  record.Address = address_text(caller.Addresses.front().Address);
  // The request is the listed caller's when any of its addresses is listed.
  record.Listed = -1;
  for (const CallerAddress& address : caller.Addresses) {
    record.Addresses.push_back(address_text(address.Address));
    // An address already at 1 is never lowered; otherwise the last address that is not -1 decides,
    // so 0, 1, 0 gives 1 and -1, 0 gives 0.
    if (address.Listed != -1 && record.Listed != 1) record.Listed = address.Listed;
  }
  record.Secured = secured;
  record.CallerIp = caller.CallerId;
  if (rule) record.Rule = rule->Text;

  // Outcomes only rise through the enum's order, so a name with one denied file and one sent file
  // ends kFound.
  std::vector<Outcome> outcomes(answer.Names.size(), kNothing);
  const auto reached = [&](int name, Outcome outcome) {
    if (outcomes[name] < outcome) outcomes[name] = outcome;
  };
  const auto deny = [&](int name, std::string_view file, unsigned long long count,
                        const char* kind, std::string_view detail) {
    // Names are stored counted from 1, which the file count at the end undoes with Line - 1.
    record.Denials.push_back({name + 1, std::string(file), static_cast<int>(count), kind,
                              std::string(detail)});
  };
  const std::string from_rule = rule ? rule->Text : std::string();
  LineTexts texts;
  for (const AnswerLine& line : answer.ResultLines) {
    const int name = line.Requested;
    // A line tied to no requested name is left out of the record.
    if (name < 0 || name >= static_cast<int>(answer.Names.size())) continue;
    if (line.What == Verdict::kSent) {
      std::string path = answer.sent_path(line);
      if (path.empty()) continue;
      record.Files.push_back({name + 1, std::move(path), line.Bytes});
      reached(name, kFound);
      continue;
    }
    answer.texts(line, &texts);
    switch (line.What) {
      case Verdict::kSent:
        break;
      case Verdict::kDenied:
        deny(name, texts.Name, 1, limit_kind(line.DeniedBy).StoreWord,
             texts.DeniedByRule.empty() ? from_rule : texts.DeniedByRule);
        reached(name, kDenied);
        break;
      case Verdict::kSecuredOnly:
        deny(name, texts.Name, 1, "secured only", "");
        reached(name, kSecured);
        break;
      case Verdict::kHeldBack:
        deny(name, texts.Name, 1, "held back", "");
        reached(name, kUnavailable);
        break;
      case Verdict::kNotAvailable:
        reached(name, kUnavailable);
        break;
      // A password denial is recorded but leaves the name's outcome as it was.
      case Verdict::kProtected:
        deny(name, texts.Name, 1, "password", "");
        break;
      case Verdict::kRefused:
        deny(name, "", 1, "deny", from_rule);
        reached(name, kRefused);
        break;
      case Verdict::kSummed:
      case Verdict::kRead:
      case Verdict::kMetacommand:
      case Verdict::kNotFound:
        break;
    }
  }
  for (std::size_t i = 0; i < answer.Names.size(); ++i) {
    const NameTally& tally = answer.Names[i];
    const int name = static_cast<int>(i);
    // Summed denials are recorded once with their count instead of one entry per file, and quota
    // kinds carry no rule text.
    for (const LimitKind& kind : kLimitKinds) {
      const unsigned long long count = tally.SummedDenials[static_cast<int>(kind.Kind)];
      if (kind.Kind == Limit::kNone || count == 0) continue;
      deny(name, "", count, kind.StoreWord, kind.Quota ? "" : from_rule);
      reached(name, kDenied);
    }
    if (tally.SummedHeldBack) {
      deny(name, "", tally.SummedHeldBack, "held back", "");
      reached(name, kUnavailable);
    }
    if (tally.SummedRefusals) deny(name, "", tally.SummedRefusals, "password", "");
  }
  for (std::size_t i = 0; i < answer.Names.size(); ++i) {
    RecordedName name;
    name.Name = answer.Names[i].Name;
    // A metacommand's result word overrides whatever outcome it reached.
    name.Result = answer.Names[i].Metacommand ? "metacommand" : kOutcomeWords[outcomes[i]];
    record.Names.push_back(name);
  }
  for (const RecordedFile& file : record.Files) ++record.Names[file.Line - 1].Files;
  return record;
}
