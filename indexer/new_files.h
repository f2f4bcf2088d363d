// The entries of the new-files list, newest first, in memory that stays
// flat however many files are new: entries are held up to a fixed amount,
// sorted, and each such chunk that fills goes to a temporary file (gone
// when closed, even after a crash); the chunks are merged into the list at
// the end.  Few new files never touch the disk.
#ifndef FENWA_INDEXER_NEW_FILES_H_
#define FENWA_INDEXER_NEW_FILES_H_

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class NewFilesSorter {
 public:
  // |chunk_bytes|: how much entry text is held in memory at most.
  explicit NewFilesSorter(std::size_t chunk_bytes = 4 << 20) : chunk_bytes_(chunk_bytes) {}
  ~NewFilesSorter();
  NewFilesSorter(const NewFilesSorter&) = delete;
  NewFilesSorter& operator=(const NewFilesSorter&) = delete;

  // One entry's text, and the time it is sorted by.  Entries of the same
  // time keep the order they came in.
  void add(std::int64_t time, std::string_view text);

  // Hands every entry's text to |out|, newest first.  False when a
  // temporary file could not be written or read back; error() says why.
  bool write_sorted(const std::function<void(const std::string&)>& out);

  std::uint64_t count() const { return count_; }
  const std::string& error() const { return error_; }

 private:
  struct Entry {
    std::int64_t Time;
    std::uint64_t Sequence;
    std::string Text;
  };
  struct Chunk {
    std::FILE* File;
    Entry Head;
    bool HasHead;
  };
  void sort_held();
  bool spill();
  bool compact();
  std::FILE* new_chunk();
  bool rewind_chunk(std::FILE* f);
  bool write_entry(std::FILE* f, const Entry& entry);
  bool read_entry(std::FILE* f, Entry* entry);
  bool merge_chunks(const std::function<void(const Entry&)>& emit);
  void fail();

  std::size_t chunk_bytes_;
  std::vector<Entry> held_;
  std::size_t held_bytes_ = 0;
  std::vector<std::FILE*> chunks_;
  std::uint64_t count_ = 0;
  std::string error_;
};

#endif  // FENWA_INDEXER_NEW_FILES_H_
