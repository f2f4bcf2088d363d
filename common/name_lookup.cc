/*
 * Writes the 32-byte header of a name lookup and reads such a file back for a search. open() reads
 * the header and the file size, and check() compares them with the name index in use. read()
 * bounds entries only by the header's count, which check() is the one to compare with the file's
 * size. Each read() goes through block(), which fetches a block of up to 512 offsets with its
 * check number, verifies it and keeps it in blocks_, so later reads in that block touch the file
 * no more.
 */
#include "name_lookup.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "platform.h"
#include "regular_file.h"
#include "text.h"

const char kNameLookupFileName[] = "LOOKUP.KLT";

namespace {

constexpr char kMagic[] = "KLTSORT1";
constexpr std::size_t kMagicLength = 8;

// Least significant byte first, as the format sets: 0x0102 goes out as 02 01 and six zero bytes.
void put_number(std::uint64_t value, char* at) {
  for (int i = 0; i < 8; ++i) at[i] = static_cast<char>(value >> (8 * i) & 0xFF);
}

std::uint64_t get_number(const unsigned char* at) {
  std::uint64_t value = 0;
  for (int i = 7; i >= 0; --i) value = value << 8 | at[i];
  return value;
}

// Plain fseek takes a long: a file past its reach is not read at all.
bool seek(std::FILE* file, std::uint64_t offset) {
  // An offset above LONG_MAX fails here instead of turning negative in the cast.
  return offset <= static_cast<std::uint64_t>(LONG_MAX) &&
         std::fseek(file, static_cast<long>(offset), SEEK_SET) == 0;
}

}  // namespace

std::string encode_name_lookup_header(const NameLookupHeader& header) {
  std::string bytes(kNameLookupHeaderSize, '\0');
  std::memcpy(&bytes[0], kMagic, kMagicLength);
  put_number(header.Generation, &bytes[8]);
  put_number(header.NameIndexSize, &bytes[16]);
  put_number(header.Entries, &bytes[24]);
  return bytes;
}

std::string lookup_key(std::string_view name) { return to_capitals(name); }

std::uint64_t lookup_block_check(const std::uint64_t* offsets, std::size_t count) {
  std::uint64_t check = 0xCBF29CE484222325ULL;
  for (std::size_t i = 0; i < count; ++i) check = (check ^ offsets[i]) * 0x100000001B3ULL;
  return check;
}

NameLookupReader::~NameLookupReader() {
  if (file_) std::fclose(file_);
}

bool NameLookupReader::open(const std::string& path) {
  // Beside the index in the base directory: a link or a FIFO put there is
  // no lookup of ours, and the request scans.
  file_ = platform::open_regular_file(path, platform::Links::kRefuse);
  if (!file_) return false;
  unsigned char bytes[kNameLookupHeaderSize];
  // The header counts only when all 32 bytes came and the magic matches; otherwise header_ keeps
  // its zeros, so entries() is 0 and every single-entry read() fails.
  header_read_ = std::fread(bytes, 1, sizeof bytes, file_) == sizeof bytes &&
                 std::memcmp(bytes, kMagic, kMagicLength) == 0;
  if (header_read_) {
    header_.Generation = get_number(bytes + 8);
    header_.NameIndexSize = get_number(bytes + 16);
    header_.Entries = get_number(bytes + 24);
  }
  // open() still returns true after a bad header, and check() reports it as damaged; file_size_
  // stays 0 when the size cannot be told, which check() then takes as a mismatch.
  if (std::fseek(file_, 0, SEEK_END) == 0) {
    const long size = std::ftell(file_);
    if (size >= 0) file_size_ = static_cast<std::uint64_t>(size);
  }
  return true;
}

NameLookupReader::Opened NameLookupReader::check(std::uint64_t generation,
                                                 std::uint64_t name_index_size) {
  if (!file_) return Opened::kMissing;
  if (!header_read_) return Opened::kDamaged;
  // Example of the size test below: a 400-byte name index allows at most 100 entries, and 100
  // entries need 32 + (100 + 1) * 8 = 840 bytes, one block with one check number.
  if (header_.Generation != generation || header_.NameIndexSize != name_index_size)
    return Opened::kOtherIndex;
  // Every line takes at least three ";" and its LF, so no more entries
  // than that can fit; the test also keeps the sum below from overflowing.
  if (header_.Entries > name_index_size / 4 ||
      file_size_ != kNameLookupHeaderSize + (header_.Entries + lookup_blocks(header_.Entries)) *
                                                kNameLookupEntrySize)
    return Opened::kDamaged;
  return Opened::kOpened;
}

const std::vector<std::uint64_t>* NameLookupReader::block(std::uint64_t number) {
  // A block that failed its check is not stored, so a later call reads and tests it again.
  const auto known = blocks_.find(number);
  if (known != blocks_.end()) return &known->second;
  // Example: with 1000 entries, block 1 holds entries 512 to 999, 488 of them, read from byte 32 +
  // 512 * 8 = 4128; its check is the second number after the entries, at 32 + 1000 * 8 + 8 = 8040.
  const std::uint64_t first = number * kNameLookupBlockEntries;
  if (first >= header_.Entries) return nullptr;
  const std::size_t count = static_cast<std::size_t>(
      std::min<std::uint64_t>(kNameLookupBlockEntries, header_.Entries - first));
  unsigned char bytes[kNameLookupBlockEntries * kNameLookupEntrySize];
  unsigned char check[kNameLookupEntrySize];
  const std::uint64_t checks_at =
      kNameLookupHeaderSize + header_.Entries * kNameLookupEntrySize;
  if (!seek(file_, kNameLookupHeaderSize + first * kNameLookupEntrySize) ||
      std::fread(bytes, kNameLookupEntrySize, count, file_) != count ||
      !seek(file_, checks_at + number * kNameLookupEntrySize) ||
      std::fread(check, 1, sizeof check, file_) != sizeof check)
    return nullptr;
  std::vector<std::uint64_t> offsets(count);
  for (std::size_t i = 0; i < count; ++i) offsets[i] = get_number(bytes + i * kNameLookupEntrySize);
  if (lookup_block_check(offsets.data(), count) != get_number(check)) return nullptr;
  return &blocks_.emplace(number, std::move(offsets)).first->second;
}

bool NameLookupReader::read(std::uint64_t first, std::size_t count,
                            std::vector<std::uint64_t>* offsets) {
  offsets->clear();
  // The subtraction keeps first + count from overflowing; first equal to the entry count with
  // count 0 gives an empty, successful read.
  if (first > header_.Entries || count > header_.Entries - first) return false;
  offsets->reserve(count);
  for (std::uint64_t number = first; number < first + count; ++number) {
    std::uint64_t offset;
    if (!read(number, &offset)) return false;
    offsets->push_back(offset);
  }
  return true;
}

bool NameLookupReader::read(std::uint64_t number, std::uint64_t* offset) {
  if (number >= header_.Entries) return false;
  const std::vector<std::uint64_t>* offsets = block(number / kNameLookupBlockEntries);
  if (!offsets) return false;
  *offset = (*offsets)[number % kNameLookupBlockEntries];
  // An offset at or past the name index's end cannot begin a line of it, so the read fails even
  // though its block checked out.
  return *offset < header_.NameIndexSize;
}
