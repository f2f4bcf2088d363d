// The deciding step of the request processor: from the request lines, the
// index lines the scan hands over and a look at each file when it is
// answered, the whole answer of one request (answer.h), before anything of
// it is written.
//
// A hit goes through the rules in this order, each in one place below:
//   1. the requested names that select it and may have it (passwords);
//   2. secured-only entries for secured sessions only;
//   3. the look at the file as it is now (it may be gone or a link);
//   4. once per request: a file already answered is not answered again;
//   5. the update request ("+time", "-time");
//   6. the limits of the request, then any further budget of the caller
//      (denied_by() is where such a check goes, after the request's own).
// A new rule is one more step here, tested in decide_test.cc's tables.
#ifndef FENWA_REQPROC_DECIDE_H_
#define FENWA_REQPROC_DECIDE_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "answer.h"
#include "answered_paths.h"
#include "caller_rules.h"
#include "index_files.h"
#include "match.h"
#include "passwords.h"
#include "request_line.h"
#include "sendable.h"
#include "session.h"

// Most lines a request may have, names and metacommands alike; further
// lines are not read.
constexpr int kMaxRequestLines = 1000;

// Estimated transfer minutes of |size| bytes at |speed| bits per second,
// capped at 65535 (also for a speed of 0).
std::uint16_t estimate_minutes(std::uint64_t size, std::uint16_t speed);

// What the rules of a request depend on besides the request itself.
struct RequestRules {
  Limits Limit;
  bool Secured = false;
  std::uint16_t Speed = 0;  // for the estimated minutes
  bool NoBlankPaths = false;  // the mailer cuts every path at its first blank
  // Rules by caller: the Caller line that decided (nullptr: none; its
  // limits are already in Limit), the quotas that apply with what each
  // address took before, and whether the store could not count them, so
  // that every file they govern is denied.
  const CallerRule* Caller = nullptr;
  std::vector<QuotaAccount> Quotas = {};
  bool QuotasUncounted = false;
};

// |rules| for a caller: the Caller line that decides, its limits in place
// of the configuration's, and the quotas that apply (not yet counted).
void apply_caller_rules(const CallerSettings& settings, const CallerFacts& caller,
                        RequestRules* rules);

class Decider {
 public:
  Decider(const RequestRules& rules, PasswordRules& passwords, FileLooks& looks)
      : rules_(rules), passwords_(passwords), looks_(looks),
        answered_files_(answer_.Directories) {}

  // Takes the request lines in order; lines past kMaxRequestLines are
  // ignored, and the answer says so when there are any.
  void read_request(const std::vector<RequestLine>& lines);

  // The index lines that the requested names may select.
  const LineFilter& line_filter() const { return filter_; }

  // Answers one index line; |dirs| is nullptr when the directory index
  // could not be read.  False when the answer ended in a failure.
  bool take_index_line(const NameIndexLine& line, const DirectoryIndex* dirs);

  // Ends the answer with |failure| where it stands.
  void fail(const Failure& failure);

  // The lines behind the scan: summed denials, not found.
  void finish();

  // The answer, taken out of the decider.
  Answer take_answer() { return std::move(answer_); }

 private:
  struct RequestedName {
    CapitalName Name;
    bool TooLong = false;  // selects nothing; answered not found
    CallerPassword Password;
    UpdateTest Update = UpdateTest::kNone;
    std::int64_t UpdateTime = 0;
    unsigned long long Hits = 0;
    unsigned ShownDenials = 0;
    unsigned long long SummedDenials = 0;
    unsigned ShownHeldBack = 0;
    unsigned long long SummedHeldBack = 0;
    unsigned long long Refusals = 0;  // protected entries it may not have
    int Tally = 0;                    // its entry in Answer::Names
  };
  struct Totals {
    std::uint64_t Files = 0;
    std::uint64_t Kilobytes = 0;
    std::uint64_t Minutes = 0;
    // Listed to send, magic targets included, as the quotas count.
    std::int64_t QuotaFiles = 0;
    std::int64_t QuotaKilobytes = 0;
  };
  // An ordinary file as the limits see it.
  struct FileEstimate {
    bool InDirectoryIndex = false;  // false: its directory number names no directory
    long long Number = 0;
    std::string Directory;
    std::uint64_t Kilobytes = 0;
    std::uint64_t Bytes = 0;
    std::uint16_t Minutes = 0;
  };

  bool may_have(const NameIndexLine& line, const DirectoryIndex* dirs, RequestedName& requested);
  bool answer_hit(const NameIndexLine& line, const DirectoryIndex* dirs, RequestedName& requested);
  void answer_magic(const NameIndexLine& line, RequestedName& requested);
  void answer_ordinary_file(const NameIndexLine& line, const DirectoryIndex& dirs,
                            RequestedName& requested);
  // The file of a hit that passed the look, once per request: false when
  // it was answered before.  |name| is a kept text of the answer, and
  // |directory| a number kept by Answer::keep_directory() or
  // AnsweredPaths::kWholePath.
  bool first_time(std::uint32_t directory, std::string_view name) {
    return answered_files_.first_time(directory, name);
  }
  // Update requests: true when the file was held back, its line made or summed.
  bool held_back(RequestedName& requested, std::int64_t modification_time, LineDraft& line);
  Limit denied_by(const FileEstimate& file, std::string* rule) const;
  Limit quota_denial(std::uint64_t kilobytes, std::string* rule) const;
  // A found line that a limit or quota denies: made or summed.
  bool deny(RequestedName& requested, Limit limit, const std::string& rule, LineDraft& line);
  bool refused() const { return rules_.Caller && rules_.Caller->Deny; }
  void estimate(const NameIndexLine& line, const DirectoryIndex& dirs, FileEstimate* file) const;
  void set_size(std::uint64_t bytes, FileEstimate* file) const;
  std::string linked_area_refusal(const RequestedName& requested, const FileCheck& check,
                                  const std::string& path);
  std::string blank_refusal(const std::string& path) const;
  LineDraft& found_line(Verdict what);
  LineDraft& file_line(const FileEstimate& file, const RequestedName& requested);
  void end_line(LineDraft& line) {
    line.Log += "\n";
    add(line);
  }
  void add(const LineDraft& line) { answer_.add_result_line(line); }

  RequestRules rules_;
  PasswordRules& passwords_;
  FileLooks& looks_;
  std::vector<RequestedName> names_;
  LineFilter filter_;
  Totals totals_;
  CapitalName line_name_;  // the name of the index line being answered
  LineDraft draft_;     // the line of the hit being answered
  FileEstimate file_;   // its file, when it is an ordinary one
  Answer answer_;
  AnsweredPaths answered_files_;  // of answer_'s directories and names
};

// Whether |answer|, decided with the counts taken before the store was
// locked, is the answer the counts |locked| read under the lock would
// give: no quota denied it a file, and what it lists fits every quota on
// top of those counts.  A run side by side that recorded meanwhile then
// changes nothing, and the answer need not be decided again.
bool answer_stands(const Answer& answer, const std::vector<QuotaAccount>& locked);

// Whether a file of |answer| was denied by a quota.
bool quota_denied_a_file(const Answer& answer);

#endif  // FENWA_REQPROC_DECIDE_H_
