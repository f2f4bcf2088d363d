// "SOURCES.KLT" in the base directory: what the last complete index was
// built from, so that `kltidx2 --if-changed` can tell without reading a
// directory whether a rebuild would change anything.
//
// One line per source, LF ends, behind a first line
//   "FENWA SOURCES 3 <version> <run start> <generation of STAMP.KLT>":
//   "list <hash> <path>"     the three lists in the order of the command line
//   "bytes <hash> <path>"    FENWA.SET and FENWA.CNF (hash: FNV-1a of the bytes,
//                            "missing" when there is no file)
//   "stat <kind> <size> <modified> <changed> <path>"
//                            every listed directory and every description
//                            file read (modified: seconds since 1970;
//                            changed: the status change time, nanoseconds
//                            since 1970)
// and a last line "end <number of source lines>": a record cut short by a
// full disk or a crash, even between two lines, is not taken for one that
// names fewer sources.
// A directory's modification time moves whenever a file in it is added,
// removed or renamed.  Copies and archives set it back (`tar x`, `rsync -t`,
// `cp -p`, `touch -r`), and setting it moves the status change time, which
// nothing sets back: a change shows in one of the two.  The change time is
// kept as finely as the file system keeps it, so that a change in the
// second of the reading shows, too.  Whatever changed in the second of a reading, or
// after the run began, cannot be told apart from what was read: a time
// that late counts as a change, so the next check rebuilds once more.
//
// The record is written after STAMP.KLT is complete and names its
// generation: a record of an earlier run, or of a run that stopped half
// way, never matches the stamp.
#ifndef FENWA_INDEXER_SOURCES_RECORD_H_
#define FENWA_INDEXER_SOURCES_RECORD_H_

#include <cstdint>
#include <string>
#include <vector>

extern const char kSourcesFileName[];  // "SOURCES.KLT"

class SourcesRecord {
 public:
  explicit SourcesRecord(std::int64_t run_start) : run_start_(run_start) {}

  void add_list(const std::string& path);
  void add_bytes(const std::string& path);
  void add_status(const std::string& path);

  std::string encode(std::uint64_t generation) const;

 private:
  std::int64_t run_start_;
  std::vector<std::string> lines_;
};

// Why the index must be built again, or empty when the record at
// |record_path| still tells the truth about the sources and the index
// stamp at |stamp_path|, for these three lists and setting files (the
// paths of FENWA.SET and FENWA.CNF), which the record must name in this
// order, before any status.
std::string reason_to_rebuild(const std::string& record_path, const std::string& stamp_path,
                              const std::vector<std::string>& lists,
                              const std::vector<std::string>& setting_files);

#endif  // FENWA_INDEXER_SOURCES_RECORD_H_
