// File status on Windows: the attributes and the last-write time, read
// without opening the file for reading.  A reparse point, such as a
// symbolic link, is reported as a link.  Paths are in the ANSI code page,
// as every other path the programs see.
#include "file_status.h"

#include <windows.h>

namespace platform {

namespace {

std::wstring wide(const std::string& text) {
  if (text.empty()) return std::wstring();
  const int n =
      MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring result(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), &result[0], n);
  return result;
}

// |name| in the ANSI code page; false when some character has no exact
// counterpart there, and so no path the index can hold names it.
bool exact_ansi(const wchar_t* name, std::string* result) {
  const int length = static_cast<int>(wcslen(name));
  result->clear();
  if (length == 0) return false;
  BOOL lossy = FALSE;
  const UINT code_page = GetACP();
  BOOL* lossy_flag = code_page == CP_UTF8 ? nullptr : &lossy;
  const DWORD flags = code_page == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
  const int n =
      WideCharToMultiByte(code_page, flags, name, length, nullptr, 0, nullptr, lossy_flag);
  if (n <= 0 || lossy) return false;
  result->resize(static_cast<std::size_t>(n));
  WideCharToMultiByte(code_page, flags, name, length, &(*result)[0], n, nullptr, lossy_flag);
  return !lossy;
}

// Seconds since 1970 of a file time, which counts 100-nanosecond steps
// since 1601.
std::int64_t unix_time(const FILETIME& time) {
  const std::uint64_t steps =
      (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  return (static_cast<std::int64_t>(steps) - 116444736000000000LL) / 10000000LL;
}

FileKind kind_of(DWORD attributes) {
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return FileKind::kLink;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return FileKind::kDirectory;
  if (attributes & FILE_ATTRIBUTE_DEVICE) return FileKind::kOther;
  return FileKind::kRegular;
}

FileStatus status_of(DWORD attributes, const FILETIME& written, DWORD size_high,
                     DWORD size_low) {
  FileStatus status;
  status.Kind = kind_of(attributes);
  status.ModificationTime = unix_time(written);
  status.Size = (static_cast<std::uint64_t>(size_high) << 32) | size_low;
  return status;
}

}  // namespace

FileStatus link_status(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (path.empty() || !GetFileAttributesExW(wide(path).c_str(), GetFileExInfoStandard, &data))
    return FileStatus();
  return status_of(data.dwFileAttributes, data.ftLastWriteTime, data.nFileSizeHigh,
                   data.nFileSizeLow);
}

FileStatus file_status(const std::string& path) {
  const FileStatus itself = link_status(path);
  if (itself.Kind != FileKind::kLink) return itself;
  // Only the attributes are asked for: the handle reads nothing, and the
  // link is followed to its target.
  HANDLE h = CreateFileW(wide(path).c_str(), FILE_READ_ATTRIBUTES,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return FileStatus();
  BY_HANDLE_FILE_INFORMATION info;
  const bool read = GetFileInformationByHandle(h, &info);
  CloseHandle(h);
  if (!read) return FileStatus();
  return status_of(info.dwFileAttributes & ~FILE_ATTRIBUTE_REPARSE_POINT, info.ftLastWriteTime,
                   info.nFileSizeHigh, info.nFileSizeLow);
}

bool list_directory_kinds(const std::string& directory,
                          const std::function<void(std::string_view, FileKind)>& take) {
  if (directory.empty()) return false;
  std::string pattern = directory;
  if (pattern.back() != '\\' && pattern.back() != '/') pattern += '\\';
  pattern += '*';
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileExW(wide(pattern).c_str(), FindExInfoBasic, &found,
                                   FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (search == INVALID_HANDLE_VALUE) return false;
  std::string name;
  do {
    const wchar_t* w = found.cFileName;
    if (w[0] == L'.' && (w[1] == L'\0' || (w[1] == L'.' && w[2] == L'\0'))) continue;
    if (exact_ansi(w, &name)) take(name, kind_of(found.dwFileAttributes));
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return true;
}

}  // namespace platform
