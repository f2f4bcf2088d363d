// The name index and the directory index of one run of the index builder,
// opened together.  The builder replaces both by renames and marks the
// replacement in the index stamp (see index_stamp.h); a run of the
// processor takes the stamp, opens the name index, reads the directory
// index whole, opens the name lookup and takes the stamp again.  Only when both readings are the
// same complete generation do the two files belong together; otherwise it
// tries again for a few seconds.  Once open, later replacements cannot
// touch what the run reads.
#ifndef FENWA_REQPROC_INDEX_SNAPSHOT_H_
#define FENWA_REQPROC_INDEX_SNAPSHOT_H_

#include <functional>
#include <memory>
#include <string>

#include "index_files.h"
#include "name_lookup.h"

struct IndexPaths {
  std::string NameIndex;
  std::string DirIndex;
  std::string Stamp;
  std::string Lookup;  // empty: none is looked for
};

// How long a run waits for a replacement to end before it gives up.
constexpr unsigned kIndexWaitMs = 5000;

class IndexSnapshot {
 public:
  enum class Outcome {
    kOpened,
    kNoNameIndex,    // NAMES.KLT cannot be opened
    kBeingReplaced,  // the stamp kept changing, or stayed odd, for kIndexWaitMs
    kBadStamp,       // STAMP.KLT is there but holds no stamp
  };

  // Opens the pair; |sleep_ms| waits between attempts.
  Outcome open(const IndexPaths& paths, const std::function<void(unsigned)>& sleep_ms);

  NameIndexReader& names() { return *names_; }
  // nullptr when DIRS.KLT could not be read.
  const DirectoryIndex* directories() const { return dirs_loaded_ ? &dirs_ : nullptr; }
  // False for an index without a stamp, built by hand or by an older
  // builder: then nothing is known about which directories are open.
  bool has_stamp() const { return has_stamp_; }
  // Directories 1 to this number are open, those behind secured-only.
  long last_open_directory() const { return last_open_directory_; }
  // The name lookup, when it belongs to this name index (kOpened); only
  // an index with a stamp can have one.
  NameLookupReader::Opened lookup_state() const { return lookup_state_; }
  NameLookupReader& lookup() { return *lookup_; }

 private:
  // Whether the lookup opened belongs to the name index opened, which
  // |generation| of the stamp marks complete.
  void check_lookup(std::uint64_t generation);

  std::unique_ptr<NameIndexReader> names_;
  std::unique_ptr<NameLookupReader> lookup_;
  NameLookupReader::Opened lookup_state_ = NameLookupReader::Opened::kMissing;
  DirectoryIndex dirs_;
  bool dirs_loaded_ = false;
  bool has_stamp_ = false;
  long last_open_directory_ = 0;
};

#endif  // FENWA_REQPROC_INDEX_SNAPSHOT_H_
