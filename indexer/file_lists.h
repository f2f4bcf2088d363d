// The file lists kltidx2 writes beside the index: all files of the open
// areas, area by area, and the files of the last days, newest first.  Both
// are written under private temporary names and put in place with the
// index.  Memory stays flat in the number of files: the all-files list is
// written area by area as it comes, the new-files list sorted in chunks.
#ifndef FENWA_INDEXER_FILE_LISTS_H_
#define FENWA_INDEXER_FILE_LISTS_H_

#include <cstdint>
#include <string>
#include <vector>

#include "catalogue.h"
#include "files_bbs.h"
#include "index_writer.h"
#include "list_format.h"
#include "new_files.h"

extern const char kAllFilesListName[];  // "ALLFILES.TXT"
extern const char kNewFilesListName[];  // "NEWFILES.TXT"

// A file of the directory being listed, as the directory search found it.
struct ListedFile {
  std::string Name;
  std::string CapitalName;  // as callers see it, to sort and find it by
  std::uint64_t Size = 0;
  std::int64_t ModifiedTime = 0;  // seconds since 1970-01-01 00:00 UTC
  // Where its description lies among the directory's descriptions.
  std::size_t DescriptionAt = 0;
  std::size_t DescriptionSize = 0;
};

struct ListHeader {
  std::string Node;  // "2:240/1, Ada Lovelace", or empty when not known
  std::int64_t Now = 0;
  int NewFilesDays = 14;
};

class FileLists {
 public:
  FileLists() = default;
  FileLists(const FileLists&) = delete;
  FileLists& operator=(const FileLists&) = delete;

  // Creates both temporary files and writes their headers.
  bool create(const std::string& all_path, const std::string& new_path, const ListHeader& header);
  // The files of the directory at |path| (its closing separator included),
  // in any order: sorted, described from its FILES.BBS and headed by its
  // DIR.BBS, as |descriptions| names them.
  void add_directory(const std::string& path, const DescriptionFiles& descriptions,
                     std::vector<ListedFile>* files);
  // The catalogue that lists the same files, area by area; not owned.
  void set_catalogue(Catalogue* catalogue) { catalogue_ = catalogue; }
  // Writes the new-files list and both ends, and pushes everything to the
  // disk; false when a write failed.
  bool finish();
  // Renames both over the lists they replace.
  bool commit();

  bool ok() const { return failure_.none(); }
  const std::string& failed_path() const { return failure_.Path; }
  const std::string& failure() const { return failure_.Reason; }
  const std::string& all_path() const { return all_.path(); }
  const std::string& new_path() const { return new_.path(); }
  std::uint64_t all_count() const { return all_count_; }
  std::uint64_t new_count() const { return sorter_.count(); }

 private:
  void note_sorter_failure();
  void describe_files(const std::string& files_bbs);
  void add_area(const std::string& path, const std::string& heading);

  WriteFailure failure_;
  ReplacingOutput all_{&failure_};
  ReplacingOutput new_{&failure_};
  std::int64_t new_since_ = 0;
  NewFilesSorter sorter_;
  ListDates dates_;
  std::uint64_t all_count_ = 0;
  std::string area_text_;
  // The directory being listed: its files in the order of the lists, and
  // their descriptions end to end.
  std::vector<ListedFile*> order_;
  std::string descriptions_;
  Catalogue* catalogue_ = nullptr;
};

#endif  // FENWA_INDEXER_FILE_LISTS_H_
