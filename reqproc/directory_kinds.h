// The kinds of the entries of the directories a request hits, read from
// the directories themselves.  Checking a file before it is sent costs a
// status call; where a request hits many files of one directory, one read
// of the directory, which records the kind of every entry, costs less.
// The bigger a directory, the more hits it takes before it is read, so
// that a few hits in a huge directory never pay for reading all of it.
#ifndef FENWA_REQPROC_DIRECTORY_KINDS_H_
#define FENWA_REQPROC_DIRECTORY_KINDS_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "file_status.h"

class DirectoryKinds {
 public:
  // The kind of |name| in |directory|, the directory numbered |number| in
  // the index (1 to |directory_count|); kUnknown until reading it pays, when
  // it records no kind, and when the read did not find the name: a status
  // call answers then, for a file made since, and for a name that a
  // case-blind file system finds in other letters.
  platform::FileKind kind(long number, const std::string& directory, std::string_view name);

  explicit DirectoryKinds(std::size_t directory_count) : directories_(directory_count + 1) {}

 private:
  struct Directory {
    unsigned Hits = 0;
    unsigned ReadAfterHits = 0;  // 0 until the first hit
    std::uint64_t Size = 0;      // what it takes on disk
  };
  // One directory as read.  The index builder writes a directory's files
  // in the order the directory gives them, so the next hit is most often
  // the entry after the last one.
  struct Listing {
    struct Entry {
      std::uint32_t Offset;  // into Names
      std::uint32_t Length;
      platform::FileKind Kind;
    };
    long Number = 0;  // 0: holds no directory
    std::string Names;  // every name, one after the other
    std::vector<Entry> Entries;
    std::size_t Next = 0;  // the entry after the last one found
    unsigned Misses = 0;   // hits that were not the next entry
    std::unordered_map<std::string_view, std::size_t> Positions;  // made at the second miss

    std::string_view name(std::size_t i) const {
      return std::string_view(Names).substr(Entries[i].Offset, Entries[i].Length);
    }
    platform::FileKind find(std::string_view name);
  };

  void plan(Directory* directory, const std::string& path);
  // Reads |path| into one of the listings; nullptr when it cannot be read.
  Listing* read(long number, const Directory& directory, const std::string& path);
  Listing* listing_of(long number);

  std::vector<Directory> directories_;  // by number
  // The index holds each directory's files together, so two listings are
  // enough; their memory is used again for the next directories.
  Listing listings_[2];
  unsigned next_listing_ = 0;
};

#endif  // FENWA_REQPROC_DIRECTORY_KINDS_H_
