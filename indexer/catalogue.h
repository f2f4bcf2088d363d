// The catalogue kltidx2 writes beside the file lists when the settings ask
// for it: every file of the lists, with its checksums, once for programs
// ("CATALOG.TSV") and once for browsers ("CATALOG.HTM").  Both are written
// under private temporary names and put in place with the index.
//
// CATALOG.TSV, one file a line, each line closed by LF:
//
//   # FENWA catalogue 1: name area size time changed crc32 sha256 description
//   README.TXT<TAB>/srv/files/pub/<TAB>1234<TAB>1714567890<TAB>...<TAB>First line\nSecond
//   #end 1
//
// Fields are separated by one tab.  In name, area and description a
// backslash, a tab, a line end or any other control byte is written as an
// escape (\\ \t \n \r \xHH), so no text of a file name or a FILES.BBS can
// make a field or a line of its own; the lines of a description are joined
// by \n.  size is in bytes, time the modification time in seconds since
// 1970 UTC, changed the status change time in nanoseconds (what tells the
// next build that the file is still the one summed), crc32 the CRC-32 as a
// TIC file's "Crc" line gives it (8 hex digits in capitals), sha256 64 hex
// digits in small letters.  A file that could not be read has "-" for both
// sums and 0 for changed.  The last line counts the files: a file without
// it was not written whole.
#ifndef FENWA_INDEXER_CATALOGUE_H_
#define FENWA_INDEXER_CATALOGUE_H_

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "index_writer.h"
#include "list_format.h"

extern const char kCatalogueName[];      // "CATALOG.TSV"
extern const char kCataloguePageName[];  // "CATALOG.HTM"
extern const char kCatalogueHeader[];    // its first line, LF included

// |text| as a field of the catalogue: escaped as above.
std::string catalogue_field(std::string_view text);
// |text| as the text of an HTML page: markup escaped, LF a line break, a
// tab a blank, other control bytes dropped, bytes from 0x80 by their
// numbers.
std::string html_escaped(std::string_view text);

// The sums of one file and what identified the file when it was summed.
struct FileSums {
  std::uint64_t Size = 0;
  std::int64_t ModifiedTime = 0;
  std::int64_t ChangeTime = 0;  // 0: unknown, never the same file again
  std::string Crc32;            // empty when the file could not be read
  std::string Sha256;
};

// The sums of the previous catalogue, by area and name as its fields
// write them.  A catalogue that is damaged in any way is not used at all:
// a wrong sum would be published as the file's.
class PreviousSums {
 public:
  // Reads the catalogue at |path|; false, with the reason, when there is
  // none or it cannot be trusted (then nothing is kept).
  bool read(const std::string& path, std::string* reason);
  // The sums kept for the file, when it is still the one that was summed.
  const FileSums* find(const std::string& key, std::uint64_t size, std::int64_t modified,
                       std::int64_t changed) const;
  std::size_t size() const { return sums_.size(); }

 private:
  bool take_line(std::string_view line, std::string* reason);
  std::unordered_map<std::string, FileSums> sums_;
};

// Sums the file at |path|, read in bounded chunks; false, with the
// reason, when it cannot be read or changed while it was read.
bool sum_file(const std::string& path, std::uint64_t size, FileSums* sums, std::string* reason);

class Catalogue {
 public:
  using Warn = std::function<void(const std::string& path, const std::string& text)>;

  Catalogue(const std::string& tsv_path, const std::string& html_path, Warn warn)
      : tsv_path_(tsv_path), html_path_(html_path), warn_(std::move(warn)) {}
  Catalogue(const Catalogue&) = delete;
  Catalogue& operator=(const Catalogue&) = delete;

  // Reads the previous catalogue for its sums, then creates both
  // temporary files; false when they cannot be made.
  bool create(const std::string& node, std::int64_t now);
  void begin_area(const std::string& heading);
  void add_file(const std::string& area_path, const FileEntry& file);
  void end_area();
  bool finish();
  bool commit();

  bool ok() const { return failure_.none(); }
  const std::string& failed_path() const { return failure_.Path; }
  const std::string& failure() const { return failure_.Reason; }
  std::uint64_t count() const { return count_; }
  std::uint64_t summed() const { return summed_; }
  std::uint64_t reused() const { return reused_; }

 private:
  FileSums sums_of(const std::string& area_path, const std::string& key, const FileEntry& file);

  std::string tsv_path_, html_path_;
  Warn warn_;
  WriteFailure failure_;
  ReplacingOutput tsv_{&failure_};
  ReplacingOutput html_{&failure_};
  PreviousSums previous_;
  ListDates dates_;
  std::string line_, row_;
  bool in_area_ = false;
  std::uint64_t count_ = 0, summed_ = 0, reused_ = 0;
};

#endif  // FENWA_INDEXER_CATALOGUE_H_
