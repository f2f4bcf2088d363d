// Helpers that the Windows files of the platform layer share: the
// conversion of names between the ANSI code page and the system's wide
// strings, file times, and the C runtime's error number for a system
// error.  Private to the *-win32.cc files; nothing else includes it.
#ifndef FENWA_COMMON_WIN32_UTIL_H_
#define FENWA_COMMON_WIN32_UTIL_H_

#include <cerrno>
#include <cstdint>
#include <cwchar>
#include <string>

#include <windows.h>

namespace platform {
namespace win32 {

// |text|, a path in the ANSI code page as every path the programs see, in
// the system's wide characters.
inline std::wstring wide(const std::string& text) {
  if (text.empty()) return std::wstring();
  const int n =
      MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (n <= 0) return std::wstring();
  std::wstring result(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), &result[0], n);
  return result;
}

// |name| in the ANSI code page; false when some character has no exact
// counterpart there, and so no path the programs can hold names it.
inline bool exact_ansi(const wchar_t* name, std::string* result) {
  const int length = static_cast<int>(std::wcslen(name));
  result->clear();
  if (length == 0) return false;
  BOOL lossy = FALSE;
  const UINT code_page = GetACP();
  // UTF-8 code pages take no "used default" flag and cannot lose anything.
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
inline std::int64_t unix_time(const FILETIME& time) {
  const std::uint64_t steps =
      (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  return (static_cast<std::int64_t>(steps) - 116444736000000000LL) / 10000000LL;
}

// The C runtime's error number closest to a system error, so that a
// failure of either kind is worded alike.
inline int errno_for(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
      return ENOENT;
    case ERROR_DIRECTORY:
      return ENOTDIR;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
      return EACCES;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_TOO_MANY_OPEN_FILES:
      return EMFILE;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    case ERROR_BUFFER_OVERFLOW:
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    case ERROR_BAD_EXE_FORMAT:
    case ERROR_EXE_MACHINE_TYPE_MISMATCH:
    case ERROR_EXE_MARKED_INVALID:
    case ERROR_INVALID_EXE_SIGNATURE:
      return ENOEXEC;
    default:
      return EIO;
  }
}

}  // namespace win32
}  // namespace platform

#endif  // FENWA_COMMON_WIN32_UTIL_H_
