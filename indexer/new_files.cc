/*
 * Sorts the new-files entries newest first without holding them all in memory: add() numbers each
 * entry and holds it until the held size reaches chunk_bytes_, then spill() sorts the held entries
 * and writes them to a tmpfile chunk. write_sorted() sorts in memory when nothing was spilled;
 * otherwise it spills the rest and merges every chunk's head through a priority queue. Once 64
 * chunks are open, compact() merges them into one before the next spill. The first failure is kept
 * in error_, and later steps stop on it.
 */
#include "new_files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <queue>

#include "platform.h"

namespace {

// No entry of a list is anywhere near this long; a length beyond it can
// only come from a damaged file.
constexpr std::uint64_t kMaxEntry = 1 << 24;
// Chunks open at once; more are first merged into one, so that a huge list
// never runs out of open files.
constexpr std::size_t kMaxChunks = 64;

// Newest first; of the same time, the one that came first.
bool comes_before(std::int64_t time_a, std::uint64_t sequence_a, std::int64_t time_b,
                  std::uint64_t sequence_b) {
  if (time_a != time_b) return time_a > time_b;
  // The sequence number keeps arrival order among equal times, because std::sort and the merge are
  // not stable by themselves.
  return sequence_a < sequence_b;
}

bool write_number(std::FILE* f, std::uint64_t value) {
  unsigned char bytes[8];
  // Little-endian: byte i holds bits 8i to 8i+7, and read_number puts them back from byte 7 down.
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<unsigned char>(value >> (8 * i));
  return std::fwrite(bytes, 1, 8, f) == 8;
}

bool read_number(std::FILE* f, std::uint64_t* value) {
  unsigned char bytes[8];
  if (std::fread(bytes, 1, 8, f) != 8) return false;
  *value = 0;
  for (int i = 7; i >= 0; --i) *value = (*value << 8) | bytes[i];
  return true;
}

}  // namespace

NewFilesSorter::~NewFilesSorter() {
  // Temporary files vanish with their last close.
  for (std::FILE* f : chunks_) std::fclose(f);
}

void NewFilesSorter::fail() {
  // Only the first error is kept, so the cause is not replaced by a later one.
  if (error_.empty()) error_ = platform::last_error();
}

void NewFilesSorter::add(std::int64_t time, std::string_view text) {
  held_.push_back(Entry{time, count_++, std::string(text)});
  // Counting sizeof(Entry) as well makes many short or empty texts fill a chunk too; with
  // chunk_bytes_ 1 every add() spills.
  held_bytes_ += text.size() + sizeof(Entry);
  if (held_bytes_ >= chunk_bytes_) spill();
}

void NewFilesSorter::sort_held() {
  std::sort(held_.begin(), held_.end(), [](const Entry& a, const Entry& b) {
    return comes_before(a.Time, a.Sequence, b.Time, b.Sequence);
  });
}

bool NewFilesSorter::write_entry(std::FILE* f, const Entry& entry) {
  if (!write_number(f, static_cast<std::uint64_t>(entry.Time)) ||
      !write_number(f, entry.Sequence) || !write_number(f, entry.Text.size()) ||
      std::fwrite(entry.Text.data(), 1, entry.Text.size(), f) != entry.Text.size()) {
    fail();
    return false;
  }
  return true;
}

std::FILE* NewFilesSorter::new_chunk() {
  errno = 0;
  // std::tmpfile() files are removed when closed or when the program ends normally.
  std::FILE* f = std::tmpfile();
  if (!f) fail();
  return f;
}

bool NewFilesSorter::rewind_chunk(std::FILE* f) {
  errno = 0;
  // Flushed and sought to the start, the stream goes from writing to reading at its first entry.
  if (std::fflush(f) == 0 && std::fseek(f, 0, SEEK_SET) == 0) return true;
  fail();
  return false;
}

bool NewFilesSorter::spill() {
  if (!error_.empty()) return false;
  if (chunks_.size() >= kMaxChunks && !compact()) return false;
  sort_held();
  std::FILE* f = new_chunk();
  if (!f) return false;
  // Pushed before it is written, so the destructor still closes it when a write fails.
  chunks_.push_back(f);
  for (const Entry& entry : held_)
    if (!write_entry(f, entry)) return false;
  if (!rewind_chunk(f)) return false;
  held_.clear();
  // clear() keeps the vector's capacity; shrink_to_fit() asks for it to be released between
  // chunks.
  held_.shrink_to_fit();
  held_bytes_ = 0;
  return true;
}

bool NewFilesSorter::compact() {
  std::FILE* merged = new_chunk();
  if (!merged) return false;
  // A failed write records its error through fail(), which stops the merge loop and is checked
  // below.
  const bool written = merge_chunks([this, merged](const Entry& entry) {
    write_entry(merged, entry);
  });
  for (std::FILE* f : chunks_) std::fclose(f);
  // The old chunks are closed even when the merge failed, and only the merged file is kept, so the
  // destructor closes each file once.
  chunks_.assign(1, merged);
  return written && error_.empty() && rewind_chunk(merged);
}

bool NewFilesSorter::read_entry(std::FILE* f, Entry* entry) {
  std::uint64_t time, length;
  errno = 0;
  // Running out of bytes before an entry starts is a chunk's normal end; only a stream error
  // counts as a failure.
  if (!read_number(f, &time)) {
    if (std::ferror(f)) fail();
    return false;
  }
  if (!read_number(f, &entry->Sequence) || !read_number(f, &length) || length > kMaxEntry) {
    error_ = "a temporary file of the new-files list was cut short";
    return false;
  }
  entry->Time = static_cast<std::int64_t>(time);
  entry->Text.resize(length);
  if (length != 0 && std::fread(&entry->Text[0], 1, length, f) != length) {
    error_ = "a temporary file of the new-files list was cut short";
    return false;
  }
  return true;
}

bool NewFilesSorter::merge_chunks(const std::function<void(const Entry&)>& emit) {
  std::vector<Chunk> heads;
  heads.reserve(chunks_.size());
  for (std::FILE* f : chunks_) {
    Chunk chunk{f, {}, false};
    chunk.HasHead = read_entry(f, &chunk.Head);
    heads.push_back(std::move(chunk));
  }
  // std::priority_queue keeps the greatest element on top, so the comparison is reversed: the top
  // is the head that comes first.
  auto later = [&heads](std::size_t a, std::size_t b) {
    return comes_before(heads[b].Head.Time, heads[b].Head.Sequence, heads[a].Head.Time,
                        heads[a].Head.Sequence);
  };
  std::priority_queue<std::size_t, std::vector<std::size_t>, decltype(later)> queue(later);
  for (std::size_t i = 0; i < heads.size(); ++i)
    if (heads[i].HasHead) queue.push(i);
  // Stops on the first error, including one raised inside emit.
  while (!queue.empty() && error_.empty()) {
    const std::size_t i = queue.top();
    queue.pop();
    emit(heads[i].Head);
    heads[i].HasHead = read_entry(heads[i].File, &heads[i].Head);
    if (heads[i].HasHead) queue.push(i);
  }
  return error_.empty();
}

bool NewFilesSorter::write_sorted(const std::function<void(const std::string&)>& out) {
  if (!error_.empty()) return false;
  // No chunk means spill() never ran, so every entry is still held.
  if (chunks_.empty()) {
    // Everything fits in memory: no temporary file at all.
    sort_held();
    for (const Entry& entry : held_) out(entry.Text);
    return true;
  }
  // The entries still held become the last chunk, and their sequence numbers keep ties in order
  // across chunks.
  if (!held_.empty() && !spill()) return false;
  return merge_chunks([&out](const Entry& entry) { out(entry.Text); });
}
