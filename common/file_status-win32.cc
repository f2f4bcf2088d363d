// File status on Windows: the attributes and the last-write time, read
// without opening the file for reading.  A reparse point, such as a
// symbolic link, is reported as a link.  Paths are in the ANSI code page,
// as every other path the programs see.
#include "file_status.h"

#include "win32_util.h"

#include <windows.h>

namespace platform {

namespace {

using win32::exact_ansi;
using win32::unix_time;
using win32::wide;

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

// NTFS keeps the change time beside the four others; only a handle gives
// it.  The handle is asked for the attributes alone and reads nothing.
std::int64_t status_change_time(const std::string& path) {
  if (path.empty()) return 0;
  HANDLE h = CreateFileW(wide(path).c_str(), FILE_READ_ATTRIBUTES,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return 0;
  FILE_BASIC_INFO info;
  const bool read = GetFileInformationByHandleEx(h, FileBasicInfo, &info, sizeof info);
  CloseHandle(h);
  if (!read) return 0;
  // 100-nanosecond steps since 1601.
  return (static_cast<std::int64_t>(info.ChangeTime.QuadPart) - 116444736000000000LL) * 100;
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
