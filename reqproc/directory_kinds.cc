#include "directory_kinds.h"

#include <algorithm>

namespace {

using platform::FileKind;

// A directory is read once the hits in it pass both bounds.  A status call
// costs about as much as reading ten entries, and a directory takes some
// 20 to 40 bytes on disk per entry; one hit per 4 KB of directory is one
// per 100 to 200 entries.  Should no further hit come, the read cost some
// fifteen times the status calls it saved; a request that has got that far
// most often hits many more, and a few hits in a huge directory never pay
// for reading it.
constexpr unsigned kFewestHitsBeforeReading = 32;
constexpr std::uint64_t kDirectoryBytesPerHit = 4096;

}  // namespace

void DirectoryKinds::plan(Directory* directory, const std::string& path) {
  const platform::FileStatus status = platform::file_status(path);
  directory->Size = status.Size;
  directory->ReadAfterHits =
      status.Kind != FileKind::kDirectory
          ? ~0u
          : static_cast<unsigned>(std::min<std::uint64_t>(
                ~0u, std::max<std::uint64_t>(kFewestHitsBeforeReading,
                                             status.Size / kDirectoryBytesPerHit)));
}

DirectoryKinds::Listing* DirectoryKinds::listing_of(long number) {
  for (Listing& listing : listings_)
    if (listing.Number == number) return &listing;
  return nullptr;
}

DirectoryKinds::Listing* DirectoryKinds::read(long number, const Directory& directory,
                                              const std::string& path) {
  Listing& listing = listings_[next_listing_];
  next_listing_ = (next_listing_ + 1) % 2;
  listing.Number = 0;
  listing.Names.clear();
  listing.Entries.clear();
  listing.Positions.clear();
  listing.Next = 0;
  listing.Misses = 0;
  // A directory takes some more bytes on disk than its names, and at least
  // a dozen per entry.
  listing.Names.reserve(directory.Size);
  listing.Entries.reserve(directory.Size / 12);
  const bool read = platform::list_directory_kinds(path, [&](std::string_view name, FileKind kind) {
    if (listing.Names.size() + name.size() > ~std::uint32_t{0}) return;
    listing.Entries.push_back(Listing::Entry{static_cast<std::uint32_t>(listing.Names.size()),
                                             static_cast<std::uint32_t>(name.size()), kind});
    listing.Names.append(name);
  });
  if (!read) return nullptr;
  listing.Number = number;
  return &listing;
}

FileKind DirectoryKinds::Listing::find(std::string_view wanted) {
  std::size_t position = Next;
  if (position >= Entries.size() || name(position) != wanted) {
    if (++Misses <= 1) {
      // The hits before the read put the first one after it somewhere in
      // the middle: one pass finds it.  Only an index in another order than
      // the directory's needs the table.
      for (position = 0; position < Entries.size() && name(position) != wanted; ++position) {
      }
      if (position == Entries.size()) return FileKind::kUnknown;
    } else {
      if (Positions.empty()) {
        Positions.reserve(Entries.size());
        for (std::size_t i = 0; i < Entries.size(); ++i) Positions.emplace(name(i), i);
      }
      const auto found = Positions.find(wanted);
      if (found == Positions.end()) return FileKind::kUnknown;
      position = found->second;
    }
  }
  Next = position + 1;
  return Entries[position].Kind;
}

FileKind DirectoryKinds::kind(long number, const std::string& path, std::string_view name) {
  if (number < 1 || static_cast<std::size_t>(number) >= directories_.size())
    return FileKind::kUnknown;
  Listing* listing = listing_of(number);
  if (!listing) {
    Directory& directory = directories_[number];
    if (directory.ReadAfterHits == 0) plan(&directory, path);
    if (++directory.Hits < directory.ReadAfterHits) return FileKind::kUnknown;
    listing = read(number, directory, path);
    if (!listing) {
      directory.ReadAfterHits = ~0u;
      return FileKind::kUnknown;
    }
  }
  return listing->find(name);
}
