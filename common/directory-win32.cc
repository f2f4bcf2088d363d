// Directory search on Windows: FindFirstFile/FindNextFile over "*", in the
// order the file system keeps, with kind, attributes and 64-bit size in
// each entry, so no further call per file.
//
// Names are wide in the file system and are handed on in the ANSI code
// page, the code page of every other path the programs see.  A name that
// the code page cannot spell exactly would lead to a file that cannot be
// opened; such a file is offered under its short 8.3 name when the volume
// keeps one, and left out when it does not.
#include "directory.h"

#include "win32_util.h"

#include <algorithm>

#include <windows.h>

namespace platform {

// '<' and '>' are not allowed in a Windows path, so no file lies below.
const char kNoDirectory[] = "<>\\";

namespace {

using win32::exact_ansi;
using win32::unix_time;
using win32::wide;

struct Search {
  HANDLE handle = INVALID_HANDLE_VALUE;
  WIN32_FIND_DATAW found;
  bool have_found = false;  // |found| holds an entry not yet looked at
};

Search* as_search(void* handle) { return static_cast<Search*>(handle); }

std::string with_separator(const std::string& directory) {
  if (directory.empty() || directory.back() == '\\' || directory.back() == '/') return directory;
  return directory + '\\';
}

bool is_offered(const WIN32_FIND_DATAW& data) {
  const DWORD excluded = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                         FILE_ATTRIBUTE_DEVICE;
  return (data.dwFileAttributes & excluded) == 0;
}

// A symbolic link to a file: the search reports the link; its size and
// time are the target's, and a link whose target is missing or a directory
// is no file.
bool through_link(const std::wstring& path, std::uint64_t* size, std::int64_t* modified) {
  HANDLE h = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info;
  const bool ok = GetFileInformationByHandle(h, &info) &&
                  (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  CloseHandle(h);
  if (ok) {
    *size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    *modified = unix_time(info.ftLastWriteTime);
  }
  return ok;
}

}  // namespace

// |directory_| keeps the directory with its closing separator, the prefix
// of every name found.
DirectorySearch::DirectorySearch(const std::string& directory)
    : directory_(with_separator(directory)), handle_(nullptr) {
  if (directory.empty()) return;
  Search* search = new Search;
  search->handle = FindFirstFileExW(wide(directory_ + "*").c_str(), FindExInfoBasic, &search->found,
                                    FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (search->handle == INVALID_HANDLE_VALUE) {
    delete search;
    return;
  }
  search->have_found = true;
  handle_ = search;
}

DirectorySearch::~DirectorySearch() {
  Search* search = as_search(handle_);
  if (!search) return;
  FindClose(search->handle);
  delete search;
}

bool DirectorySearch::next(DirectoryEntry* entry) {
  Search* search = as_search(handle_);
  if (!search) return false;
  for (;;) {
    if (!search->have_found && !FindNextFileW(search->handle, &search->found)) return false;
    search->have_found = false;
    const WIN32_FIND_DATAW& data = search->found;
    if (!is_offered(data)) continue;
    // FindExInfoBasic leaves the short name out; ask once for it when needed.
    std::string name;
    if (!exact_ansi(data.cFileName, &name)) {
      WIN32_FIND_DATAW full;
      HANDLE one = FindFirstFileW((wide(directory_) + data.cFileName).c_str(), &full);
      if (one == INVALID_HANDLE_VALUE) continue;
      FindClose(one);
      if (!full.cAlternateFileName[0] || !exact_ansi(full.cAlternateFileName, &name)) continue;
    }
    std::uint64_t size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    std::int64_t modified = unix_time(data.ftLastWriteTime);
    const bool is_link = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
                         data.dwReserved0 == IO_REPARSE_TAG_SYMLINK;
    if (is_link && !through_link(wide(directory_) + data.cFileName, &size, &modified)) continue;
    entry->Name = name;
    entry->Size = size;
    entry->ModifiedTime = modified;
    entry->IsLink = is_link;
    return true;
  }
}

std::vector<SubdirectoryEntry> list_subdirectories(const std::string& directory) {
  std::vector<SubdirectoryEntry> found;
  if (directory.empty()) return found;
  WIN32_FIND_DATAW data;
  HANDLE h = FindFirstFileExW(wide(with_separator(directory) + "*").c_str(), FindExInfoBasic,
                              &data, FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (h == INVALID_HANDLE_VALUE) return found;
  do {
    const DWORD hidden = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || (data.dwFileAttributes & hidden) ||
        data.cFileName[0] == L'.')
      continue;
    // A directory the code page cannot spell could not be searched by its name.
    std::string name;
    if (!exact_ansi(data.cFileName, &name)) continue;
    const bool is_link = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    found.push_back(SubdirectoryEntry{name, is_link});
  } while (FindNextFileW(h, &data));
  FindClose(h);
  std::sort(found.begin(), found.end(),
            [](const SubdirectoryEntry& a, const SubdirectoryEntry& b) { return a.Name < b.Name; });
  return found;
}

// The final path of what |path| opens, links followed, without the "\\?\"
// that the system puts in front.
bool resolve_path(const std::string& path, std::string* resolved) {
  HANDLE h = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  char buffer[MAX_PATH * 4];
  const DWORD n = GetFinalPathNameByHandleA(h, buffer, sizeof buffer, FILE_NAME_NORMALIZED);
  CloseHandle(h);
  if (n == 0 || n >= sizeof buffer) return false;
  std::string result(buffer, n);
  if (result.compare(0, 8, "\\\\?\\UNC\\") == 0)
    result = "\\\\" + result.substr(8);
  else if (result.compare(0, 4, "\\\\?\\") == 0)
    result = result.substr(4);
  *resolved = result;
  return true;
}

bool others_may_change(const std::string&) { return false; }

bool is_directory(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
         !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

}  // namespace platform
