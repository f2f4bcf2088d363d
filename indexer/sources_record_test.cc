/*
 * Tests reason_to_rebuild against records made by SourcesRecord, both as written and after
 * deliberate edits. Each case gets a fresh Sources in its own scratch directory. A lambda changes
 * the sources and returns the record's bytes, which are written as SOURCES.KLT before the reason
 * is asked for. The answer is compared word for word with the case's expected reason. The helpers
 * split a record into LF lines and replace, insert or join them to build cut, damaged, reordered
 * and mismatched records. On POSIX, a second test puts a FIFO where the record belongs.
 */
#include "sources_record.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "file_status.h"
#include "file_util.h"
#include "index_stamp.h"
#include "scratch_dir.h"
#include "text.h"
#include "version.h"
#ifndef _WIN32
#include <sys/stat.h>

#include "fifo_guard.h"
#endif

namespace {

namespace fs = std::filesystem;

// The generation in the stamp that Sources writes and in every record it encodes; cases that name
// 4 or 7 instead make the record belong to another index.
constexpr std::uint64_t kGeneration = 6;
#ifdef _WIN32
// The name has a blank, so a status line's path is more than one word; the other branch also adds
// bytes outside ASCII, which reasons show through printable.
constexpr char kAreaName[] = "pub area";
#else
// A blank, a letter in UTF-8 and a byte of a code page.
constexpr char kAreaName[] = "pub area \xc3\xa9\x84";
#endif

// The sources of a small build: an area with its FILES.BBS, the three
// lists, FENWA.SET, and a FENWA.CNF that is missing.
class Sources {
 public:
  // Builds an area holding FILES.BBS, three lists of which only the first names the area, and
  // FENWA.SET. FENWA.CNF is never written, so add_bytes records it as missing.
  Sources() {
    area_ = dir_.file(kAreaName);
    EXPECT_TRUE(make_directory(area_));
    files_bbs_ = area_ + platform::kPathSeparator + "FILES.BBS";
    write_file(files_bbs_, "A.ZIP  the first\r\n");
    // The order matters: records name the lists in this order, and reason() passes lists_ in the
    // same order, so swapping two of them reads as other lists.
    lists_ = {dir_.file("dirs.lst"), dir_.file("alias.lst"), dir_.file("secure.lst")};
    write_file(lists_[0], area_ + "\n");
    write_file(lists_[1], "");
    write_file(lists_[2], "");
    write_file(settings(), "FileLists yes\n");
    // The stamp carries kGeneration, the same generation encode() writes, so an unedited record
    // matches it.
    write_file(stamp_path(), encode_index_stamp(IndexStamp{kGeneration, 1}));
    // Later than anything a case does to the sources: what the sources
    // are when the reader looks decides, not when they were made (the
    // time of a directory cannot be set back everywhere).
    run_start_ = static_cast<std::int64_t>(std::time(nullptr)) + 60;
  }

  const std::string& area() const { return area_; }
  const std::string& files_bbs() const { return files_bbs_; }
  // FENWA.CNF, by contrast, is only ever named by path and never created.
  std::string settings() const { return dir_.file("FENWA.SET"); }
  std::string stamp_path() const { return dir_.file("STAMP.KLT"); }
  std::string record_path() const { return dir_.file("SOURCES.KLT"); }
  // The non-const overload lets a case reorder the lists after its record was made.
  std::vector<std::string>& lists() { return lists_; }
  const std::vector<std::string>& lists() const { return lists_; }
  std::int64_t run_start() const { return run_start_; }

  // The record as kltidx2 writes it, of a run that began at |run_start|.
  std::string record(std::int64_t run_start) const {
    // Lines come out in this order: header 0, lists 1 to 3, FENWA.SET 4, FENWA.CNF 5, area 6,
    // FILES.BBS 7, then "end 7", since seven source lines were added; kSettingsLine and the other
    // constants depend on this order.
    SourcesRecord record(run_start);
    for (const std::string& list : lists_) record.add_list(list);
    record.add_bytes(settings());
    record.add_bytes(dir_.file("FENWA.CNF"));
    record.add_status(area_);
    record.add_status(files_bbs_);
    return record.encode(kGeneration);
  }
  // Uses run_start_, 60 seconds ahead, so no source's time falls in or after the run's second.
  std::string record() const { return record(run_start_); }

  // The setting files go in the order the record names them: FENWA.SET, then FENWA.CNF.
  std::string reason() const {
    return reason_to_rebuild(record_path(), stamp_path(), lists_,
                             {settings(), dir_.file("FENWA.CNF")});
  }
  // Overwrites whatever stands at the record path, so each call checks exactly |record_bytes|.
  std::string reason(const std::string& record_bytes) const {
    write_file(record_path(), record_bytes);
    return reason();
  }

 private:
  // Declared first, so it exists before the constructor body builds paths in it; every path below
  // lies inside it.
  ScratchDir dir_;
  std::string area_, files_bbs_;
  std::vector<std::string> lists_;
  std::int64_t run_start_ = 0;
};

// Line numbers in the record of Sources.
constexpr std::size_t kHeader = 0, kSettingsLine = 4, kAreaLine = 6, kFilesBbsLine = 7;

// Seconds since 1970, the unit of the record's modified field and of the run start.
std::int64_t modified(const std::string& path) {
  return platform::file_status(path).ModificationTime;
}

// Splits on LF only, so a CR stays in its line. A final LF adds no empty line, and a tail without
// LF is kept: "a\nb" and "a\nb\n" both give {"a", "b"}, and "" gives none.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0, end;
  while ((end = text.find('\n', start)) != std::string::npos) {
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

// Ends every line with LF, so joined(lines_of(r)) gives back r for any record that ends in LF.
std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// The record with its line |n| (0: the header) given to |edit|.
std::string with_line(const std::string& text, std::size_t n,
                      const std::function<std::string(const std::string&)>& edit) {
  // at() throws when |n| is past the last line, so a case that addresses a missing line fails
  // instead of editing nothing.
  std::vector<std::string> lines = lines_of(text);
  lines.at(n) = edit(lines.at(n));
  return joined(lines);
}

// The record with |line| put in before its line |n|.
std::string inserted(const std::string& text, std::size_t n, const std::string& line) {
  std::vector<std::string> lines = lines_of(text);
  // |n| equal to the number of lines appends after the last one.
  lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(n), line);
  return joined(lines);
}

// Puts |line| in place of line |n|, whatever that line held.
std::string with_line(const std::string& text, std::size_t n, const std::string& line) {
  std::vector<std::string> lines = lines_of(text);
  lines.at(n) = line;
  return joined(lines);
}

// Only the first occurrence is replaced; the expectation flags a |from| that is absent, so a case
// cannot silently leave the record as written.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(std::string::npos, at) << from << " in " << text;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// The search resumes after the inserted text, so a replacement that contains |from| is not
// rescanned: "\n" to "\r\n" turns each LF into CR LF once.
std::string replaced_all(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
    text.replace(at, from.size(), to);
  return text;
}

// The status line of |path| as recorded, with the fields given in place of
// the true ones.
std::string status_line(const std::string& path, const std::string& kind,
                        const std::string& size, const std::string& time,
                        const std::string& changed = "") {
  // An empty field takes the file's true value, so a case changes only the field it names and the
  // rest still match.
  const platform::FileStatus status = platform::file_status(path);
  return "stat " + (kind.empty() ? std::to_string(static_cast<int>(status.Kind)) : kind) + " " +
         (size.empty() ? std::to_string(status.Size) : size) + " " +
         (time.empty() ? std::to_string(status.ModificationTime) : time) + " " +
         (changed.empty() ? std::to_string(platform::status_change_time(path)) : changed) + " " +
         path;
}

// The record of |s| with the line of its area replaced.
std::string with_area_line(const Sources& s, const std::string& kind, const std::string& size,
                           const std::string& time, const std::string& changed = "") {
  // Leaves every line but the area's as encode() wrote it.
  return with_line(s.record(), kAreaLine, status_line(s.area(), kind, size, time, changed));
}

// |fields| is what follows the version, "<run start> <generation>" in a full header.
std::string header(const std::string& fields) {
  return std::string("FENWA SOURCES 3 ") + kVersionText + " " + fields;
}

// Given by a case that puts something else than a record in its place.
const char kLeftAsIs[] = "(left as it is)";

// Each case gets a Sources of its own, so what one case changes never reaches another.
struct Case {
  const char* what;
  // Changes the sources, then gives the bytes of the record, or kLeftAsIs.
  std::function<std::string(Sources&)> record;
  // Why to rebuild; "" when nothing changed.
  std::function<std::string(const Sources&)> reason;
};

// For cases whose expected reason names no path.
std::function<std::string(const Sources&)> says(const std::string& reason) {
  return [reason](const Sources&) { return reason; };
}

// Reasons name paths through printable, so the expectation must too; the area's name has bytes
// outside ASCII.
std::function<std::string(const Sources&)> area_says(const std::string& what) {
  return [what](const Sources& s) { return printable(s.area()) + what; };
}

// These texts must equal what reason_to_rebuild returns, character for character.
const char kDamaged[] = "the record is damaged";
const char kIncomplete[] = "the record is incomplete";
const char kOtherVersion[] = "the record is of another version";
const char kOtherIndex[] = "the index is not the one recorded";
const char kOtherLists[] = "other lists than last time";
const char kNoRecord[] = "no record of the last complete index";

TEST(SourcesRecordTest, RebuildsUnlessTheRecordMatchesTheSourcesExactly) {
  const Case cases[] = {
      {"the record as written", [](Sources& s) { return s.record(); }, says("")},

      // The header.
      {"another form of record",
       [](Sources& s) { return replaced(s.record(), "SOURCES 3 ", "SOURCES 2 "); },
       says(kOtherVersion)},
      {"another version of the program",
       [](Sources& s) { return replaced(s.record(), kVersionText, "0.994OS2"); },
       says(kOtherVersion)},
      {"no header",
       [](Sources& s) { return "NAMES\n" + s.record(); }, says(kDamaged)},
      {"a header without its generation",
       [](Sources& s) {
         // Gives the run start alone, dropping the generation field.
         return with_line(s.record(), kHeader, header(std::to_string(s.run_start())));
       },
       says(kDamaged)},
      {"a header with a field too many",
       [](Sources& s) {
         return with_line(s.record(), kHeader, [](const std::string& l) { return l + " 1"; });
       },
       says(kDamaged)},
      {"a header with a blank too many",
       [](Sources& s) {
         return with_line(s.record(), kHeader, [](const std::string& l) { return l + " "; });
       },
       says(kDamaged)},
      {"a run start with a sign",
       [](Sources& s) {
         return with_line(s.record(), kHeader, [&](const std::string&) {
           return header("+" + std::to_string(s.run_start()) + " 6");
         });
       },
       says(kDamaged)},
      {"a run start before any time",
       [](Sources& s) {
         // The lowest value of a 64-bit signed integer, which a careless negation or range check
         // could let through.
         return with_line(s.record(), kHeader,
                          [](const std::string&) { return header("-9223372036854775808 6"); });
       },
       says(kDamaged)},
      {"a generation past the largest number",
       [](Sources& s) {
         return with_line(s.record(), kHeader, [&](const std::string&) {
           // This is 2^64 + 6: a parse that wrapped around would read 6, the stamp's generation,
           // and take the record for a match.
           return header(std::to_string(s.run_start()) + " 18446744073709551622");
         });
       },
       says(kDamaged)},
      {"a generation with garbage",
       [](Sources& s) {
         // Turns the generation into "6x".
         return with_line(s.record(), kHeader, [](const std::string& l) { return l + "x"; });
       },
       says(kDamaged)},
      {"CR LF line ends",
       [](Sources& s) { return replaced_all(s.record(), "\n", "\r\n"); }, says(kDamaged)},

      // Cut short by a full disk or a crash, or edited by hand.
      {"an empty file", [](Sources&) { return std::string(); }, says(kIncomplete)},
      {"a header cut short", [](Sources&) { return std::string("FENWA SOURCES 3"); },
       says(kIncomplete)},
      {"the header alone",
       [](Sources& s) { return lines_of(s.record())[kHeader] + "\n"; }, says(kIncomplete)},
      {"cut after a whole line, with a source changed since",
       [](Sources& s) {
         std::vector<std::string> lines = lines_of(s.record());
         lines.resize(kFilesBbsLine);
         write_file(s.files_bbs(), "B.ZIP  the second\r\n");
         return joined(lines);
       },
       says(kIncomplete)},
      {"cut inside a path",
       [](Sources& s) {
         std::string record = s.record();
         // Ends the record after "FILES", inside the last source line and without an LF.
         return record.substr(0, record.find("FILES.BBS") + 5);
       },
       says(kIncomplete)},
      {"the last line without its LF",
       [](Sources& s) {
         std::string record = s.record();
         return record.substr(0, record.size() - 1);
       },
       says(kIncomplete)},
      {"a line lost",
       [](Sources& s) {
         std::vector<std::string> lines = lines_of(s.record());
         // The end still counts 7 while six source lines remain.
         lines.erase(lines.begin() + kFilesBbsLine);
         return joined(lines);
       },
       says(kDamaged)},
      {"a list lost",
       [](Sources& s) {
         std::vector<std::string> lines = lines_of(s.record());
         // Drops the second list while the end still counts 7; the expected reason shows the lists
         // are compared before the count.
         lines.erase(lines.begin() + 2);
         return joined(lines);
       },
       says(kOtherLists)},
      {"the settings line lost, and the end counting one less",
       [](Sources& s) {
         // With the settings line gone and the count made right, the record names FENWA.CNF as its
         // only setting file; that mismatch is reported, not the change written to FENWA.SET.
         std::vector<std::string> lines = lines_of(s.record());
         lines.erase(lines.begin() + kSettingsLine);
         lines.back() = "end 6";
         write_file(s.settings(), "FileLists no\n");
         return joined(lines);
       },
       says("other setting files than last time")},
      {"the settings of another base directory",
       [](Sources& s) {
         return with_line(s.record(), kSettingsLine,
                          [](const std::string& l) { return replaced(l, "FENWA.SET", "OLD.SET"); });
       },
       says("other setting files than last time")},
      {"the area's line before the settings",
       [](Sources& s) {
         std::vector<std::string> lines = lines_of(s.record());
         // Setting files must come before any status, so a status between lists and settings reads
         // as other setting files.
         std::swap(lines[kSettingsLine], lines[kAreaLine]);
         return joined(lines);
       },
       says("other setting files than last time")},
      {"a list among the statuses",
       [](Sources& s) {
         // Copies the first list line before the end and raises the count to 8; the count agrees,
         // but a list after the statuses is damage.
         return replaced(s.record(), "\nend 7\n", "\n" + lines_of(s.record())[1] + "\nend 8\n");
       },
       says(kDamaged)},
      {"a line twice",
       [](Sources& s) {
         // The duplicate area line is inserted just before the original one.
         return inserted(s.record(), kAreaLine, lines_of(s.record())[kAreaLine]);
       },
       says(kDamaged)},
      {"an end that counts one line more",
       [](Sources& s) { return replaced(s.record(), "\nend 7\n", "\nend 8\n"); },
       says(kDamaged)},
      {"a line after the end",
       [](Sources& s) { return s.record() + lines_of(s.record())[kAreaLine] + "\n"; },
       says(kDamaged)},
      {"two records",
       [](Sources& s) { return s.record() + s.record(); }, says(kDamaged)},

      // The index the record belongs to.
      {"the record of another index",
       [](Sources& s) {
         // A whole record naming generation 4 while the stamp holds 6.
         return with_line(s.record(), kHeader, [&](const std::string&) {
           return header(std::to_string(s.run_start()) + " 4");
         });
       },
       says(kOtherIndex)},
      {"an index half replaced",
       [](Sources& s) {
         // Writes a stamp of the next generation and a record naming that same generation; the
         // expected reason shows this alone does not make the record match.
         write_file(s.stamp_path(), encode_index_stamp(IndexStamp{kGeneration + 1, 1}));
         return with_line(s.record(), kHeader, [&](const std::string&) {
           return header(std::to_string(s.run_start()) + " 7");
         });
       },
       says(kOtherIndex)},
      {"no index stamp",
       [](Sources& s) {
         // Without a stamp, no record can match one.
         std::remove(s.stamp_path().c_str());
         return s.record();
       },
       says(kOtherIndex)},

      // The lines of sources.
      {"a line of an unknown kind",
       [](Sources& s) { return inserted(s.record(), kAreaLine, "note " + s.area()); },
       says(kDamaged)},
      {"an empty line", [](Sources& s) { return inserted(s.record(), kAreaLine, ""); },
       says(kDamaged)},
      {"a status without its path",
       [](Sources& s) {
         // Cuts the line just before the area's path, leaving "stat <kind> <size> <modified>
         // <changed> ".
         return with_line(s.record(), kAreaLine,
                          [&](const std::string& l) { return l.substr(0, l.rfind(s.area())); });
       },
       says(kDamaged)},
      {"a kind of file that is none",
       [](Sources& s) { return with_area_line(s, "9", "", ""); }, says(kDamaged)},
      {"a size with a sign",
       [](Sources& s) { return with_area_line(s, "", "+0", ""); }, says(kDamaged)},
      {"a negative size",
       [](Sources& s) { return with_area_line(s, "", "-1", ""); }, says(kDamaged)},
      {"a size with garbage",
       [](Sources& s) { return with_area_line(s, "", "4096x", ""); }, says(kDamaged)},
      {"a time past the largest number",
       [](Sources& s) { return with_area_line(s, "", "", "99999999999999999999"); },
       says(kDamaged)},
      {"a status without its change time",
       [](Sources& s) {
         // Writes four fields, without the change time, followed by the path.
         return with_line(s.record(), kAreaLine, [&](const std::string&) {
           const platform::FileStatus status = platform::file_status(s.area());
           return "stat " + std::to_string(static_cast<int>(status.Kind)) + " " +
                  std::to_string(status.Size) + " " + std::to_string(status.ModificationTime) +
                  " " + s.area();
         });
       },
       says(kDamaged)},
      {"a change time with garbage",
       [](Sources& s) { return with_area_line(s, "", "", "", "12x"); }, says(kDamaged)},
      {"a kind past the largest number",
       [](Sources& s) { return with_area_line(s, "4294967299", "", ""); }, says(kDamaged)},
      // The path is all after one blank: what is left cannot be found.
      {"two blanks before a path",
       [](Sources& s) {
         // The expected reason begins with a blank: the path read back is " " followed by the
         // area.
         return with_line(s.record(), kAreaLine, [&](const std::string& l) {
           return replaced(l, " " + s.area(), "  " + s.area());
         });
       },
       [](const Sources& s) { return " " + printable(s.area()) + " has changed"; }},
      {"a hash cut short",
       [](Sources& s) {
         // After "bytes " (six characters), this drops the fifth character of the hash.
         return with_line(s.record(), kSettingsLine,
                          [](const std::string& l) { return l.substr(0, 10) + l.substr(11); });
       },
       says(kDamaged)},
      {"a NUL in a path",
       [](Sources& s) {
         return with_line(s.record(), kFilesBbsLine, [](const std::string& l) {
           // The length is given because a NUL-terminated literal would end at its first byte.
           return replaced(l, "FILES.BBS", std::string("\0FILES.BBS", 10));
         });
       },
       says(kDamaged)},
      {"a line longer than any path",
       [](Sources& s) {
         // A path of 2^20 letters after a root slash, in an otherwise well-formed status line.
         return inserted(s.record(), kAreaLine, "stat 0 0 0 0 /" + std::string(1 << 20, 'a'));
       },
       says(kDamaged)},

      // The lists named on the command line.
      {"other lists than recorded",
       [](Sources& s) {
         // The record is made before the swap, so it still names the lists in their first order.
         std::string record = s.record();
         std::swap(s.lists()[1], s.lists()[2]);
         return record;
       },
       says(kOtherLists)},
      {"a list changed",
       [](Sources& s) {
         std::string record = s.record();
         // The list keeps its path and position; only its bytes change, so its hash no longer
         // matches.
         write_file(s.lists()[1], "M /x\n");
         return record;
       },
       [](const Sources& s) { return printable(s.lists()[1]) + " has changed"; }},

      // What the sources are now.
      {"the settings changed",
       [](Sources& s) {
         std::string record = s.record();
         write_file(s.settings(), "FileLists no\n");
         return record;
       },
       [](const Sources& s) { return printable(s.settings()) + " has changed"; }},
      {"a directory that is now a file",
       [](Sources& s) {
         std::string record = s.record();
         // The path stays the same, but its kind changes from a directory to an empty file.
         fs::remove_all(s.area());
         write_file(s.area(), "");
         return record;
       },
       area_says(" has changed")},
      {"a description file that vanished",
       [](Sources& s) {
         std::string record = s.record();
         std::remove(s.files_bbs().c_str());
         // Its directory as it is now: only the file tells.
         return with_line(record, kAreaLine, status_line(s.area(), "", "", ""));
       },
       [](const Sources& s) { return printable(s.files_bbs()) + " has changed"; }},
      // Copies and archives set the modification time back; the change
      // time tells.
      {"a description file rewritten at its size, its time set back",
       [](Sources& s) {
         std::string record = s.record();
         // The new text is the same length as the old, and the modification time is put back, so
         // only the change time differs.
         const fs::file_time_type time = fs::last_write_time(s.files_bbs());
         write_file(s.files_bbs(), "B.ZIP  the other\r\n");
         fs::last_write_time(s.files_bbs(), time);
         return record;
       },
       [](const Sources& s) { return printable(s.files_bbs()) + " has changed"; }},
#ifndef _WIN32  // the standard library sets no directory's time on Windows
      {"a file added to a directory, its time set back",
       [](Sources& s) {
         // Adding a file moves the area's modification time, which is then set back; only the
         // change time can tell.
         std::string record = s.record();
         const fs::file_time_type time = fs::last_write_time(s.area());
         write_file(s.area() + platform::kPathSeparator + "B.ZIP", "b");
         fs::last_write_time(s.area(), time);
         return record;
       },
       area_says(" has changed")},
#endif
      // A change in the second of the reading leaves the time as it was.
      {"a directory modified in the second before the run",
       [](Sources& s) { return s.record(modified(s.area()) + 1); },
       area_says(" changed while it was read")},
      {"a directory modified at the run's own second",
       [](Sources& s) { return s.record(modified(s.area())); },
       area_says(" changed while it was read")},
      {"a directory modified after the run began",
       [](Sources& s) { return s.record(modified(s.area()) - 100); },
       area_says(" changed while it was read")},
      {"every source modified two seconds before the run",
       [](Sources& s) {
         // With the later of the two modification times at m, a run start of m + 2 gives no
         // reason, while the cases above at m + 1, m and m - 100 count as changed while read.
         return s.record(std::max(modified(s.area()), modified(s.files_bbs())) + 2);
       },
       says("")},

      // What stands in the record's place.
      {"no record",
       [](Sources& s) {
         // Returning kLeftAsIs keeps the loop from writing a record over the removed path.
         std::remove(s.record_path().c_str());
         return kLeftAsIs;
       },
       says(kNoRecord)},
      {"a directory in the record's place",
       [](Sources& s) {
         // A directory at the record's path counts as no record, not as a damaged one.
         EXPECT_TRUE(make_directory(s.record_path()));
         return kLeftAsIs;
       },
       says(kNoRecord)},
  };
  // Each iteration builds a new Sources, and so a new scratch directory, a new stamp and a new run
  // start.
  for (const Case& c : cases) {
    Sources sources;
    const std::string record = c.record(sources);
    // Compares contents with kLeftAsIs. Only such cases skip writing the record; every other
    // case's bytes are written first.
    EXPECT_EQ(c.reason(sources), record == kLeftAsIs ? sources.reason() : sources.reason(record))
        << c.what;
  }
}

#ifndef _WIN32
// Opening a FIFO for reading can wait for a writer; the answer must still be "no record".
TEST(SourcesRecordTest, AFifoInTheRecordsPlaceIsNoRecord) {
  Sources sources;
  ASSERT_EQ(0, mkfifo(sources.record_path().c_str(), 0600));
  // The guard stays alive across the call; had_to_unblock at the end must report that it never had
  // to step in.
  FifoGuard guard(sources.record_path(), 2000);
  EXPECT_EQ(kNoRecord, sources.reason());
  EXPECT_FALSE(guard.had_to_unblock());
}
#endif

}  // namespace
