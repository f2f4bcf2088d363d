// The first step of answering a request: all of its input and output.  It
// reads the request lines, takes the index lines the scan hands over in
// index order, asks the passwords, looks at every file as it is now and
// chooses the newest file of a newest-file magic, and keeps what it found
// as facts (a Selection).  It holds no text of the answer and no limit:
// the budget (budget.h) decides what the limits let through, and the
// renderer (render.h) makes the texts.  Under the request store's lock
// only the budget is made again, from these same facts.
//
// A hit goes through the rules in this order, the same for every kind of
// hit (ordinary file, magic, newest-file magic, file list), each in one
// place of select.cc:
//   1. the requested names that select it and may have it (passwords);
//   2. secured-only entries for secured sessions only;
//   3. the directory index, for an ordinary file;
//   4. the look at the file as it is now (it may be gone or a link), and
//      for a link the password of where it leads;
//   5. a path the mailer would cut at a blank;
//   6. once per request: a file already answered is not answered again;
//   7. the update request ("+time", "-time");
//   8. what is left is a candidate: the budget's.
#ifndef FENWA_REQPROC_SELECT_H_
#define FENWA_REQPROC_SELECT_H_

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "answer.h"
#include "answered_paths.h"
#include "index_files.h"
#include "match.h"
#include "passwords.h"
#include "request_line.h"
#include "sendable.h"

// Most lines a request may have, names and metacommands alike; further
// lines are not read.
constexpr int kMaxRequestLines = 1000;

// A request line as it was read.
struct ReadLine {
  std::string Name;
  bool Metacommand = false;
  int Search = -1;               // a "%FIND": into Selection::Searches
  bool TooLong = false;          // selects nothing; answered not found
  bool PasswordsClosed = false;  // this line's wrong password was one too many
  bool PastTheCap = false;       // stands for every line past kMaxRequestLines
};

// A requested name (or a metacommand) as the store counts it: Requested
// of a Hit is its place in Selection::Names.
struct SelectedName {
  std::string Name;
  bool Metacommand = false;
  UpdateTest Update = UpdateTest::kNone;
  std::int64_t UpdateTime = 0;
  unsigned long long Hits = 0;  // files it selects and may have, shared ones included
};

// Most words a "%FIND" takes, and the longest word; the rest are left out.
constexpr std::size_t kMaxSearchWords = 8;
constexpr std::size_t kMaxSearchWord = 32;
// Most names a "%FIND" keeps; the rest are only counted, in one more line.
constexpr std::size_t kMaxSearchNames = 19;

// A "%FIND": names of the index that hold every word, in index order.
struct Search {
  std::vector<std::string> Words;  // in capitals
  std::vector<std::string_view> Names;  // as the index writes them
  unsigned long long More = 0;          // matching names past kMaxSearchNames
};

enum class HitFact : std::uint8_t {
  kProtected,        // a protected entry the name may not have: the log only
  kSecuredOnly,      // a secured-only entry, and the session is not secured
  kNoDirectoryIndex, // the directory index could not be read: the answer fails here
  kNotAvailable,     // the look refuses it (see Why)
  kHeldBack,         // its time does not fit the update request
  kCandidate,        // passed every rule above: the budget decides
};

// What few hits have: a magic's target and file, where a refused link
// leads, the directory number of a line the directory index lacks.
struct HitDetail {
  std::string_view Target;   // a magic's, as the index writes it
  std::string_view Path;     // a magic's file: its target or the newest file
  std::string_view LeadsTo;  // where a link leads
  long long Number = 0;      // kNoDirectory: the number the index gave
};

// One index line answered, in index order.  Small, since a request may
// have as many as the index has lines.
struct Hit {
  static constexpr std::uint32_t kNoDetail = 0xFFFFFFFF;

  HitFact What = HitFact::kCandidate;
  Unavailable Why = Unavailable::kNone;
  bool Magic = false;
  bool Newest = false;   // a newest-file magic
  bool ByArea = false;   // kLinkedPassword: the area's password, not a name's
  Access Refusal = Access::kUnprotected;  // kProtected: why
  int Requested = -1;    // into Selection::Names
  std::uint32_t Directory = 0;  // an ordinary file's, into Selection::Directories
  std::uint32_t Detail = kNoDetail;  // into Selection::Details
  std::string_view Name;        // as the index writes it
  // The size and time looked at; for a file the look refused, the size the
  // index gave.
  std::uint64_t Bytes = 0;
  std::int64_t Time = 0;
};

// Moved, never copied: its hits point into its texts.
struct Selection {
  Selection() = default;
  Selection(Selection&&) = default;
  Selection& operator=(Selection&&) = default;
  Selection(const Selection&) = delete;
  Selection& operator=(const Selection&) = delete;

  std::vector<ReadLine> Lines;
  std::vector<SelectedName> Names;
  // A deque, so that a request of many hits grows without moving them.
  std::deque<Hit> Hits;
  std::deque<HitDetail> Details;
  // By number: the directories of ordinary files, closing separator
  // included.
  std::vector<std::string_view> Directories;
  std::vector<Search> Searches;
  bool Refused = false;  // a Caller ... Deny rule: no index line is taken
  bool Failed = false;
  Failure Fatal;
  AnswerTexts Texts;

  // The detail of |hit|; empty for a hit that has none.
  const HitDetail& detail(const Hit& hit) const {
    static const HitDetail kNone;
    return hit.Detail == Hit::kNoDetail ? kNone : Details[hit.Detail];
  }
};

class Selector {
 public:
  // |refused|: a Caller ... Deny rule refuses the caller.
  Selector(bool secured, bool refused, bool no_blank_paths, PasswordRules& passwords,
           FileLooks& looks);

  // "%FIND" is answered: it searches the names of the index.
  void answer_metacommands(bool yes) { metacommands_ = yes; }
  void read_request(const std::vector<RequestLine>& lines);
  const LineFilter& line_filter() const { return filter_; }
  // False when the selection ended in a failure.
  bool take_index_line(const NameIndexLine& line, const DirectoryIndex* dirs);
  void fail(const Failure& failure);
  Selection take_selection() { return std::move(selection_); }

 private:
  struct RequestedName {
    CapitalName Name;
    bool TooLong = false;
    CallerPassword Password;
    int Tally = 0;  // its entry in Selection::Names
  };

  void search(const NameIndexLine& line, const DirectoryIndex* dirs);
  bool may_have(const NameIndexLine& line, const DirectoryIndex* dirs, RequestedName& requested);
  bool take_hit(const NameIndexLine& line, const DirectoryIndex* dirs, RequestedName& requested);
  void take_magic(const NameIndexLine& line, Hit& hit);
  void take_ordinary_file(const NameIndexLine& line, const DirectoryIndex& dirs,
                          const RequestedName& requested, Hit& hit);
  bool held_back(const Hit& hit) const;
  bool first_time(std::uint32_t directory, std::string_view name) {
    return answered_files_.first_time(directory, name);
  }
  std::string_view keep(std::string_view text) { return selection_.Texts.keep(text); }
  std::string_view keep_directory(std::uint32_t number, std::string_view path);
  void add(const Hit& hit) { selection_.Hits.push_back(hit); }
  HitDetail& add_detail(Hit& hit);

  bool secured_;
  bool no_blank_paths_;
  bool metacommands_ = false;
  PasswordRules& passwords_;
  FileLooks& looks_;
  std::vector<RequestedName> names_;
  LineFilter filter_;
  CapitalName line_name_;  // the name of the index line being answered
  Selection selection_;
  AnsweredPaths answered_files_;  // of selection_'s directories and names
};

#endif  // FENWA_REQPROC_SELECT_H_
