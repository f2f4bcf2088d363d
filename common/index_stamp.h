// The index stamp "STAMP.KLT": how the request processor knows that the
// name index and the directory index it opened come from one run of the
// index builder, and where the open directories end.
//
// The stamp is one line, "<generation> <last open directory>" and CR LF.
// The builder writes every new file beside its old one, and then, each
// step a rename:
//   1. the stamp with the next generation, an odd number: being replaced;
//   2. the directory index, the name index and the file lists;
//   3. the stamp with the generation after that, even: complete.
// A reader takes the stamp, opens both indexes and takes the stamp again:
// when both readings are the same even generation, no replacement touched
// the files in between, so the pair belongs together.  No lock is taken,
// so nobody can stall a session by holding one.
#ifndef FENWA_COMMON_INDEX_STAMP_H_
#define FENWA_COMMON_INDEX_STAMP_H_

#include <cstdint>
#include <string>

extern const char kIndexStampFileName[];  // "STAMP.KLT"

struct IndexStamp {
  std::uint64_t Generation = 0;
  // Directories 1 to this number are open to every caller, the ones behind
  // it secured-only.  0 when there are no open ones.
  long LastOpenDirectory = 0;

  bool being_replaced() const { return Generation % 2 == 1; }
  bool operator==(const IndexStamp& other) const {
    return Generation == other.Generation && LastOpenDirectory == other.LastOpenDirectory;
  }
  bool operator!=(const IndexStamp& other) const { return !(*this == other); }
};

enum class StampReadResult {
  kRead,
  kMissing,   // an index built without a stamp: nothing is known
  kUnusable,  // there, but not a stamp
};

StampReadResult read_index_stamp(const std::string& path, IndexStamp* stamp);

// The bytes of the stamp file.
std::string encode_index_stamp(const IndexStamp& stamp);

#endif  // FENWA_COMMON_INDEX_STAMP_H_
