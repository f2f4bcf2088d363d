// The name lookup "LOOKUP.KLT": the lines of the name index sorted by
// their names, so that a request for a name, or for names that begin with
// a known text, reads the lines it may select and no others.
//
// Binary, numbers in 8 bytes, least significant byte first:
//   bytes 0-7    "KLTSORT1"
//   bytes 8-15   the generation of the index stamp once the index it
//                belongs to is complete (see index_stamp.h)
//   bytes 16-23  the size of that name index in bytes
//   bytes 24-31  the number of entries
//   then one entry per line of the name index: the offset of the line's
//   first byte.  Entries are sorted by the line's name (the text before
//   its first ";") in capital letters, compared byte by byte as unsigned
//   numbers, and entries of equal names by offset.
//   then one check number for each block of 512 entries (the last block
//   may be shorter): see lookup_block_check().
//
// The index builder writes it beside the name index and publishes it in
// the same replacement.  It is only a way into the name index, never a
// source of lines: a reader checks that it belongs to the name index it
// opened (generation and size), takes every line from the name index
// itself and checks each line it reads against the order; any doubt and
// it reads the name index whole, as it would without the lookup.  Every
// block a search reads is checked first, so that a lookup damaged where a
// search goes can neither send it astray nor hide lines from it.
#ifndef FENWA_COMMON_NAME_LOOKUP_H_
#define FENWA_COMMON_NAME_LOOKUP_H_

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

extern const char kNameLookupFileName[];  // "LOOKUP.KLT"

constexpr std::size_t kNameLookupHeaderSize = 32;
constexpr std::size_t kNameLookupEntrySize = 8;
constexpr std::size_t kNameLookupBlockEntries = 512;

struct NameLookupHeader {
  std::uint64_t Generation = 0;
  std::uint64_t NameIndexSize = 0;
  std::uint64_t Entries = 0;
};

std::string encode_name_lookup_header(const NameLookupHeader& header);

// The part of a name-index line that the lookup sorts by: its name in
// capital letters.
std::string lookup_key(std::string_view name);

// The check number of a block of entries, from its offsets in order: for
// each, the number so far XOR the offset, times 0x100000001B3 (modulo
// 2^64), starting from 0xCBF29CE484222325.
std::uint64_t lookup_block_check(const std::uint64_t* offsets, std::size_t count);

// Blocks of a lookup of |entries| entries.
inline std::uint64_t lookup_blocks(std::uint64_t entries) {
  return (entries + kNameLookupBlockEntries - 1) / kNameLookupBlockEntries;
}

// Reads the entries of a lookup file.
class NameLookupReader {
 public:
  enum class Opened {
    kOpened,
    kMissing,     // no lookup file
    kOtherIndex,  // it belongs to another name index
    kDamaged,     // it is not a lookup file, or not a whole one
  };

  NameLookupReader() = default;
  ~NameLookupReader();
  NameLookupReader(const NameLookupReader&) = delete;
  NameLookupReader& operator=(const NameLookupReader&) = delete;

  // Opens the file at |path| and reads its header.
  bool open(const std::string& path);
  // Whether the opened file is a whole lookup of the name index of
  // |generation| and |name_index_size| bytes.
  Opened check(std::uint64_t generation, std::uint64_t name_index_size);

  std::uint64_t entries() const { return header_.Entries; }
  // The offsets of entries |first| to |first| + |count| - 1; false when
  // they cannot be read, their blocks fail their checks, or one lies past
  // the end of the name index.
  bool read(std::uint64_t first, std::size_t count, std::vector<std::uint64_t>* offsets);
  // The offset of entry |number|.
  bool read(std::uint64_t number, std::uint64_t* offset);

 private:
  // The offsets of block |number|, read and checked once.
  const std::vector<std::uint64_t>* block(std::uint64_t number);

  std::FILE* file_ = nullptr;
  bool header_read_ = false;
  std::uint64_t file_size_ = 0;
  NameLookupHeader header_;
  std::unordered_map<std::uint64_t, std::vector<std::uint64_t>> blocks_;
};

#endif  // FENWA_COMMON_NAME_LOOKUP_H_
