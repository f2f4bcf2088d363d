#include "lookup_writer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "name_lookup.h"
#include "text.h"

namespace {

constexpr std::size_t kWriteBuffer = 1 << 16;

std::uint64_t key_start(std::string_view key) {
  std::uint64_t start = 0;
  for (std::size_t i = 0; i < 8; ++i)
    start = start << 8 | (i < key.size() ? static_cast<unsigned char>(key[i]) : 0);
  return start;
}

void put_number(std::uint64_t value, char* at) {
  for (std::size_t i = 0; i < kNameLookupEntrySize; ++i)
    at[i] = static_cast<char>(value >> (8 * i) & 0xFF);
}

}  // namespace

void LookupWriter::add(std::string_view name, std::uint64_t offset) {
  if (too_large_ || keys_.size() + name.size() > UINT32_MAX) {
    too_large_ = true;
    return;
  }
  Entry entry{0, offset, static_cast<std::uint32_t>(keys_.size()),
              static_cast<std::uint32_t>(name.size())};
  for (char c : name) keys_.push_back(to_capital(c));
  entry.KeyStart = key_start(std::string_view(keys_).substr(entry.KeyAt));
  entries_.push_back(entry);
}

bool LookupWriter::finish(std::uint64_t generation, std::uint64_t name_index_size) {
  const char* const keys = keys_.data();
  // A key shorter than eight bytes is padded with NUL, which no name holds,
  // so equal starts mean equal first eight bytes of both keys.
  std::sort(entries_.begin(), entries_.end(), [keys](const Entry& a, const Entry& b) {
    if (a.KeyStart != b.KeyStart) return a.KeyStart < b.KeyStart;
    const std::uint32_t common = std::min(a.KeyLength, b.KeyLength);
    if (common > 8) {
      const int order = std::memcmp(keys + a.KeyAt + 8, keys + b.KeyAt + 8, common - 8);
      if (order != 0) return order < 0;
    }
    if (a.KeyLength != b.KeyLength) return a.KeyLength < b.KeyLength;
    return a.Offset < b.Offset;
  });
  if (output_.file()) std::setvbuf(output_.file(), nullptr, _IOFBF, kWriteBuffer);
  // No stamp of a complete index has generation 0.
  if (too_large_) {
    entries_.clear();
    generation = 0;
  }
  output_.write(encode_name_lookup_header(
      NameLookupHeader{generation, name_index_size, static_cast<std::uint64_t>(entries_.size())}));
  // Written a block at a time, each block's check number kept for the end.
  std::vector<std::uint64_t> checks;
  std::uint64_t offsets[kNameLookupBlockEntries];
  char bytes[kNameLookupBlockEntries * kNameLookupEntrySize];
  for (std::size_t first = 0; first < entries_.size(); first += kNameLookupBlockEntries) {
    const std::size_t count = std::min(kNameLookupBlockEntries, entries_.size() - first);
    for (std::size_t i = 0; i < count; ++i) {
      offsets[i] = entries_[first + i].Offset;
      put_number(offsets[i], bytes + i * kNameLookupEntrySize);
    }
    output_.write(bytes, count * kNameLookupEntrySize);
    checks.push_back(lookup_block_check(offsets, count));
  }
  for (std::uint64_t check : checks) {
    put_number(check, bytes);
    output_.write(bytes, kNameLookupEntrySize);
  }
  std::vector<Entry>().swap(entries_);
  std::string().swap(keys_);
  return output_.sync();
}
