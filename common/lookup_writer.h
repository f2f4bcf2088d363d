// Writing the name lookup "LOOKUP.KLT" (see name_lookup.h) while the name
// index is written: every line is noted with its offset, and the sorted
// entries go out once the name index is whole.
#ifndef FENWA_COMMON_LOOKUP_WRITER_H_
#define FENWA_COMMON_LOOKUP_WRITER_H_

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "index_writer.h"

class LookupWriter {
 public:
  explicit LookupWriter(WriteFailure* failure) : output_(failure) {}

  bool create(const std::string& path) { return output_.create(path); }
  // The line of |name| that begins |offset| bytes into the name index.
  void add(std::string_view name, std::uint64_t offset);
  // Sorts and writes the entries, for a name index of |name_index_size|
  // bytes that becomes complete with |generation|, and pushes them to the
  // disk under the temporary name.
  bool finish(std::uint64_t generation, std::uint64_t name_index_size);
  bool commit() { return output_.commit(); }
  // What finish() writes, handed to |write| piece by piece instead; the
  // entries are gone afterwards.
  void write_to(std::uint64_t generation, std::uint64_t name_index_size,
                const std::function<void(const char*, std::size_t)>& write);
  void abandon() { output_.abandon(); }

 private:
  // The first sixteen bytes of the key, most significant first, settle
  // most comparisons without a look at the keys themselves: many names of
  // an archive share their first eight.
  struct Entry {
    std::uint64_t KeyStart;
    std::uint64_t KeyNext;
    std::uint64_t Offset;
    std::uint32_t KeyAt;  // into keys_
    std::uint32_t KeyLength;
  };

  ReplacingOutput output_;
  std::vector<Entry> entries_;
  std::string keys_;
  // More key bytes than an entry can point into: the lookup is written as
  // one that belongs to no index, and readers read the name index whole.
  bool too_large_ = false;
};

#endif  // FENWA_COMMON_LOOKUP_WRITER_H_
