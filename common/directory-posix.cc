// Directory search on POSIX.
#include "platform.h"

namespace platform {

DirectorySearch::DirectorySearch(const std::string& directory)
    : directory_(directory), handle_(nullptr) {}

DirectorySearch::~DirectorySearch() {}

bool DirectorySearch::next(DirectoryEntry*) { return false; }

}  // namespace platform
