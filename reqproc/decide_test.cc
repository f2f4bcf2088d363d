/*
 * Tests the request-deciding step from request text to finished Answer. The DecideTest fixture
 * builds settings, password rules, a three-directory index and an in-memory disk from its fields.
 * It turns request texts into RequestLine values and feeds the index lines one by one through the
 * Decider's line filter and take_index_line. Helpers flatten the Answer into reply rows, sent
 * paths and log text, so each case compares plain strings. Tests set rules_, settings_, index_,
 * disk_ and the flags before each decide(), which rebuilds every object from them, so no Decider
 * state carries over between cases. CallerRulesDecideTest adds caller rules and quota accounts to
 * rules_ and checks answer_stands() and answer_of() against fresh decisions.
 */
#include "decide.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "memory_disk.h"
#include "settings.h"
#include "text.h"

namespace {

// The expected minutes are whole numbers capped at 65535. The large rows check that a product past
// 32 bits gives the cap instead of wrapping round to a small value. A speed of 0 and the largest
// size also give the cap.
TEST(EstimateMinutesTest, WholeNumberDivisionsAndCap) {
  // Each row gives a size in bytes, a line speed and the minutes expected for them.
  struct Case {
    std::uint64_t size;
    std::uint16_t speed;
    std::uint16_t minutes;
  } cases[] = {
      {300000, 9600, 5},
      {2048, 9600, 0},
      {0, 9600, 0},
      {25116767, 1, 65535},         // the largest product that fits 32 bits, still capped
      {25116768, 33600, 124},       // past 32 bits: no wrap to a small number
      {4294967296ULL, 300, 65535},  // 4 GiB at 300 bps: capped, not wrapped
      {1000, 0, 65535},             // speed 0
      {~0ULL, 65535, 65535},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.minutes, estimate_minutes(c.size, c.speed)) << c.size << " at " << c.speed;
}

// Files the tests do not lay out themselves are regular files of the size
// their index line gives, modified at kFileTime.
constexpr std::int64_t kFileTime = 1700000000;

// Copies one line's texts out through Answer::texts, so tests can read its Reply, Log, Console and
// Send strings by value.
LineTexts texts(const Answer& answer, const AnswerLine& line) {
  LineTexts made;
  answer.texts(line, &made);
  return made;
}

// Directory 1 is /a/, 2 is /b/, 3 is /s/ (secured-only; its index lines
// carry "S").
class DecideTest : public ::testing::Test {
 protected:
  // The answer to |request|, lines as a caller writes them without CR LF.
  Answer decide(const std::vector<std::string>& request) {
    Settings settings;
    std::string problem;
    // EXPECT_TRUE is used because gtest's ASSERT_* macros can only return from void functions, and
    // decide() returns an Answer. settings_ is empty unless a test sets it.
    EXPECT_TRUE(parse_settings(settings_, "FENWA.SET", &settings, &problem)) << problem;
    PasswordRules passwords(settings.Passwords);
    DirectoryIndex dirs;
    // lay_out_index_files() runs on every decide(). Paths taken away by gone() stay away, and
    // files laid out before are put back at their index sizes.
    dirs.parse("/a/\r\n/b/\r\n/s/\r\n");
    lay_out_index_files();
    // disk_.Looks is emptied just before this point, so afterwards it holds only the looks made
    // while deciding; some tests check that it stays empty.
    FileLooks looks(disk_);
    AreaRules areas;
    areas.Directories = &dirs;
    areas.HasStamp = stamp_;
    // Directories past 2, here only /s/, are the secured-only ones whose index lines carry S.
    areas.LastOpenDirectory = 2;
    areas.LinksOutOfAreas = links_out_;
    // The look and the decider take the session's secured state from the same rules_, so they
    // agree on whether secured-only files may be opened.
    areas.SecuredSession = rules_.Secured;
    looks.start(areas);
    Decider decider(rules_, passwords, looks);
    std::vector<RequestLine> lines;
    for (const std::string& text : request) {
      RequestLine line;
      // The name runs to the first blank or tab and is capitalized, so "i1.txt" and "I1.TXT" are
      // one name. The text after it, such as "!password", "+time" or "-time", is parsed as options
      // and also kept whole in Rest. A line with no blank keeps the options of a default
      // RequestLine.
      const std::size_t end = text.find_first_of(" \t");
      line.Name = to_capitals(text.substr(0, end));
      if (end != std::string::npos) {
        parse_request_options(text.substr(end), &line);
        line.Rest = text.substr(end);
      }
      lines.push_back(line);
    }
    // The request is read before any index line is offered, and the line filter asked for below is
    // checked against these same lines.
    decider.read_request(lines);
    for (const std::string& text : index_) {
      std::vector<std::string> fields;
      std::size_t start = 0;
      // Takes the first three ';'-separated fields: name, where (a directory number or a magic
      // target) and size with its one-character flag. For example, "A;1;61440 ;" gives "A", "1"
      // and "61440 ".
      for (int i = 0; i < 3; ++i) {
        const std::size_t semicolon = text.find(';', start);
        fields.push_back(text.substr(start, semicolon - start));
        start = semicolon + 1;
      }
      const NameIndexLine line{fields[0], fields[1], fields[2]};
      // A line the filter turns away must not be named by any request line within the cap, or a
      // wanted file would be lost before the decider saw it. Such a line never reaches
      // take_index_line.
      if (!decider.line_filter().passes(text)) {
        EXPECT_FALSE(selected_by_any(lines, fields[0])) << "the filter turned away " << text;
        continue;
      }
      // A false return ends the scan early. With missing_dirs_ set the decider gets no directory
      // index, and the first file it would answer then ends the answer.
      if (!decider.take_index_line(line, missing_dirs_ ? nullptr : &dirs)) break;
    }
    // The selection is kept in selection_, so a test can answer it again with answer_of() under
    // other quota counts.
    decider.finish();
    selection_ = decider.take_selection();
    return decider.take_answer();
  }

  // Every file of the index that the test did not lay out or take away.
  void lay_out_index_files() {
    // Slot 0 is unused, so a directory digit indexes the table directly: "2" gives /b/.
    const char* const directories[] = {"", "/a/", "/b/", "/s/"};
    for (const std::string& text : index_) {
      const std::size_t first = text.find(';');
      const std::size_t second = text.find(';', first + 1);
      const std::string where = text.substr(first + 1, second - first - 1);
      // A magic line whose target is a plain absolute path lays out that path, and an area line in
      // directories 1 to 3 lays out directory plus name. Pattern targets and unknown directories
      // such as 9 leave path empty and lay out nothing.
      std::string path;
      // A newest-file magic's target is a pattern, not a file.
      if (!where.empty() && where[0] == '/' && where.find_first_of("*?") == std::string::npos)
        path = where;
      else if (where == "1" || where == "2" || where == "3")
        path = directories[where[0] - '0'] + text.substr(0, first);
      // Skipped are lines with no path, paths gone() took away, and paths a test put on the disk
      // itself. That keeps files such as /a/REPLACED.ZIP or /m/BIG at the size and kind the test
      // gave them. A path this function laid out earlier is laid out again.
      if (path.empty() || absent_.count(path) ||
          (!laid_out_.count(path) &&
           disk_.link_status(path).Kind != platform::FileKind::kMissing))
        continue;
      // std::stoull stops at the flag after the digits, so "10S" and "10 " both give 10 bytes.
      // Magic lines give "0", so their targets are empty files unless a test adds them.
      disk_.add_file(path, std::stoull(text.substr(second + 1)), kFileTime);
      laid_out_.insert(path);
    }
    // Emptied here so that disk_.Looks afterwards holds only the looks made while deciding.
    disk_.Looks.clear();
  }
  // Takes a file away for every later decide(). absent_ keeps lay_out_index_files() from putting
  // it back, and the erase and remove clear the present copy.
  void gone(const std::string& path) {
    absent_.insert(path);
    laid_out_.erase(path);
    disk_.remove(path);
  }

  // By a line within the cap.
  static bool selected_by_any(const std::vector<RequestLine>& lines, const std::string& name) {
    // Request lines past kMaxRequestLines select nothing, so the filter check above does not
    // expect their names to be kept.
    for (std::size_t i = 0; i < lines.size() && i < kMaxRequestLines; ++i)
      if (match_name(name, lines[i].Name)) return true;
    return false;
  }

  // |count| index lines |prefix|0001 and on in directory |number|.
  void files(const std::string& prefix, int count, int number = 1, const char* size = "10") {
    // For example, files("S", 1, 3) adds "S0001;3;10S;". Directory 3 lines carry the S flag that
    // secured-only lines need, and other lines carry a blank.
    for (int i = 1; i <= count; ++i)
      index_.push_back(prefix + format("%04d", i) + ";" + std::to_string(number) + ";" + size +
                       (number == 3 ? "S;" : " ;"));
  }

  // The reply lines, without their line ends.
  static std::vector<std::string> replies(const Answer& answer) {
    // Request lines come before result lines, the order every expected list follows. Each reply
    // drops its last two bytes, its CR LF, and lines with no reply are left out.
    std::vector<std::string> lines;
    for (const auto* part : {&answer.RequestLines, &answer.ResultLines})
      for (const AnswerLine& line : *part) {
        const std::string reply = texts(answer, line).Reply;
        if (!reply.empty()) lines.push_back(reply.substr(0, reply.size() - 2));
      }
    return lines;
  }
  static std::vector<std::string> sent(const Answer& answer) {
    // Only result lines send, and the paths keep the answer's order.
    std::vector<std::string> paths;
    for (const AnswerLine& line : answer.ResultLines)
      if (!texts(answer, line).Send.empty()) paths.push_back(texts(answer, line).Send);
    return paths;
  }
  static std::string log(const Answer& answer) {
    // Log lines carry their own "\n", so tests search this text for whole lines.
    std::string text;
    for (const auto* part : {&answer.RequestLines, &answer.ResultLines})
      for (const AnswerLine& line : *part) text += texts(answer, line).Log;
    return text;
  }

  // No limits, an unsecured session and a speed of 9600, until a test changes them.
  RequestRules rules_{Limits{}, false, 9600};
  std::string settings_;
  std::vector<std::string> index_;
  // When true, decide() hands take_index_line no directory index.
  bool missing_dirs_ = false;
  // With links_out_, this decides how a link leading out of its area is judged.
  bool stamp_ = true;
  bool links_out_ = false;
  MemoryDisk disk_;
  // selection_ is overwritten by every decide(), so a test moves it out before deciding again.
  Selection selection_;  // of the last decide()
  // Paths gone() took away; lay_out_index_files() never lays them out again.
  std::set<std::string> absent_;
  // laid_out_ tells the fixture's own files apart from those a test added, which keep their own
  // size.
  std::set<std::string> laid_out_;  // from the index, at the size it gives
};

using Lines = std::vector<std::string>;

// Padded to the verdict column as the reply writes it.
std::string row(const std::string& name, const std::string& verdict) {
  // Names shorter than 14 characters get spaces up to column 15; for example, "A" gets 14. Longer
  // names get one space. For names of up to 14 characters, substr(15) of a row is its verdict
  // alone.
  return name + std::string(name.size() < 14 ? 15 - name.size() : 1, ' ') + verdict;
}

// Each reply line alone, also those of one answer line.
Lines each_reply_line(const Lines& replies) {
  Lines lines;
  for (const std::string& reply : replies) {
    std::size_t start = 0;
    // Splits on the CR LF inside a reply, which multi-line answers such as %QUOTA and %FIND use.
    // The piece after the last break, or the whole reply when there is none, is kept as well.
    for (std::size_t end; (end = reply.find("\r\n", start)) != std::string::npos; start = end + 2)
      lines.push_back(reply.substr(start, end - start));
    lines.push_back(reply.substr(start));
  }
  return lines;
}

// Files are weighed in index order against running sums, and a denied file is left out of the
// sums, so a smaller one behind it can still pass. A's 60 kB plus B's 50 kB is past 100, so B is
// denied, and C's 40 kB then brings the sum to exactly 100. For time, A and B take 5 minutes each
// at 9600, the whole 10, and C goes past it.
TEST_F(DecideTest, TheThreeLimitsInTheirOrder) {
  struct Case {
    const char* what;
    // Fields are in the order files, kilobytes, minutes; a 0 leaves that limit off, as the 9 GB
    // "no limits" row shows.
    Limits limits;
    std::vector<std::string> index;
    Lines replies;
    std::vector<Limit> denied_by;
  } cases[] = {
      {"kilobytes", {0, 100, 0}, {"A;1;61440 ;", "B;1;51200 ;", "C;1;40960 ;"},
       {row("A", "found. "), row("B", "found. Denied because limit reached."), row("C", "found. ")},
       {Limit::kNone, Limit::kKilobytes, Limit::kNone}},
      {"time: equal to the sum passes", {0, 0, 10}, {"A;1;300000 ;", "B;1;300000 ;", "C;1;60000 ;"},
       {row("A", "found. "), row("B", "found. "), row("C", "found. Denied because time-limit reached.")},
       {Limit::kNone, Limit::kNone, Limit::kTime}},
      {"files before kilobytes", {1, 10, 0}, {"A;1;1023 ;", "B;1;20480 ;"},
       {row("A", "found. "), row("B", "found. Denied because number-limit reached.")},
       {Limit::kNone, Limit::kFiles}},
      {"no limits", {0, 0, 0}, {"A;1;4000000000 ;", "B;1;9000000000 ;"},
       {row("A", "found. "), row("B", "found. ")}, {Limit::kNone, Limit::kNone}},
      {"a huge file against a time limit", {0, 0, 60000}, {"HUGE;1;4294967296 ;"},
       {row("HUGE", "found. Denied because time-limit reached.")}, {Limit::kTime}},
      {"magic targets count against no limit", {1, 1, 1}, {"M;/m/x;0; ", "A;1;10 ;", "B;1;10 ;"},
       {row("M", "found. "), row("A", "found. "), row("B", "found. Denied because number-limit reached.")},
       {Limit::kNone, Limit::kNone, Limit::kFiles}},
  };
  // In the magic row, M is sent under limits of one file, one kB and one minute, and A still takes
  // the one allowed file. Magic targets count against no limit. Where B breaks both the files and
  // kilobytes limits, the files limit answers.
  for (const Case& c : cases) {
    rules_.Limit = c.limits;
    index_ = c.index;
    // Every case requests "*", so every index line is selected and the rows follow index order.
    const Answer answer = decide({"*"});
    EXPECT_EQ(c.replies, replies(answer)) << c.what;
    std::vector<Limit> denied_by;
    // DeniedBy tells which limit refused each result line; kNone means no limit did.
    for (const AnswerLine& line : answer.ResultLines) denied_by.push_back(line.DeniedBy);
    EXPECT_EQ(c.denied_by, denied_by) << c.what;
  }
  // 4294967296 bytes is 4194304 kB, and its minutes are logged at the 65535 cap, past the 60000
  // allowed.
  index_ = {"HUGE;1;4294967296 ;"};
  rules_.Limit = Limits{0, 0, 60000};
  EXPECT_NE(std::string::npos,
            log(decide({"HUGE"})).find("+ HUGE found. It should be in /a/ and is 4194304kB/65535 "
                                       "min.exceeded maximum Time.\n"));
}

TEST_F(DecideTest, SecuredOnlyEntriesGoToSecuredSessionsOnly) {
  files("S", 1, 3);
  files("A", 1);
  // An unsecured session answers the S-flagged line "SECURED Sessions only." and sends nothing for
  // it. A secured one sends /s/S0001 like any other file.
  for (bool secured : {false, true}) {
    rules_.Secured = secured;
    const Answer answer = decide({"*"});
    EXPECT_EQ((Lines{row("S0001", secured ? "found. " : "SECURED Sessions only."),
                     row("A0001", "found. ")}),
              replies(answer))
        << secured;
    EXPECT_EQ(secured ? (Lines{"/s/S0001", "/a/A0001"}) : (Lines{"/a/A0001"}), sent(answer));
  }
  rules_.Secured = false;
  // Asked for by name in an unsecured session, the log says the file was found but is secured
  // only.
  EXPECT_NE(std::string::npos, log(decide({"S0001"})).find("+ S0001 found, but SECURED only. \n"));
}

// A file is answered, listed and counted once per request, however many
// names or index lines lead to it; the other names count it as found.
TEST_F(DecideTest, OnceForEveryFileItsFirstNameAnswers) {
  struct Case {
    const char* what;
    std::vector<std::string> index;
    std::vector<std::string> request;
    Lines replies;
    Lines sent;
  } cases[] = {
      {"two names, one file", {"A.ZIP;1;10 ;"}, {"*.*", "A.ZIP", "*.ZIP"},
       {row("A.ZIP", "found. ")}, {"/a/A.ZIP"}},
      {"one name in two areas: two files", {"A.ZIP;1;10 ;", "A.ZIP;2;10 ;"}, {"A.ZIP"},
       {row("A.ZIP", "found. "), row("A.ZIP", "found. ")}, {"/a/A.ZIP", "/b/A.ZIP"}},
      {"two magic names with one target", {"FILES;/w/ALLFILES.TXT;0; ", "ALLFILES;/w/ALLFILES.TXT;0; "},
       {"*.*"}, {row("FILES", "found. ")}, {"/w/ALLFILES.TXT"}},
      {"two magic names asked by name", {"FILES;/w/ALLFILES.TXT;0; ", "ALLFILES;/w/ALLFILES.TXT;0; "},
       {"FILES", "ALLFILES"}, {row("FILES", "found. ")}, {"/w/ALLFILES.TXT"}},
      {"a magic name whose target is also in an area", {"A.TXT;1;10 ;", "A;/a/A.TXT;0; "},
       {"A*", "A.*"}, {row("A.TXT", "found. ")}, {"/a/A.TXT"}},
      {"the same index line twice", {"A.ZIP;1;10 ;", "A.ZIP;1;10 ;"}, {"A.ZIP"},
       {row("A.ZIP", "found. ")}, {"/a/A.ZIP"}},
  };
  // The magic name "A" and the area line share /a/A.TXT, so only the area line's name answers. Two
  // identical index lines are one file, while one name in two areas is two files, each answered.
  for (const Case& c : cases) {
    index_ = c.index;
    const Answer answer = decide(c.request);
    EXPECT_EQ(c.replies, replies(answer)) << c.what;
    EXPECT_EQ(c.sent, sent(answer)) << c.what;
  }
}

// Past the first five files of a name that a limit denies or its update
// request holds back, the rest are summed into one line behind its others.
TEST_F(DecideTest, DenialsAndHeldBackFilesPastTheFirstFiveAreSummed) {
  // These verdicts fill the rows listed one by one; past five per name, files are summed.
  const std::string denied = "found. Denied because number-limit reached.";
  const std::string old = "found. Not newer than yours.";
  const std::string young = "found. Newer than asked for.";
  // With one file allowed, F0001 is sent, F0002 to F0006 are listed as denied, and F0007 and F0008
  // become "2 more". G's six files are all denied: five are listed and one is summed. H* selects
  // nothing, and its "not found." comes last.
  struct Case {
    const char* what;
    std::uint16_t max_files;
    std::vector<std::string> request;
    Lines replies;
  } cases[] = {
      {"denials", 1, {"F*", "G*", "H*"},
       {row("F0001", "found. "), row("F0002", denied), row("F0003", denied), row("F0004", denied),
        row("F0005", denied), row("F0006", denied), row("G0001", denied), row("G0002", denied),
        row("G0003", denied), row("G0004", denied), row("G0005", denied),
        row("F*", "and 2 more files denied because a limit was reached."),
        row("G*", "and 1 more file denied because a limit was reached."),
        row("H*", "not found.")}},
      {"not newer than the caller's", 0, {"F* +4102444800"},
       {row("F0001", old), row("F0002", old), row("F0003", old), row("F0004", old),
        row("F0005", old), row("F*", "and 3 more files not newer than yours.")}},
      {"newer than asked for", 0, {"G* -0"},
       {row("G0001", young), row("G0002", young), row("G0003", young), row("G0004", young),
        row("G0005", young), row("G*", "and 1 more file newer than asked for.")}},
      {"held back and denied are counted apart", 1, {"F* -1800000000", "G* -0"},
       {row("F0001", "found. "), row("F0002", denied), row("F0003", denied), row("F0004", denied),
        row("F0005", denied), row("F0006", denied), row("G0001", young), row("G0002", young),
        row("G0003", young), row("G0004", young), row("G0005", young),
        row("F*", "and 2 more files denied because a limit was reached."),
        row("G*", "and 1 more file newer than asked for.")}},
  };
  // F has eight files and G six, all 10 bytes in /a/ at kFileTime.
  files("F", 8);
  files("G", 6);
  for (const Case& c : cases) {
    // "+4102444800" names a time later than kFileTime, so every F file is held back as not newer:
    // five are listed and three summed. "-0" holds back every G file as newer than asked for. Each
    // name keeps its denied and held-back sums apart.
    rules_.Limit.Files = c.max_files;
    const Answer answer = decide(c.request);
    EXPECT_EQ(c.replies, replies(answer)) << c.what;
    const std::string text = log(answer);
    // Summed files are not named in the log; F0007 is one of them wherever F is denied or held
    // back.
    EXPECT_EQ(std::string::npos, text.find("F0007")) << c.what;
  }
  // The summed line is logged too, behind "+ " and its name.
  EXPECT_NE(std::string::npos, log(decide({"F* +4102444800"}))
                                   .find("+ F* and 3 more files not newer than yours.\n"));
}

// A template's words stand where the English ones did, each verdict with
// its placeholders filled: the limits, and the count of a summed line.
TEST_F(DecideTest, EveryVerdictInTheTemplatesWords) {
  // Builds a template naming every reply key. Keys before kFound map to the key itself, and keys
  // from kFound on map to "<key>". The limit and summed keys get their placeholder, e.g.
  // "denied_kb = <denied_kb> {max_kb}".
  std::string text;
  for (int i = 0; i < kReplyTextCount; ++i) {
    const std::string key = kReplyKeys[i];
    const bool verdict = i >= static_cast<int>(ReplyText::kFound);
    text += key + " = " + (verdict ? "<" + key + ">" : key) +
            (key == "denied_files" ? " {max_files}"
             : key == "denied_kb"  ? " {max_kb}"
             : key == "denied_time" ? " {max_minutes}"
             : key.rfind("more_", 0) == 0 ? " {count}"
                                          : "") +
            "\n";
  }
  ReplyTemplate words;
  std::string problem;
  ASSERT_TRUE(parse_reply_template(text, "t.rpl", &words, &problem)) << problem;
  // rules_.Words points at this local template, which lives until the test ends.
  rules_.Words = &words;
  struct Case {
    const char* what;
    Limits limits;
    std::vector<std::string> request;
    Lines replies;
  } cases[] = {
      {"sent, not found, metacommand", Limits{}, {"A0001", "NOPE", "%HELP"},
       {row("%HELP", "<unknown_metacommand>"), row("A0001", "<found><sent>"),
        row("NOPE", "<not_found>")}},
      {"secured only, files limit", Limits{1, 0, 0}, {"S0001", "A*"},
       {row("S0001", "<secured_only>"), row("A0001", "<found><sent>"),
        row("A0002", "<found><denied_files> 1")}},
      {"kilobytes limit", Limits{0, 1, 0}, {"A0001"}, {row("A0001", "<found><denied_kb> 1")}},
      {"summed", Limits{1, 0, 0}, {"A*", "B*"},
       {row("A0001", "<found><sent>"), row("A0002", "<found><denied_files> 1"),
        row("B0001", "<found><denied_files> 1"), row("B0002", "<found><denied_files> 1"),
        row("B0003", "<found><denied_files> 1"), row("B0004", "<found><denied_files> 1"),
        row("B0005", "<found><denied_files> 1"), row("B*", "<more_denied_one> 1")}},
  };
  // A0001 and A0002 are 2048 bytes, 2 kB each, so a 1 kB limit denies A0001 and fills {max_kb}
  // with 1. B's six files reach the summed line: five are listed and the sixth takes the singular
  // key with {count} 1.
  files("S", 1, 3, "10");
  files("A", 2, 1, "2048");
  files("B", 6);
  for (const Case& c : cases) {
    rules_.Limit = c.limits;
    EXPECT_EQ(c.replies, replies(decide(c.request))) << c.what;
  }
}

// A 17-byte request against many files makes a small answer, whatever its
// update request.
TEST_F(DecideTest, AnUpdateRequestLiftsNoBound) {
  // Ten thousand files are selected but only five are allowed. Whether the files are held back or
  // denied, at most five per kind are listed and the rest summed. The answer stays under 20 result
  // lines and 2000 bytes.
  files("F", 10000);
  rules_.Limit.Files = 5;
  for (const char* request : {"*.* +4102444800", "*.* -0", "*.*"}) {
    const Answer answer = decide({request});
    std::size_t bytes = 0;
    for (const AnswerLine& line : answer.ResultLines) {
      const LineTexts t = texts(answer, line);
      bytes += t.Log.size() + t.Reply.size() + t.Console.size() + t.Send.size();
    }
    EXPECT_LT(answer.ResultLines.size(), 20u) << request;
    EXPECT_LT(bytes, 2000u) << request;
  }
}

// The file as it is when the request is answered comes before the limits:
// a file that cannot be sent is never counted as denied.
TEST_F(DecideTest, TheAnswerTimeLookComesBeforeTheLimits) {
  // F0009 is gone and F0003 is not a regular file, and neither counts as denied. F0002 and F0004
  // to F0007 fill the five denial rows, and F0008 and F0010 are summed as "2 more". F0009 is still
  // answered on its own, at ResultLines[7], with F0003 at [2].
  files("F", 10);
  rules_.Limit.Files = 1;
  gone("/a/F0009");
  disk_.add_other("/a/F0003");
  const std::string denied = "found. Denied because number-limit reached.";
  const Answer answer = decide({"F*"});
  EXPECT_EQ((Lines{row("F0001", "found. "), row("F0002", denied),
                   row("F0003", "found. Not available."), row("F0004", denied),
                   row("F0005", denied), row("F0006", denied), row("F0007", denied),
                   row("F0009", "found. Not available."),
                   row("F*", "and 2 more files denied because a limit was reached.")}),
            replies(answer));
  // The gone file is logged at 0 kB and 0 minutes.
  EXPECT_NE(std::string::npos,
            log(answer).find("+ F0009 found. It should be in /a/ and is 0kB/0 min. Not "
                             "available: /a/F0009 is gone.\n"));
  EXPECT_EQ(Unavailable::kGone, answer.ResultLines[7].Why);
  EXPECT_EQ(Unavailable::kNotRegular, answer.ResultLines[2].Why);
}

TEST_F(DecideTest, UpdateRequestsAgainstTheTimeOfTheFileNow) {
  // Both the area file and the magic target are laid out at kFileTime.
  index_ = {"N.Z42;1;10 ;", "M;/m/NODELIST.Z42;0; "};
  const std::string t = std::to_string(kFileTime);
  const std::string before = std::to_string(kFileTime - 1);
  // "+t" sends only a file modified after t, so a file at exactly t is not newer. "-t" sends a
  // file modified at or before t. "+17000x" still gets the file sent. The magic target is judged
  // by its own time in the same way.
  struct Case {
    std::string request;
    Lines replies;
  } cases[] = {
      {"N.Z42 +" + before, {row("N.Z42", "found. ")}},
      {"N.Z42 +" + t, {row("N.Z42", "found. Not newer than yours.")}},
      {"N.Z42 -" + t, {row("N.Z42", "found. ")}},
      {"N.Z42 -" + before, {row("N.Z42", "found. Newer than asked for.")}},
      {"N.Z42 +17000x", {row("N.Z42", "found. ")}},
      {"M +" + t, {row("M", "found. Not newer than yours.")}},
      {"M -" + t, {row("M", "found. ")}},
  };
  for (const Case& c : cases) EXPECT_EQ(c.replies, replies(decide({c.request}))) << c.request;
  // The held-back log line gives the file's time and the time asked for.
  EXPECT_NE(std::string::npos,
            log(decide({"N.Z42 +" + t})).find(" Held back: modified at " + t + ", not after " + t +
                                              ".\n"));
}

TEST_F(DecideTest, NewestFileMagics) {
  index_ = {"NODELIST;/n/NODELIST.Z??;0; ", "NONE;/n/NONE.*;0; "};
  disk_.add_file("/n/NODELIST.Z35", 10, kFileTime - 100);
  disk_.add_file("/n/NODELIST.Z42", 10, kFileTime);
  disk_.add_file("/n/NODELIST.ZIPX", 10, kFileTime + 100);
  Answer answer = decide({"NODELIST", "NONE"});
  EXPECT_EQ((Lines{row("NODELIST", "found. "), row("NONE", "found. Not available.")}),
            replies(answer));
  EXPECT_EQ((Lines{"/n/NODELIST.Z42"}), sent(answer));
  EXPECT_NE(std::string::npos,
            log(answer).find("It is Magic /N/NODELIST.Z??, the newest is /n/NODELIST.Z42\n"));
  EXPECT_NE(std::string::npos,
            log(answer).find("It is Magic /N/NONE.* Not available: no file matches.\n"));
  EXPECT_EQ(Unavailable::kNoNewestFile, answer.ResultLines[1].Why);
  // The newest file is looked at like any other magic target.
  gone("/n/NODELIST.Z42");
  disk_.add_directory("/n/NODELIST.Z43");
  gone("/n/NODELIST.Z35");
  EXPECT_EQ((Lines{row("NODELIST", "found. Not available.")}), replies(decide({"NODELIST"})));
}

TEST_F(DecideTest, PasswordsAndTheWrongPasswordCap) {
  // There are three password rules, for a file, an area and a magic name, each with its own
  // password.
  settings_ = "Password Nodes File P.TXT\nPassword Inner Area /b/\nPassword Magic1 Magic M\n";
  index_ = {"P.TXT;1;10 ;", "I.TXT;2;10 ;", "M;/m/x;0; ", "O.TXT;1;10 ;"};
  const std::string found = "found. ";
  // Without passwords, each protected name answers "not found." and only O.TXT is sent. A password
  // matches in any letter case, but only for its own rule. Three wrong passwords close the rest of
  // the request even when two come on the same name X, which is answered once; two wrong ones
  // leave P.TXT open.
  struct Case {
    const char* what;
    std::vector<std::string> request;
    Lines replies;
  } cases[] = {
      {"without passwords", {"P.TXT", "I.TXT", "M", "O.TXT"},
       {row("O.TXT", found), row("P.TXT", "not found."), row("I.TXT", "not found."),
        row("M", "not found.")}},
      {"each with its own, in any letter case", {"P.TXT !nodes", "I.TXT !INNER", "M !magic1"},
       {row("P.TXT", found), row("I.TXT", found), row("M", found)}},
      {"another rule's password opens nothing", {"P.TXT !inner"}, {row("P.TXT", "not found.")}},
      {"a pattern opens what its password opens", {"*.TXT !nodes"},
       {row("P.TXT", found), row("O.TXT", found)}},
      {"three wrong passwords close the rest", {"X !a", "X !b", "X2 !c", "P.TXT !nodes"},
       {row("X", "not found."), row("X2", "not found."), row("P.TXT", "not found.")}},
      {"two wrong ones do not", {"X !a", "X2 !b", "P.TXT !nodes"},
       {row("P.TXT", found), row("X", "not found."), row("X2", "not found.")}},
  };
  for (const Case& c : cases) EXPECT_EQ(c.replies, replies(decide(c.request))) << c.what;

  // The log marks the third wrong password right after its line, and says why each protected file
  // was refused. No password's "!" reaches it.
  const std::string text = log(decide({"P.TXT", "A !a", "B !b", "C !c", "I.TXT !inner"}));
  EXPECT_NE(std::string::npos,
            text.find("- Requested: C\n? 3 wrong passwords: the rest of this request opens no "
                      "protected file.\n"));
  EXPECT_NE(std::string::npos,
            text.find("+ P.TXT is protected and was requested without a password: not found.\n"));
  EXPECT_NE(std::string::npos,
            text.find("+ I.TXT is protected and was requested after too many wrong passwords: "
                      "not found.\n"));
  EXPECT_EQ(std::string::npos, text.find('!')) << text;
}

// A name asked for again is taken once, by the name alone: its first line's
// password and time apply.
TEST_F(DecideTest, ANameAskedForTwiceIsTakenOnce) {
  settings_ = "Password Inner Area /b/\n";
  index_ = {"I1.TXT;2;10 ;", "MY;1;10 ;"};
  // The first line for a name wins. Without a password it stays closed though the second line has
  // one, and the lower-case line counts as the same name. "-5" on the first MY line holds the file
  // back though the second line asks for no time.
  struct Case {
    std::vector<std::string> request;
    Lines replies;
  } cases[] = {
      {{"I1.TXT", "I1.TXT !inner"}, {row("I1.TXT", "not found.")}},
      {{"I1.TXT !inner", "I1.TXT"}, {row("I1.TXT", "found. ")}},
      {{"i1.txt !inner", "I1.TXT !wrong"}, {row("I1.TXT", "found. ")}},
      {{"MY -5", "MY"}, {row("MY", "found. Newer than asked for.")}},
      {{"MY", "MY -5"}, {row("MY", "found. ")}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.replies, replies(decide(c.request))) << c.request[0] << ", " << c.request[1];
  // Every line is still logged.
  EXPECT_NE(std::string::npos, log(decide({"MY", "MY -5"})).find("- Requested: MY\n- Requested: MY\n"));
}

// Every request line counts toward the cap, metacommands as well as names.
TEST_F(DecideTest, MetacommandsAndTheCapOfAThousandLines) {
  index_ = {"A;1;10 ;"};
  Answer answer = decide({"%HELP", "A"});
  EXPECT_EQ((Lines{row("%HELP", "Unknown Metacommand."), row("A", "found. ")}), replies(answer));
  // The metacommand's answer is a request line, so its row comes before the file rows.
  EXPECT_EQ(Verdict::kMetacommand, answer.RequestLines[0].What);
  EXPECT_NE(std::string::npos,
            log(answer).find("- Requested: %HELP\n? Unknown Metacommand.\n- Requested: A\n"));

  // The cap message appears only when lines pass 1000; exactly 1000 lines do not bring it.
  const std::string more = "? More than 1000 names requested, the rest is ignored.\n";
  struct Case {
    const char* what;
    std::vector<std::string> request;
    std::size_t replies;
    bool capped;
  } cases[] = {
      {"a thousand metacommands", std::vector<std::string>(1000, "%X"), 1000, false},
      {"a thousand and one metacommands", std::vector<std::string>(1001, "%X"), 1000, true},
      {"a name behind a thousand metacommands", [] {
         std::vector<std::string> lines(1000, "%X");
         lines.push_back("A");
         return lines;
       }(), 1000, true},
      {"a thousand and one names", [] {
         std::vector<std::string> lines(1000, "B");
         lines.push_back("A");
         return lines;
       }(), 1, true},
  };
  for (const Case& c : cases) {
    answer = decide(c.request);
    EXPECT_EQ(c.replies, replies(answer).size()) << c.what;
    EXPECT_EQ(c.capped, log(answer).find(more) != std::string::npos) << c.what;
    EXPECT_TRUE(sent(answer).empty()) << c.what;
  }
}

#ifndef _WIN32  // the tree's links are resolved at "/"
TEST_F(DecideTest, WhatTheLookRefusesIsNotAvailable) {
  // Each line meets a different refusal: G is gone, L links into the secured-only /s/, O links
  // outside every area, and X names directory 9, which the directory index lacks.
  index_ = {"G;1;10 ;", "L;1;10 ;", "O;1;10 ;", "X;9;10 ;"};
  gone("/a/G");
  disk_.add_file("/s/Z", 10, kFileTime);
  disk_.add_link("/a/L", "/s/Z");
  disk_.add_file("/etc/passwd", 10, kFileTime);
  disk_.add_link("/a/O", "/etc/passwd");
  const Answer answer = decide({"*"});
  // All four rows carry the same verdict; substr(15) cuts the padding of these one-letter names.
  // The reasons show only in the log and in Why.
  EXPECT_EQ(Lines(4, "found. Not available."), [&] {
    Lines verdicts;
    for (const std::string& line : replies(answer)) verdicts.push_back(line.substr(15));
    return verdicts;
  }());
  const std::string text = log(answer);
  for (const char* reason :
       {" Not available: /a/G is gone.\n",
        " Not available: /a/L leads to /s/Z in a secured-only area.\n",
        " Not available: /a/O leads to /etc/passwd outside the areas.\n",
        "+ X found. ? Directory 9 is not in the Dir-Index.\n"})
    EXPECT_NE(std::string::npos, text.find(reason)) << reason << text;
  std::vector<Unavailable> why;
  for (const AnswerLine& line : answer.ResultLines) why.push_back(line.Why);
  EXPECT_EQ((std::vector<Unavailable>{Unavailable::kGone, Unavailable::kSecuredArea,
                                      Unavailable::kOutsideAreas, Unavailable::kNoDirectory}),
            why);
  // Without an index stamp nothing tells where a link out of its area leads.
  stamp_ = false;
  // With links out of areas allowed, only the missing stamp stops /a/U, and Why is kUnknownArea.
  links_out_ = true;
  index_ = {"U;1;10 ;"};
  disk_.add_file("/x/U", 10, kFileTime);
  disk_.add_link("/a/U", "/x/U");
  const Answer legacy = decide({"*"});
  EXPECT_NE(std::string::npos,
            log(legacy).find(" Not available: /a/U leads to /x/U out of its area, and without an "
                             "index stamp its area is not known.\n"))
      << log(legacy);
  ASSERT_EQ(legacy.ResultLines.size(), 1u);
  EXPECT_EQ(Unavailable::kUnknownArea, legacy.ResultLines[0].Why);
}
#endif

// Where the mailer cuts every path at its first blank, a file whose path
// holds one would never arrive: it is not available, before any limit
// counts it.  A mailer that takes whole paths gets it.
TEST_F(DecideTest, APathWithABlankWhereTheMailerCutsIt) {
  // LIST is a magic name whose target /m/my list.txt holds a blank and is laid out at 0 bytes. MY
  // FILE.TXT holds one in its own name, and one file is allowed.
  index_ = {"LIST;/m/my list.txt;0; ", "MY FILE.TXT;1;10 ;", "PLAIN.TXT;1;10 ;"};
  rules_.Limit.Files = 1;
  struct Case {
    bool cut;
    Lines replies, sent;
    std::vector<Unavailable> why;
  } cases[] = {
      {true,
       {row("LIST", "found. Not available."), row("MY FILE.TXT", "found. Not available."),
        row("PLAIN.TXT", "found. ")},
       {"/a/PLAIN.TXT"},
       {Unavailable::kBlankInPath, Unavailable::kBlankInPath, Unavailable::kNone}},
      {false,
       {row("LIST", "found. "), row("MY FILE.TXT", "found. "),
        row("PLAIN.TXT", "found. Denied because number-limit reached.")},
       {"/m/my list.txt", "/a/MY FILE.TXT"},
       {Unavailable::kNone, Unavailable::kNone, Unavailable::kNone}},
  };
  // When paths are cut, both blank paths are not available before the files limit counts them, so
  // PLAIN.TXT takes the one file. With whole paths, LIST's magic target counts against no limit
  // and MY FILE.TXT takes the file, so PLAIN.TXT is denied.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cut ? "cut at a blank" : "whole paths");
    rules_.NoBlankPaths = c.cut;
    const Answer answer = decide({"LIST", "*.TXT"});
    EXPECT_EQ(c.replies, replies(answer));
    EXPECT_EQ(c.sent, sent(answer));
    std::vector<Unavailable> why;
    for (const AnswerLine& line : answer.ResultLines) why.push_back(line.Why);
    EXPECT_EQ(c.why, why);
    if (c.cut) {
      EXPECT_NE(std::string::npos,
                log(answer).find(" Not available: /a/MY FILE.TXT holds a blank, at which the "
                                 "mailer would cut it.\n"))
          << log(answer);
    }
  }
}

TEST_F(DecideTest, WithoutTheDirectoryIndexTheFirstHitEndsTheAnswer) {
  // S is answered secured-only first. A, the first file that would be sent, ends the answer as
  // failed with the fatal message, so B is never reached.
  index_ = {"S;3;10S;", "A;1;10 ;", "B;1;10 ;"};
  missing_dirs_ = true;
  const Answer answer = decide({"*"});
  EXPECT_TRUE(answer.Failed);
  EXPECT_EQ("*** FATAL ***: Could not open Dir-Index-File", answer.Fatal.Message);
  // Replies are compared raw here: S's keeps its CR LF, while A's reply and log stop short of a
  // line end.
  EXPECT_EQ((Lines{row("S", "SECURED Sessions only.\r\n"), row("A", "found. ")}),
            [&] {
              Lines lines;
              for (const AnswerLine& line : answer.ResultLines) lines.push_back(texts(answer, line).Reply);
              return lines;
            }());
  EXPECT_EQ("+ A found. ", texts(answer, answer.ResultLines.back()).Log);
}

}  // namespace

// The rules by caller of FENWA.SET, as apply_caller_rules() hands them to
// the deciding step.
class CallerRulesDecideTest : public DecideTest {
 protected:
  // Parses text as settings and resets the request's limits to 5 files, 1000 kB and 100 minutes at
  // 9600. Then apply_caller_rules() changes rules_ for the caller.
  void use_rules(const std::string& text, const CallerFacts& caller) {
    std::string problem;
    ASSERT_TRUE(parse_settings(text, "FENWA.SET", &caller_settings_, &problem)) << problem;
    rules_.Limit = Limits{5, 1000, 100};
    rules_.Speed = 9600;
    apply_caller_rules(caller_settings_.Callers, caller, &rules_);
  }
  // The caller has one address, 2:5020/node. listed is -1 and the session unprotected unless the
  // caller of this helper says otherwise.
  static CallerFacts caller_at(std::uint16_t node, int listed = -1, bool protected_session = false) {
    CallerFacts caller;
    FidoAddress address;
    address.zone = 2;
    address.net = 5020;
    address.node = node;
    caller.Addresses.push_back({address, protected_session, listed});
    return caller;
  }
  Settings caller_settings_;
};

TEST_F(CallerRulesDecideTest, TheDecidingCallerLineReplacesTheLimitsItNames) {
  // Line is the settings line of the rule that decided, 0 when none took the caller. A rule for
  // another node leaves the base limits, and a decisive rule replaces only the limits it names.
  // The first rule that takes the caller decides, so "Listed" passes over a listed value of -1,
  // and "Unprotected" passes over a protected session.
  struct Case {
    const char* rules;
    CallerFacts caller;
    int line;  // of the deciding rule, 0 for none
    Limits limits;
  } cases[] = {
      {"Caller 2:5020/1 Limit Files 0\n", caller_at(1), 1, {0, 1000, 100}},
      {"Caller 2:5020/1 Limit Kb 7 Minutes 0 Files 9\n", caller_at(1), 1, {9, 7, 0}},
      {"Caller 2:5020/1 Limit Files 0\n", caller_at(2), 0, {5, 1000, 100}},
      {"Caller * Listed Limit Files 1\nCaller * Limit Files 2\n", caller_at(2), 2, {2, 1000, 100}},
      {"Caller * Listed Limit Files 1\nCaller * Limit Files 2\n", caller_at(2, 1), 1, {1, 1000, 100}},
      {"Caller * Unprotected Deny\nCaller * Limit Files 2\n", caller_at(2, -1, true), 2,
       {2, 1000, 100}},
  };
  for (const Case& c : cases) {
    rules_ = RequestRules{};
    use_rules(c.rules, c.caller);
    // A null Caller means no rule decided.
    EXPECT_EQ(rules_.Caller ? rules_.Caller->Line : 0, c.line) << c.rules;
    EXPECT_EQ(rules_.Limit.Files, c.limits.Files) << c.rules;
    EXPECT_EQ(rules_.Limit.Kilobytes, c.limits.Kilobytes) << c.rules;
    EXPECT_EQ(rules_.Limit.Minutes, c.limits.Minutes) << c.rules;
  }
}

TEST_F(CallerRulesDecideTest, DenyAnswersEveryNameWithOneTextAndSendsNothing) {
  // Deny answers every name, found or not, with one text and looks at no file. A metacommand is
  // still answered as unknown.
  use_rules("Caller 2:5020/666 Deny\n", caller_at(666));
  files("A", 2);
  const Answer answer = decide({"A0001", "NOTHERE", "%QUERY", "A*"});
  EXPECT_EQ((Lines{row("%QUERY", "Unknown Metacommand."), row("A0001", "Denied to your system."),
                   row("NOTHERE", "Denied to your system."), row("A*", "Denied to your system.")}),
            replies(answer));
  EXPECT_TRUE(sent(answer).empty());
  EXPECT_TRUE(disk_.Looks.empty());
  EXPECT_NE(log(answer).find("+ NOTHERE Denied to your system.\n"), std::string::npos);
}

TEST_F(CallerRulesDecideTest, AFileThatWouldPassAQuotaIsDeniedAndSummed) {
  const std::string quota = "found. Denied because quota reached.";
  // The used counts are added to every quota account. Files: one used plus A and B reach 3, so C
  // is denied. Kilobytes: 4 used plus A's 4 is 8, B would make 12 and is denied, and C's 2 makes
  // exactly 10. Unlike limits, a quota counts the 3 kB magic target /m/BIG, so A's 2 kB then goes
  // past 3.
  struct Case {
    const char* what;
    const char* rules;
    std::int64_t used_files, used_kb;
    bool uncounted;
    std::vector<std::string> index;
    Lines replies;
    std::vector<Limit> denied_by;
  } cases[] = {
      {"files", "Quota * Day Files 3\n", 1, 0, false, {"A;1;10 ;", "B;1;10 ;", "C;1;10 ;"},
       {row("A", "found. "), row("B", "found. "), row("C", quota)},
       {Limit::kNone, Limit::kNone, Limit::kQuotaFiles}},
      {"kilobytes, and a smaller file behind", "Quota * Week Kb 10\n", 0, 4, false,
       {"A;1;4096 ;", "B;1;4096 ;", "C;1;2048 ;"},
       {row("A", "found. "), row("B", quota), row("C", "found. ")},
       {Limit::kNone, Limit::kQuotaKilobytes, Limit::kNone}},
      {"magic targets count", "Quota * Day Kb 3\n", 0, 0, false,
       {"M;/m/BIG;0; ", "A;1;2048 ;"}, {row("M", "found. "), row("A", quota)},
       {Limit::kNone, Limit::kQuotaKilobytes}},
      {"the request's own limits come first", "Quota * Day Files 1\n", 1, 0, false,
       {"A;1;2000000 ;"}, {row("A", "found. Denied because limit reached.")}, {Limit::kKilobytes}},
      {"a quota not counted denies every file it governs", "Quota * Month Files 1000\n", 0, 0,
       true, {"A;1;10 ;", "M;/m/BIG;0; "}, {row("A", quota), row("M", quota)},
       {Limit::kQuotaFiles, Limit::kQuotaFiles}},
      {"without a quota that takes the caller nothing is governed", "Quota 1:*/* Day Files 1\n",
       0, 0, true, {"A;1;10 ;"}, {row("A", "found. ")}, {Limit::kNone}},
  };
  // The 2000000-byte file is past the 1000 kB request limit, and that limit answers before the
  // quota is weighed. An uncounted quota denies every file it governs, magic targets too. A quota
  // for zone 1 does not take the 2:5020 caller, so it governs nothing, counted or not.
  for (const Case& c : cases) {
    rules_ = RequestRules{};
    use_rules(c.rules, caller_at(1));
    for (QuotaAccount& account : rules_.Quotas) {
      account.UsedFiles = c.used_files;
      account.UsedKb = c.used_kb;
    }
    rules_.QuotasUncounted = c.uncounted;
    // The fixture did not lay this file out, so lay_out_index_files() keeps it at 3 kB though the
    // magic line gives 0.
    disk_.add_file("/m/BIG", std::uint64_t{3} * 1024, kFileTime);
    index_ = c.index;
    const Answer answer = decide({"*"});
    EXPECT_EQ(c.replies, replies(answer)) << c.what;
    std::vector<Limit> denied_by;
    for (const AnswerLine& line : answer.ResultLines) denied_by.push_back(line.DeniedBy);
    EXPECT_EQ(c.denied_by, denied_by) << c.what;
  }
}

// "%QUOTA" answers from the counts the quotas were decided with, this
// request's files included; switched off, it is unknown as it always was.
TEST_F(CallerRulesDecideTest, QuotaMetacommandAnswersFromTheCounts) {
  const std::int64_t now = 1800000000;  // 2027-01-15 08:00 UTC
  const std::string day = "Quota of 1 day for 2:5020/1.0: ";
  // A is 4 kB and is counted with the used amounts: 1 file and 4 kB before give 2 of 3 files and 8
  // of 100 kB. A quota frees one span after its oldest counted file, here one day after now -
  // 3600. With nothing used before, it frees one span after this request. Five used of one leaves
  // 0 and denies A.
  struct Case {
    const char* what;
    const char* rules;
    bool metacommands;
    std::int64_t used_files, used_kb, oldest;
    bool uncounted;
    Lines replies;
  } cases[] = {
      {"no quota", "", true, 0, 0, 0, false,
       {row("%QUOTA", "No quota applies to you."), row("A", "found. ")}},
      {"used before and now", "Quota * Day Files 3 Kb 100\n", true, 1, 4, now - 3600, false,
       {row("%QUOTA", day + "used 2 of 3 files, 8 of 100 kB; left 1 file, 92 kB; "
                            "frees from 2027-01-16 07:00 UTC."),
        row("A", "found. ")}},
      {"nothing used before: frees a span after this request", "Quota * Week Kb 10\n", true, 0,
       0, 0, false,
       {row("%QUOTA", "Quota of 7 days for 2:5020/1.0: used 1 files, 4 of 10 kB; left 6 kB; "
                      "frees from 2027-01-22 08:00 UTC."),
        row("A", "found. ")}},
      {"past the quota: nothing left", "Quota * Day Files 1\n", true, 5, 0, now - 60, false,
       {row("%QUOTA", day + "used 5 of 1 files, 0 kB; left 0 files; frees from "
                            "2027-01-16 07:59 UTC."),
        row("A", "found. Denied because quota reached.")}},
      {"not counted", "Quota * Day Files 9\n", true, 0, 0, 0, true,
       {row("%QUOTA", day + "not counted, nothing it governs is sent."),
        row("A", "found. Denied because quota reached.")}},
      {"switched off", "Quota * Day Files 3\n", false, 1, 4, now, false,
       {row("%QUOTA", "Unknown Metacommand."), row("A", "found. ")}},
  };
  for (const Case& c : cases) {
    rules_ = RequestRules{};
    use_rules(c.rules, caller_at(1));
    for (QuotaAccount& account : rules_.Quotas) {
      account.UsedFiles = c.used_files;
      account.UsedKb = c.used_kb;
      account.Oldest = c.oldest;
    }
    rules_.QuotasUncounted = c.uncounted;
    rules_.Metacommands = c.metacommands;
    rules_.Now = now;
    index_ = {"A;1;4096 ;"};
    // "%quota" in lower case is taken as %QUOTA, as the logged request shows.
    const Answer answer = decide({"%quota", "A"});
    EXPECT_EQ(c.replies, replies(answer)) << c.what;
    if (c.metacommands) {
      // The log repeats the reply's verdict behind "+ %QUOTA ".
      EXPECT_NE(std::string::npos, log(answer).find("- Requested: %QUOTA\n+ %QUOTA " +
                                                    c.replies[0].substr(15) + "\n"))
          << c.what << "\n" << log(answer);
    }
  }
}

// "%FIND" lists the names that hold every word and that any caller may
// ask for: never a secured-only entry, a magic name or a protected one.
TEST_F(DecideTest, FindListsOnlyNamesEveryCallerMayHave) {
  const std::vector<std::string> index = {
      "NODELIST.Z42;1;10 ;", "NODEDIFF.A41;1;10 ;", "SECRET.Z42;3;10S;", "NODES;/m/NODES;0; ",
      "MEMBERS.Z42;2;10 ;",  "nodelist.a42;2;10 ;"};
  std::vector<std::string> many;
  for (int i = 1; i <= 25; ++i) many.push_back(format("F%02d.ZIP;1;10 ;", i));
  const auto find = [](const std::vector<std::string>& names) {
    Lines lines;
    for (const std::string& name : names) lines.push_back(row("%FIND", name));
    return lines;
  };
  Lines nineteen;
  for (int i = 1; i <= 19; ++i) nineteen.push_back(row("%FIND", format("F%02d.ZIP", i)));
  nineteen.push_back(row("%FIND", "and 6 more names."));
  // "z42" matches regardless of letter case, but never the secured SECRET.Z42 or the magic NODES.
  // "node 42" needs both words, so NODEDIFF.A41 drops out and nodelist.a42 is listed in capitals.
  // With NODELIST.Z42 and area /b/ protected, no name is left. Words holding control bytes count
  // as no word. Twenty-five hits list 19 and sum the other 6.
  struct Case {
    const char* what;
    std::string request;
    std::string settings;
    std::vector<std::string> index;
    Lines replies;
  } cases[] = {
      {"one word", "%FIND z42", "", index, find({"NODELIST.Z42", "MEMBERS.Z42"})},
      {"every word", "%find node 42", "", index, find({"NODELIST.Z42", "NODELIST.A42"})},
      {"a protected name and area are left out", "%FIND 42",
       "Password x File NODELIST.Z42\nPassword y Area /b/\n", index, find({})},
      {"nothing found", "%FIND arj", "", index, {row("%FIND", "No name holds every word.")}},
      {"no word", "%FIND", "", index, {row("%FIND", "Give the words to find: %FIND word ...")}},
      {"control bytes are no word", "%FIND \x1b[2J\x07 z42 \x01", "", index,
       find({"NODELIST.Z42", "MEMBERS.Z42"})},
      {"bounded", "%FIND zip", "", many, nineteen},
  };
  for (const Case& c : cases) {
    settings_ = c.settings;
    index_ = c.index;
    rules_.Metacommands = true;
    const Answer answer = decide({c.request});
    Lines expected = c.replies;
    // An empty expected list stands for the reply that no name holds every word.
    if (expected.empty()) expected.push_back(row("%FIND", "No name holds every word."));
    EXPECT_EQ(expected, each_reply_line(replies(answer))) << c.what;
    const std::string logged = log(answer);
    // No byte below 0x20 except the line end reaches the log, whatever the request held.
    for (char ch : logged)
      EXPECT_TRUE(ch == '\n' || static_cast<unsigned char>(ch) >= 0x20) << c.what << ": " << logged;
  }
  // Switched off, "%FIND" is unknown and searches nothing.
  rules_.Metacommands = false;
  index_ = index;
  EXPECT_EQ((Lines{row("%FIND", "Unknown Metacommand.")}), replies(decide({"%FIND z42"})));
  // No file is looked at when %FIND is switched off.
  EXPECT_TRUE(disk_.Looks.empty());
}

// The lines "%QUOTA" answers count toward the cap of a request's lines.
TEST_F(CallerRulesDecideTest, MetacommandAnswersShareTheCapOfAThousandLines) {
  // Two quotas take caller 1, a day quota for its node and a week quota for all, so each %QUOTA
  // answer is two lines.
  use_rules("Quota 2:5020/1 Day Files 3\nQuota * Week Files 9\n", caller_at(1));
  rules_.Metacommands = true;
  index_ = {};
  const std::string full = row("%QUOTA", "Not answered: the answer would pass 1000 lines.");
  const std::string day = row("%QUOTA", "Quota of 1 day for 2:5020/1.0: used 0 of 3 files, 0 kB; left 3 files.");
  const std::string week = row("%QUOTA", "Quota of 7 days for 2:5020/1.0: used 0 of 9 files, 0 kB; left 9 files.");
  // 998 "%X" lines plus the two-line answer make exactly 1000. With 999, the answer would pass
  // 1000 and one refusal line stands in its place. With 997, the first %QUOTA fits at 999 and the
  // second is refused. A %QUOTA asked for twice is answered twice.
  struct Case {
    std::size_t others;  // "%X" lines in front
    std::size_t quotas;  // "%QUOTA" lines behind them
    Lines last;          // the last reply lines
  } cases[] = {
      {998, 1, {day, week}},
      {999, 1, {row("%X", "Unknown Metacommand."), full}},
      {997, 2, {day, week, full}},
      {0, 2, {day, week, day, week}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> request(c.others, "%X");
    request.insert(request.end(), c.quotas, "%QUOTA");
    const Lines got = each_reply_line(replies(decide(request)));
    ASSERT_LE(c.last.size(), got.size());
    EXPECT_LE(got.size(), 1000u);
    EXPECT_EQ(c.last, Lines(got.end() - static_cast<std::ptrdiff_t>(c.last.size()), got.end()))
        << c.others << " + " << c.quotas;
  }
}

// A run decides with the counts it took before it locked the store, and
// keeps that answer when answer_stands() says the counts under the lock
// would give the same: it must then be the answer they give.
TEST_F(CallerRulesDecideTest, AnAnswerThatStandsIsTheAnswerOfTheLockedCounts) {
  struct Case {
    const char* rules;
    std::vector<std::string> index;
  } cases[] = {
      {"Quota * Day Files 3\n", {"A;1;10 ;", "B;1;10 ;", "C;1;10 ;"}},
      {"Quota * Day Kb 9\n", {"A;1;4096 ;", "B;1;2048 ;", "M;/m/BIG;0; "}},
      {"Quota * Day Files 2\nQuota 2:5020/* Week Kb 6\n", {"A;1;2048 ;", "B;1;3072 ;"}},
  };
  disk_.add_file("/m/BIG", std::uint64_t{3} * 1024, kFileTime);
  const auto decide_with = [&](std::int64_t used) {
    for (QuotaAccount& account : rules_.Quotas) {
      account.UsedFiles = used;
      account.UsedKb = 2 * used;
    }
    return decide({"*"});
  };
  for (const Case& c : cases) {
    rules_ = RequestRules{};
    use_rules(c.rules, caller_at(1));
    index_ = c.index;
    int stood = 0;
    // All 25 pairs of counts before and under the lock are tried, with UsedKb always twice
    // UsedFiles. Wherever the first answer stands, deciding anew with the locked counts must give
    // the same replies, sends and log.
    for (std::int64_t before = 0; before <= 4; ++before)
      for (std::int64_t under_lock = 0; under_lock <= 4; ++under_lock) {
        const Answer first = decide_with(before);
        // The locked copy holds only new counts; rules_ keeps the counts the first answer was made
        // with until decide_with changes them.
        std::vector<QuotaAccount> locked = rules_.Quotas;
        for (QuotaAccount& account : locked) {
          account.UsedFiles = under_lock;
          account.UsedKb = 2 * under_lock;
        }
        if (!answer_stands(first, locked)) continue;
        ++stood;
        const Answer again = decide_with(under_lock);
        EXPECT_EQ(replies(again), replies(first)) << c.rules << before << " " << under_lock;
        EXPECT_EQ(sent(again), sent(first)) << c.rules << before << " " << under_lock;
        EXPECT_EQ(log(again), log(first)) << c.rules << before << " " << under_lock;
      }
    // Neither always nor never.
    EXPECT_GT(stood, 0) << c.rules;
    EXPECT_LT(stood, 25) << c.rules;
  }
}

TEST_F(CallerRulesDecideTest, TheLogNamesTheQuotaAndTheSumCountsEveryDenial) {
  use_rules("# quotas\nQuota 2:5020/* Day Files 1\n", caller_at(1));
  files("F", 8);
  const Answer answer = decide({"F*"});
  EXPECT_EQ(sent(answer), Lines{"/a/F0001"});
  const Lines got = replies(answer);
  ASSERT_EQ(got.size(), 7u);
  EXPECT_EQ(got.back(), row("F*", "and 2 more files denied because a limit was reached."));
  EXPECT_NE(log(answer).find("+ F0002 found. It should be in /a/ and is 0kB/0 min. exceeded the "
                             "Quota of FENWA.SET line 2 for 2:5020/1.0: Quota 2:5020/* Day "
                             "Files 1\n"),
            std::string::npos)
      << log(answer);
  ASSERT_EQ(answer.Names.size(), 1u);
  // Summed denials are kept per limit kind; both summed files fall under kQuotaFiles.
  EXPECT_EQ(answer.Names[0].SummedDenials[static_cast<int>(Limit::kQuotaFiles)], 2u);
}

// Every file counts at its size when the request is answered, not at the
// size the index saw: a file replaced in place, and the file a newest-file
// magic chooses, whose index line holds no size at all.
TEST_F(CallerRulesDecideTest, LimitsAndQuotasCountTheSizeLookedAtAnswerTime) {
  const std::string limit = "found. Denied because limit reached.";
  const std::string quota = "found. Denied because quota reached.";
  // REPLACED.ZIP is indexed at 71347 bytes but is 300000 on disk: 292 kB, past the 100 kB limit.
  // SHRUNK.ZIP is indexed at 3000000 but sent at its 1000 bytes. The magics' 290000-byte targets,
  // about 283 kB, go past the 10 kB quota. Without a quota, the newest-file magic is sent whole,
  // since magic targets count against no limit.
  struct Case {
    const char* what;
    const char* rules;
    const char* request;
    Lines replies;
    std::vector<std::uint64_t> bytes;  // of the files sent
    const char* logged;
  } cases[] = {
      {"grown since the index", "", "REPLACED.ZIP", {row("REPLACED.ZIP", limit)}, {},
       "It should be in /a/ and is 292kB/5 min.exceeded maximum Kilobytes.\n"},
      {"shrunk since the index", "", "SHRUNK.ZIP", {row("SHRUNK.ZIP", "found. ")}, {1000},
       "It should be in /a/ and is 0kB/0 min.\n"},
      {"a newest-file magic", "Quota * Day Kb 10\n", "NODELIST", {row("NODELIST", quota)}, {},
       "the newest is /n/NODELIST.Z42. exceeded the Quota of FENWA.SET line 1"},
      {"a plain magic", "Quota * Day Kb 10\n", "PLAIN", {row("PLAIN", quota)}, {},
       "It is Magic /N/PLAIN.ZIP. exceeded the Quota of FENWA.SET line 1"},
      {"a newest-file magic sent", "", "NODELIST", {row("NODELIST", "found. ")}, {290000},
       "the newest is /n/NODELIST.Z42\n"},
  };
  index_ = {"REPLACED.ZIP;1;71347 ;", "SHRUNK.ZIP;1;3000000 ;", "NODELIST;/n/NODELIST.Z??;0; ",
            "PLAIN;/n/PLAIN.ZIP;0; "};
  // The test lays these files out itself, so lay_out_index_files() keeps these sizes and not the
  // index's.
  disk_.add_file("/a/REPLACED.ZIP", 300000, kFileTime);
  disk_.add_file("/a/SHRUNK.ZIP", 1000, kFileTime);
  disk_.add_file("/n/NODELIST.Z41", 100, kFileTime - 1);
  disk_.add_file("/n/NODELIST.Z42", 290000, kFileTime);
  disk_.add_file("/n/PLAIN.ZIP", 290000, kFileTime);
  for (const Case& c : cases) {
    rules_ = RequestRules{};
    use_rules(c.rules, caller_at(1));
    rules_.Limit.Kilobytes = 100;
    const Answer answer = decide({c.request});
    EXPECT_EQ(c.replies, replies(answer)) << c.what;
    std::vector<std::uint64_t> bytes;
    for (const AnswerLine& line : answer.ResultLines)
      if (line.What == Verdict::kSent) bytes.push_back(line.Bytes);
    EXPECT_EQ(c.bytes, bytes) << c.what;
    EXPECT_NE(log(answer).find(c.logged), std::string::npos) << c.what << "\n" << log(answer);
  }
}

// Under the store's lock a run answers again with the counts read there:
// from the selection it made, with no file looked at again, and that
// answer is the one a whole new decision with those counts would give.
TEST_F(CallerRulesDecideTest, UnderTheLockTheAnswerIsMadeAgainFromTheSelectionAlone) {
  use_rules("Quota * Day Files 3\nQuota 2:5020/* Week Kb 9\n", caller_at(1));
  index_ = {"A;1;2048 ;", "B;1;3072 ;", "M;/m/BIG;0; ", "C;1;1024 ;", "N;/n/NODELIST.Z??;0; "};
  disk_.add_file("/m/BIG", std::uint64_t{3} * 1024, kFileTime);
  disk_.add_file("/n/NODELIST.Z42", 2048, kFileTime);
  const auto with_counts = [&](std::int64_t used) {
    for (QuotaAccount& account : rules_.Quotas) {
      account.UsedFiles = used;
      account.UsedKb = 2 * used;
    }
  };
  // The selection is made once with zero counts. answer_of() then answers it with each locked
  // count, counted or not. It must look at no file again and must equal a whole new decide() with
  // those counts, down to QuotaKilobytes.
  for (std::int64_t under_lock = 0; under_lock <= 4; ++under_lock) {
    for (const bool uncounted : {false, true}) {
      with_counts(0);
      rules_.QuotasUncounted = false;
      decide({"*"});
      // Moved out before the next decide() overwrites selection_.
      const Selection selection = std::move(selection_);
      const std::map<std::string, int> looks = disk_.Looks;
      with_counts(under_lock);
      rules_.QuotasUncounted = uncounted;
      const Answer again = answer_of(selection, rules_);
      EXPECT_EQ(looks, disk_.Looks) << "a file was looked at again";
      const Answer whole = decide({"*"});
      EXPECT_EQ(replies(whole), replies(again)) << under_lock << uncounted;
      EXPECT_EQ(sent(whole), sent(again)) << under_lock << uncounted;
      EXPECT_EQ(log(whole), log(again)) << under_lock << uncounted;
      EXPECT_EQ(whole.QuotaKilobytes, again.QuotaKilobytes) << under_lock << uncounted;
    }
  }
}

// A file kept back is answered once, under the first name that selects
// it; what the look refuses is answered for every index line that leads
// there; where a limit and a quota would both deny a file, the limit
// answers.
TEST_F(CallerRulesDecideTest, WhatIsAnsweredForAFileThatIsNotSent) {
  const std::string quota = "found. Denied because quota reached.";
  // One used file of a one-file quota denies any governed file, and the 1 kB limit denies A's 2
  // kB. Two magic names sharing one target get a single quota denial under FILES, while a gone
  // target is answered for each of its index lines. A is denied by the limit, not the quota.
  struct Case {
    const char* what;
    std::vector<std::string> index;
    std::vector<std::string> request;
    Lines replies;
    std::vector<Limit> denied_by;
  } cases[] = {
      {"a quota denies a target two magic names share",
       {"FILES;/w/ALLFILES.TXT;0; ", "ALLFILES;/w/ALLFILES.TXT;0; "}, {"FILES", "ALLFILES"},
       {row("FILES", quota)}, {Limit::kQuotaFiles}},
      {"the target is gone", {"FILES;/w/GONE.TXT;0; ", "ALLFILES;/w/GONE.TXT;0; "},
       {"FILES", "ALLFILES"},
       {row("FILES", "found. Not available."), row("ALLFILES", "found. Not available.")},
       {Limit::kNone, Limit::kNone}},
      {"a limit and a quota", {"A;1;2048 ;"}, {"A"},
       {row("A", "found. Denied because limit reached.")}, {Limit::kKilobytes}},
  };
  // GONE.TXT stays away for every case.
  gone("/w/GONE.TXT");
  for (const Case& c : cases) {
    rules_ = RequestRules{};
    use_rules("Quota * Day Files 1\n", caller_at(1));
    rules_.Limit.Kilobytes = 1;
    rules_.Quotas[0].UsedFiles = 1;
    index_ = c.index;
    const Answer answer = decide(c.request);
    EXPECT_EQ(c.replies, replies(answer)) << c.what;
    std::vector<Limit> denied_by;
    for (const AnswerLine& line : answer.ResultLines) denied_by.push_back(line.DeniedBy);
    EXPECT_EQ(c.denied_by, denied_by) << c.what;
  }
}
