// The index builder's side of the index stamp: it opens a replacement of
// the index with an odd generation and closes it with the even one after,
// so that a request processor never pairs files of two runs (see
// index_stamp.h).
#ifndef FENWA_COMMON_STAMP_WRITER_H_
#define FENWA_COMMON_STAMP_WRITER_H_

#include <string>

#include "index_stamp.h"

class StampWriter {
 public:
  explicit StampWriter(std::string path) : path_(std::move(path)) {}

  // The generation that complete_replacement() will write, when no other
  // run replaces the index first: what files written beforehand name to
  // say which index they belong to.
  std::uint64_t next_complete_generation() const;
  // Writes the next odd generation: from now on a reader distrusts the
  // files.  False, error() saying why, when the stamp cannot be written.
  bool begin_replacement(long last_open_directory);
  // Writes the even generation after it: the files belong together again.
  bool complete_replacement();
  // Puts back the stamp that was there before begin_replacement(), or none
  // when there was none; only right for a replacement that changed no file.
  bool cancel_replacement();

  const std::string& error() const { return error_; }
  // The generation last written.
  std::uint64_t generation() const { return current_.Generation; }

 private:
  bool write(const IndexStamp& stamp);

  std::string path_;
  StampReadResult previous_result_ = StampReadResult::kMissing;
  IndexStamp previous_;
  IndexStamp current_;
  std::string error_;
};

#endif  // FENWA_COMMON_STAMP_WRITER_H_
