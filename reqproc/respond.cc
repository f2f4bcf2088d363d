#include "respond.h"

#include <ctime>
#include <memory>
#include <vector>

#include "base_dir.h"
#include "caller_facts.h"
#include "caller_listing.h"
#include "index_snapshot.h"
#include "index_stamp.h"
#include "lookup_search.h"
#include "newest_file.h"
#include "passwords.h"
#include "platform.h"
#include "request_record.h"
#include "request_store.h"
#include "sendable.h"
#include "settings.h"
#include "text.h"

namespace {

// At most one line more than a request may have, so that the answer can
// say that there were more.
bool read_request_list(const std::string& path, std::vector<RequestLine>* lines) {
  std::FILE* f = platform::open_file(path, "rb");
  if (!f) return false;
  RequestListReader reader(f);
  RequestLine line;
  while (lines->size() <= static_cast<std::size_t>(kMaxRequestLines) && reader.next(&line))
    lines->push_back(std::move(line));
  std::fclose(f);
  return true;
}

// The name index and the directory index of one run of the index builder;
// false, with the failure told to |decider|, when they cannot be had.
bool open_index(const Session& session, bool busy_wait, IndexSnapshot* index, Decider* decider) {
  const IndexPaths paths{shared_file_path(session.BaseDir, kNameIndexFileName),
                         shared_file_path(session.BaseDir, kDirIndexFileName),
                         shared_file_path(session.BaseDir, kIndexStampFileName),
                         shared_file_path(session.BaseDir, kNameLookupFileName)};
  const auto wait = [busy_wait](unsigned ms) {
    if (busy_wait)
      platform::busy_wait_ms(ms);
    else
      platform::sleep_ms(ms);
  };
  switch (index->open(paths, wait)) {
    case IndexSnapshot::Outcome::kOpened:
      return true;
    case IndexSnapshot::Outcome::kNoNameIndex:
      decider->fail(Failure{"? ERROR opening Name-index\n\n",
                            "*** FATAL ***: Could not open Name-Index-File"});
      return false;
    case IndexSnapshot::Outcome::kBeingReplaced:
      decider->fail(Failure{"", format("*** FATAL ***: The index was being rebuilt for %u "
                                       "seconds (%s)",
                                       kIndexWaitMs / 1000, kIndexStampFileName)});
      return false;
    case IndexSnapshot::Outcome::kBadStamp:
      decider->fail(
          Failure{"", format("*** FATAL ***: %s holds no index stamp", kIndexStampFileName)});
      return false;
  }
  return false;
}

// An Area rule that names none of the areas protects nothing: like a bad
// line of the settings, it must never leave what it was meant to protect
// open.  False, with the failure told to |decider|, when there is one.
bool areas_named_by_passwords(const Session& session, const IndexSnapshot& index,
                              const PasswordRules& passwords, Decider* decider) {
  const PasswordRule* unlisted =
      index.directories() ? passwords.unlisted_area(*index.directories()) : nullptr;
  if (!unlisted) return true;
  decider->fail(Failure{"", format("*** FATAL ***: %s line %d: %s",
                                   printable(shared_file_path(session.BaseDir, kSettingsFileName))
                                       .c_str(),
                                   unlisted->Line, protects_nothing_text(*unlisted).c_str())});
  return false;
}

// How long a run waits for the store while another run holds it.
constexpr int kStoreWaitMs = 10000;
// Old requests removed by one run, at most: each run adds one, so a few
// more keep the store trimmed, and a store left alone for long is trimmed
// over many runs.  More would cost every run on a large store noticeably.
constexpr int kRemovedPerRun = 20;

// The request store of one run.  A store that fails is logged once and then
// left alone: the run answers without it.
class StoreRun {
 public:
  StoreRun(Output& out, const std::string& base_dir)
      : out_(out), path_(shared_file_path(base_dir, kRequestStoreFileName)) {}

  // A trial only reads: a missing store stays missing (whoever tries may
  // be a user the mailer's runs cannot write as, even root), and a link
  // in its place is refused, never followed to where it leads.
  bool open(bool trial) {
    std::string error;
    if (trial) {
      const RequestStore::Opened opened = store_.open_to_read(path_, kStoreWaitMs, &error);
      if (opened != RequestStore::Opened::kFailed) return true;
    } else if (store_.open(path_, kStoreWaitMs, &error)) {
      return true;
    }
    failed(error);
    return false;
  }

  // Counts what each address of |quotas| took in its span.  With |lock|,
  // inside a write transaction that lasts until record(): what runs of one
  // caller side by side record is counted, decided and recorded one run
  // after another.  Without, a first count to decide with while other runs
  // go on.
  bool count(std::vector<QuotaAccount>* quotas, std::int64_t now, bool lock) {
    if (!store_.is_open()) return true;  // no store yet: nothing taken
    std::string error;
    if (lock && !store_.begin(&error)) return failed(error);
    for (QuotaAccount& account : *quotas) {
      Usage used;
      if (!store_.usage(address_text(account.Address),
                        now - days_in_seconds(account.Rule->Days), &used, &error))
        return failed(error);
      account.UsedFiles = used.Files;
      account.UsedKb = used.Kb;
    }
    return true;
  }

  bool record(const RequestRecord& record) {
    std::string error;
    if (!store_.record(record, &error)) return failed(error);
    if (store_.in_transaction() && !store_.commit(&error)) return failed(error);
    return true;
  }

  // Removes a few requests older than |keep_days| before |now|.  Run once
  // the reply is in place: it can change no answer, and a failure is only
  // logged.
  void remove_old(std::int64_t now, int keep_days) {
    if (!store_.is_open() || !ok_) return;
    std::string error;
    int removed = 0;
    if (!store_.remove_older(now - days_in_seconds(keep_days), kRemovedPerRun, &removed, &error))
      out_.log_afterwards("? Request store " + printable(path_) +
                          ": old requests stay: " + printable(error) + "\n");
  }

  bool ok() const { return ok_; }

 private:
  bool failed(const std::string& error) {
    store_.rollback();
    if (ok_) out_.log("? Request store " + printable(path_) + ": " + printable(error) + "\n");
    ok_ = false;
    return false;
  }

  Output& out_;
  std::string path_;
  RequestStore store_;
  bool ok_ = true;
};

// Why the name lookup could not be used, logged once a run.
class LookupProblem {
 public:
  explicit LookupProblem(Output& out) : out_(out) {}
  bool tell(const char* what) {
    if (!told_)
      out_.log(format("? %s %s: the name index is read whole\n", kNameLookupFileName, what));
    told_ = true;
    return false;
  }

 private:
  Output& out_;
  bool told_ = false;
};

// Answers from the name lookup when it can; false when the name index must
// be read whole instead.  A lookup that does not belong to the index or
// does not agree with it is logged: requests are slower until kltidx2
// writes it again.
bool answer_by_lookup(LookupProblem& problems, IndexSnapshot& index, Decider& decider) {
  std::vector<NameRange> ranges;
  if (!decider.line_filter().lookup_ranges(&ranges)) return false;
  const auto problem = [&problems](const char* what) { return problems.tell(what); };
  switch (index.lookup_state()) {
    case NameLookupReader::Opened::kOpened:
      break;
    case NameLookupReader::Opened::kMissing:
      return false;
    case NameLookupReader::Opened::kOtherIndex:
      return problem("belongs to another build of the index");
    case NameLookupReader::Opened::kDamaged:
      return problem("is damaged");
  }
  const auto take = [&](const NameIndexLine& line) {
    return decider.take_index_line(line, index.directories());
  };
  switch (answer_from_lookup(index.lookup(), index.names(), ranges, decider.line_filter(), take)) {
    case LookupAnswer::kAnswered:
      return true;
    case LookupAnswer::kTooMany:
      return false;
    case LookupAnswer::kDamaged:
      return problem("does not agree with the name index");
  }
  return false;
}

void scan_index(LookupProblem& problems, IndexSnapshot& index, Decider& decider) {
  const LineFilter& filter = decider.line_filter();
  if (filter.accepts_no_line()) return;
  if (answer_by_lookup(problems, index, decider)) return;
  NameIndexReader& reader = index.names();
  filter.install(&reader);
  NameIndexLine line;
  while (reader.next(&line))
    if (!decider.take_index_line(line, index.directories())) return;
}

}  // namespace

RunSettings read_run_settings(const Session& session) {
  RunSettings settings;
  settings.Result = read_settings(shared_file_path(session.BaseDir, kSettingsFileName),
                                  &settings.Values, &settings.Problem);
  return settings;
}

int respond(Output& out, const Session& session, const RunSettings& run_settings,
            const RequestRules& base_rules, const std::string& reply_end, bool busy_wait) {
  // A settings file that cannot be read whole ends the run: a typo must
  // never leave a protected file open.
  if (run_settings.Result == SettingsReadResult::kBad)
    return out.fatal("*** FATAL ***: " + run_settings.Problem);
  const Settings& settings = run_settings.Values;
  std::vector<RequestLine> lines;
  if (!read_request_list(session.RequestListPath, &lines))
    return out.fatal("*** FATAL ***: Could not get requestfiles!");

  std::vector<std::string> notes;
  CallerFacts caller =
      read_caller_facts(session.RemoteAddress, session.Secured, process_environment, &notes);
  for (const std::string& note : notes) out.log("? " + note + "\n");
  const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
  add_request_facts(lines, now, &caller);
  if (!settings.Nodelist.empty())
    out.log(add_nodelist_facts(shared_file_path(session.BaseDir, kNodesFileName), look_up_host,
                               &caller));
  RequestRules rules = base_rules;
  apply_caller_rules(settings.Callers, caller, &rules);
  if (rules.Caller)
    out.log(format(": Caller rule of %s line %d: %s\n", kSettingsFileName, rules.Caller->Line,
                   printable(rules.Caller->Text).c_str()));

  StoreRun store(out, session.BaseDir);
  // The quotas are counted once before the answer is decided, without
  // holding the store, so that runs side by side scan the index at once,
  // and once more under the lock in which the request is recorded.
  if (!store.open(session.Trial) ||
      (!rules.Quotas.empty() && !store.count(&rules.Quotas, now, false)))
    rules.QuotasUncounted = true;

  LookupProblem lookup_problems(out);
  // The index is scanned and every file looked at once; what the store's
  // counts change later is the budget alone, made again from this
  // selection.
  Selection selection;
  Answer answer;
  {
    PasswordRules passwords(settings.Passwords);
    FileLooks looks;
    Decider decider(rules, passwords, looks);
    decider.read_request(lines);
    IndexSnapshot index;
    if (!(rules.Caller && rules.Caller->Deny) &&
        open_index(session, busy_wait, &index, &decider) &&
        areas_named_by_passwords(session, index, passwords, &decider)) {
      AreaRules areas;
      areas.Directories = index.directories();
      areas.HasStamp = index.has_stamp();
      areas.LastOpenDirectory = index.last_open_directory();
      areas.LinksOutOfAreas = settings.LinksOutOfAreas;
      areas.SecuredSession = session.Secured;
      looks.start(areas);
      scan_index(lookup_problems, index, decider);
    }
    decider.finish();
    answer = decider.take_answer();
    selection = decider.take_selection();
  }
  // A trial shows what the caller would get now and leaves the store as it
  // found it: nothing recorded, nothing removed, and no hold on the store
  // that the callers' runs would wait for.
  if (session.Trial) return write_answer(out, answer, reply_end);
  if (!answer.Failed && store.ok() && !rules.Quotas.empty()) {
    std::vector<QuotaAccount> locked = rules.Quotas;
    if (!store.count(&locked, now, true)) {
      rules.QuotasUncounted = true;
      answer = answer_of(selection, rules);
    } else if (!answer_stands(answer, locked)) {
      rules.Quotas = locked;
      answer = answer_of(selection, rules);
    }
  }
  if (!answer.Failed && store.ok() &&
      !store.record(request_record(answer, session.RemoteName, caller, session.Secured,
                                   rules.Caller, now)) &&
      !rules.Quotas.empty()) {
    // What was not recorded cannot be counted by the next run: the files
    // the quotas govern are denied after all.
    rules.QuotasUncounted = true;
    answer = answer_of(selection, rules);
  }
  const int exit_code = write_answer(out, answer, reply_end);
  store.remove_old(now, days_kept(settings.Callers));
  return exit_code;
}
