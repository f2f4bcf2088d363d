// The answer to one request as values: what became of every request line,
// every hit and every requested name, with the bytes that the log, the
// console and the reply get for it and the path the mailer is to send.
// The deciding step (decide.h) makes it; the writer (writer.h) writes it.
#ifndef FENWA_REQPROC_ANSWER_H_
#define FENWA_REQPROC_ANSWER_H_

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "limit_kinds.h"

enum class Verdict : std::uint8_t {
  kRead,           // a request line as read: logged and shown, nothing more
  kMetacommand,    // "%..." lines: no metacommand is known
  kSent,           // found and listed for sending
  kDenied,         // found, and a limit refuses it (see Limit)
  kSecuredOnly,    // found in a secured-only area, and the session is not secured
  kHeldBack,       // found, and its time does not fit the update request
  kNotAvailable,   // found, and it cannot be sent (see Unavailable)
  kNotFound,       // the requested name selects nothing it may have
  kSummed,         // the denials or held-back files of a name past the first few
  kProtected,      // the log only: a protected entry the line may not have
  kRefused,        // a Caller ... Deny rule refuses the caller
};


// Why a found file cannot be sent.
enum class Unavailable : std::uint8_t {
  kNone,
  kNoDirectory,     // its directory number names no line of the directory index
  kNoNewestFile,    // a newest-file magic whose pattern selects no file now
  kGone,            // nothing there now, or a link that leads nowhere
  kNotRegular,      // a directory, FIFO, device or socket
  kSecuredArea,     // leads into a secured-only area
  kOutsideAreas,    // leads outside every area
  kUnknownArea,     // leads out of its directory, and no stamp tells where to
  kLinkedPassword,  // leads into a protected area, without its password
  kBlankInPath,     // its path holds a blank, where the mailer cuts paths
};

// The texts of an answer, in blocks that never move: a request of many
// hits costs a few large allocations, and the answer can grow and be moved
// without copying what it already holds.
class AnswerTexts {
 public:
  AnswerTexts() = default;
  AnswerTexts(AnswerTexts&&) = default;
  AnswerTexts& operator=(AnswerTexts&&) = default;
  AnswerTexts(const AnswerTexts&) = delete;
  AnswerTexts& operator=(const AnswerTexts&) = delete;

  // A copy of |text| that lives as long as these texts.
  std::string_view keep(std::string_view text);

 private:
  std::vector<std::unique_ptr<char[]>> blocks_;
  std::size_t used_ = 0;      // in the last block
  std::size_t capacity_ = 0;  // of the last block
};

// One line of the answer.  A file listed to send, of which a request may
// have many, is kept as its directory's number, its name and its size,
// and its texts are made when it is written; every other line keeps its
// texts.  Answer::texts() gives them for either.
struct AnswerLine {
  Verdict What = Verdict::kRead;
  Limit DeniedBy = Limit::kNone;
  Unavailable Why = Unavailable::kNone;
  bool ListedFile = false;    // an ordinary file listed to send
  std::uint16_t Minutes = 0;  // a listed file's estimated transfer time
  // For the request store: the requested name (an index into
  // Answer::Names) a result line answers, -1 for none.
  int Requested = -1;
  std::uint32_t Directory = 0;  // a listed file's, by its number
  std::uint64_t Bytes = 0;      // of a file sent
  // A listed file: its name as the name index writes it.  Every other
  // line: its texts, where each ends in front (see answer.cc).
  std::string_view Text;
};

// A deque, so that an answer of many hits grows without moving what it
// holds.
using AnswerLines = std::deque<AnswerLine>;

// The texts of one answer line.
struct LineTexts {
  std::string Name;     // the requested name or the index name, in capitals
  std::string Log;      // bytes for the log
  std::string Console;  // bytes for the console
  std::string Reply;    // bytes for the reply text
  std::string Send;     // the path to send; empty when nothing is sent
  // For the request store: what denied it (a Quota or Caller line), when a
  // rule did.
  std::string DeniedByRule;

  // Empty again, the room kept for the next line.
  void clear();
};

// The texts of a result line, each made in this one place.
// |name|, blanks up to the verdict column, and |verdict|, behind |text|.
void append_result_text(std::string_view name, std::string_view verdict, std::string* text);
// The start of the texts of a found file, |name| in capitals, |found| the
// reply's word for it.
void begin_found_texts(std::string_view name, std::string_view found, LineTexts* texts);
// Where an ordinary file lies and its estimate, for the log.
void append_place_text(std::string_view directory, std::uint64_t kilobytes,
                       std::uint16_t minutes, std::string* log);

// An answer line as the deciding step makes it, before its texts are kept.
struct LineDraft : LineTexts {
  Verdict What = Verdict::kRead;
  Limit DeniedBy = Limit::kNone;
  Unavailable Why = Unavailable::kNone;
  int Requested = -1;
  std::uint64_t Bytes = 0;

  // Empty again, its texts' room kept for the next line.
  void clear();
};

// What became of one requested name beyond its lines, for the store.
struct NameTally {
  std::string Name;
  bool Metacommand = false;
  // The files past the first few of the name, summed: by Limit, and held
  // back; protected entries past those the log names.
  unsigned long long SummedDenials[kLimitCount] = {};
  unsigned long long SummedHeldBack = 0;
  unsigned long long SummedRefusals = 0;
};

// A failure that ends the run: the answer stops where it happened.
struct Failure {
  std::string LogBefore;  // written to the log in front of the message
  std::string Message;    // "*** FATAL ***: ..."
};

// Moved, never copied: its lines point into its texts.
struct Answer {
  Answer() = default;
  Answer(Answer&&) = default;
  Answer& operator=(Answer&&) = default;
  Answer(const Answer&) = delete;
  Answer& operator=(const Answer&) = delete;

  // Keeps |draft| as the next request line or result line.
  void add_request_line(const LineDraft& draft);
  void add_result_line(const LineDraft& draft);
  // Lists an ordinary file to send, in directory |number| (kept by
  // keep_directory()), |index_name| kept by keep().
  void add_listed_file(int requested, std::uint32_t number, std::string_view index_name,
                       std::uint64_t bytes, std::uint16_t minutes);
  // A copy of |text| that lives as long as the answer.
  std::string_view keep(std::string_view text) { return Texts.keep(text); }
  // The path of directory |number|, kept once for all its files.
  std::string_view keep_directory(std::uint32_t number, std::string_view path);

  // The texts of |line|, into |texts|, whose room is used again.
  void texts(const AnswerLine& line, LineTexts* texts) const;
  // The path |line| lists to send; empty when it lists none.
  std::string sent_path(const AnswerLine& line) const;

  AnswerTexts Texts;
  // By number: the directories listed files lie in.
  std::vector<std::string_view> Directories;
  // From the request list, before the response list is started.
  AnswerLines RequestLines;
  // From the scan of the index and the summaries behind it.
  AnswerLines ResultLines;
  bool Failed = false;
  Failure Fatal;  // when Failed: written behind the result lines
  // Every requested name taken, in the order of the request.
  std::vector<NameTally> Names;
  // What the quotas count of this answer: the files listed to send and
  // their kilobytes, and whether a quota denied a file.
  std::int64_t QuotaFiles = 0;
  std::int64_t QuotaKilobytes = 0;
  bool QuotaReached = false;
  // The reply's words behind the name of a file listed to send.
  std::string FoundWords = "found. ";
  std::string SentWords;
};

#endif  // FENWA_REQPROC_ANSWER_H_
