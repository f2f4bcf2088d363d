#include "lookup_writer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "name_lookup.h"
#include "text.h"

namespace {

constexpr std::size_t kWriteBuffer = 1 << 16;

// Eight bytes at |bytes|, the first most significant.
std::uint64_t key_word(const unsigned char* bytes) {
  std::uint64_t word = 0;
  for (std::size_t i = 0; i < 8; ++i) word = word << 8 | bytes[i];
  return word;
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
  const std::size_t at = keys_.size();
  keys_.append(name.data(), name.size());
  for (std::size_t i = at; i < keys_.size(); ++i) keys_[i] = to_capital(keys_[i]);
  unsigned char start[16] = {};  // NUL past the end of the key
  std::memcpy(start, keys_.data() + at, std::min(sizeof start, name.size()));
  entries_.push_back(Entry{key_word(start), key_word(start + 8), offset,
                           static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(name.size())});
}

bool LookupWriter::finish(std::uint64_t generation, std::uint64_t name_index_size) {
  if (output_.file()) std::setvbuf(output_.file(), nullptr, _IOFBF, kWriteBuffer);
  write_to(generation, name_index_size,
           [this](const char* bytes, std::size_t length) { output_.write(bytes, length); });
  return output_.sync();
}

void LookupWriter::write_to(std::uint64_t generation, std::uint64_t name_index_size,
                            const std::function<void(const char*, std::size_t)>& write) {
  const char* const keys = keys_.data();
  // A key shorter than sixteen bytes is padded with NUL, which no name
  // holds, so equal words mean equal first sixteen bytes of both keys.
  // The words alone order most entries; only entries that share them are
  // then ordered by the rest of their keys, which lie scattered in memory.
  const auto by_words = [](const Entry& a, const Entry& b) {
    return a.KeyStart != b.KeyStart ? a.KeyStart < b.KeyStart : a.KeyNext < b.KeyNext;
  };
  const auto by_rest = [keys](const Entry& a, const Entry& b) {
    const std::uint32_t common = std::min(a.KeyLength, b.KeyLength);
    if (common > 16) {
      const int order = std::memcmp(keys + a.KeyAt + 16, keys + b.KeyAt + 16, common - 16);
      if (order != 0) return order < 0;
    }
    if (a.KeyLength != b.KeyLength) return a.KeyLength < b.KeyLength;
    return a.Offset < b.Offset;
  };
  std::sort(entries_.begin(), entries_.end(), by_words);
  for (auto group = entries_.begin(); group != entries_.end();) {
    const auto end = std::find_if(group + 1, entries_.end(),
                                  [&](const Entry& e) { return by_words(*group, e); });
    if (end - group > 1) std::sort(group, end, by_rest);
    group = end;
  }
  // No stamp of a complete index has generation 0.
  if (too_large_) {
    entries_.clear();
    generation = 0;
  }
  const std::string header = encode_name_lookup_header(
      NameLookupHeader{generation, name_index_size, static_cast<std::uint64_t>(entries_.size())});
  write(header.data(), header.size());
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
    write(bytes, count * kNameLookupEntrySize);
    checks.push_back(lookup_block_check(offsets, count));
  }
  for (std::uint64_t check : checks) {
    put_number(check, bytes);
    write(bytes, kNameLookupEntrySize);
  }
  std::vector<Entry>().swap(entries_);
  std::string().swap(keys_);
}
