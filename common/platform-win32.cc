// The platform layer on Windows.
//
// Paths are strings of the ANSI code page, as the mailers, the command line
// and the environment hand them over; the "A" functions of the system take
// them as they are.
//
// Files are opened through CreateFile rather than fopen, for two reasons:
// other processes may rename or delete a file that a FENWA program holds
// open (FILE_SHARE_DELETE), so that the index builder can replace an index
// that a processor run is reading, as on POSIX; and the handles are not
// inherited by programs that a FENWA program starts.  The C runtime then
// puts its FILE on the handle, with text mode where the caller asked for
// it ("\n" written as CR LF).
#include "platform.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "win32_util.h"

namespace platform {

const char kPathSeparator = '\\';
const char kTextLineEnd[] = "\r\n";

namespace {

using win32::errno_for;
using win32::wide;

void set_errno_from_system() { errno = errno_for(GetLastError()); }

struct OpenMode {
  DWORD access = 0;
  DWORD disposition = 0;
  int flags = 0;  // for _open_osfhandle
  bool valid = false;
};

OpenMode parse_mode(const char* mode) {
  OpenMode m;
  bool plus = std::strchr(mode, '+') != nullptr;
  switch (mode[0]) {
    case 'r':
      m.access = GENERIC_READ | (plus ? GENERIC_WRITE : 0);
      m.disposition = OPEN_EXISTING;
      m.flags = plus ? _O_RDWR : _O_RDONLY;
      break;
    case 'w':
      m.access = GENERIC_WRITE | (plus ? GENERIC_READ : 0);
      m.disposition = CREATE_ALWAYS;
      m.flags = plus ? _O_RDWR : _O_WRONLY;
      break;
    case 'a':
      // Without the right to write in place every write goes to the end of
      // the file at once, as O_APPEND does on POSIX: the lines of programs
      // that append to one log side by side never overwrite each other.
      m.access = plus ? GENERIC_READ | GENERIC_WRITE
                      : FILE_APPEND_DATA | FILE_READ_ATTRIBUTES | SYNCHRONIZE;
      m.disposition = OPEN_ALWAYS;
      m.flags = (plus ? _O_RDWR : _O_WRONLY) | _O_APPEND;
      break;
    default:
      return m;
  }
  m.flags |= std::strchr(mode, 't') ? _O_TEXT : _O_BINARY;
  m.valid = true;
  return m;
}

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// How long a replacement waits for the readers of the old file: 5 s.
constexpr int kReplaceTries = 100;
constexpr DWORD kReplaceWaitMs = 50;

// Known to the system from Windows 10 on, to the headers only when they
// are told to leave older systems out.
constexpr FILE_INFO_BY_HANDLE_CLASS kFileRenameInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);

// The rename by handle takes a full path.
std::string absolute_path_of(const std::string& path) {
  char buffer[MAX_PATH * 4];
  const DWORD n = GetFullPathNameA(path.c_str(), sizeof buffer, buffer, nullptr);
  return n == 0 || n >= sizeof buffer ? std::string() : std::string(buffer, n);
}

// A FILE on |handle|, which it then owns; closes |handle| when that fails.
std::FILE* file_on_handle(HANDLE handle, int flags, const char* mode) {
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), flags);
  if (fd < 0) {
    CloseHandle(handle);
    errno = EMFILE;
    return nullptr;
  }
  std::FILE* f = _fdopen(fd, mode);
  if (!f) _close(fd);
  return f;
}

// The C runtime's own mode string: "t" and "b" stay, as it knows both.
std::string runtime_mode(const char* mode, const OpenMode& m) {
  std::string result;
  for (const char* p = mode; *p; ++p)
    if (*p != 't' && *p != 'b') result += *p;
  result += (m.flags & _O_TEXT) ? 't' : 'b';
  return result;
}

}  // namespace

namespace {
bool is_separator(char c) { return c == '\\' || c == '/'; }
}  // namespace

bool is_absolute_path(const std::string& path) {
  if (!path.empty() && is_separator(path[0])) return true;
  return path.size() >= 3 && path[1] == ':' && is_separator(path[2]);
}

std::FILE* open_file(const std::string& path, const char* mode) {
  const OpenMode m = parse_mode(mode);
  if (!m.valid) {
    errno = EINVAL;
    return nullptr;
  }
  HANDLE h = CreateFileA(path.c_str(), m.access, kShareAll, nullptr, m.disposition,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    set_errno_from_system();
    return nullptr;
  }
  return file_on_handle(h, m.flags, runtime_mode(mode, m).c_str());
}

bool sync_file(std::FILE* f) {
  if (std::fflush(f) != 0) return false;
  // The C runtime hands the HANDLE out as an intptr_t; no other way leads
  // from a FILE to it.
  const HANDLE h =
      reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(f)));  // NOLINT(performance-no-int-to-ptr)
  if (FlushFileBuffers(h)) return true;
  set_errno_from_system();
  return false;
}

bool file_is_missing(const std::string& path) {
  if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) return false;
  const DWORD error = GetLastError();
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// CREATE_NEW fails on anything in the place, a link included, so nothing
// planted there is followed.
std::FILE* create_new_file(const std::string& path) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, kShareAll, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    set_errno_from_system();
    return nullptr;
  }
  std::FILE* f = file_on_handle(h, _O_WRONLY | _O_BINARY, "wb");
  if (!f) {
    const int saved = errno;
    DeleteFileA(path.c_str());
    errno = saved;
  }
  return f;
}

// A link in the place is not a regular file: it stays.
bool remove_if_older_than(const std::string& path, long seconds) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return false;
  const DWORD not_regular =
      FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE;
  if (data.dwFileAttributes & not_regular) return false;
  FILETIME now_time;
  GetSystemTimeAsFileTime(&now_time);
  ULARGE_INTEGER now, changed;
  now.LowPart = now_time.dwLowDateTime;
  now.HighPart = now_time.dwHighDateTime;
  changed.LowPart = data.ftLastWriteTime.dwLowDateTime;
  changed.HighPart = data.ftLastWriteTime.dwHighDateTime;
  // File times count 100-nanosecond steps.
  if (now.QuadPart < changed.QuadPart ||
      (now.QuadPart - changed.QuadPart) / 10000000ULL < static_cast<ULONGLONG>(seconds))
    return false;
  return DeleteFileA(path.c_str()) != 0;
}

std::string last_error() { return std::strerror(errno ? errno : EIO); }

namespace {

// The rename that POSIX knows: |to| is replaced even while a reader has it
// open, and the reader goes on reading the old file.  Windows 10 and later
// on NTFS; false elsewhere.
bool replace_as_posix_does(const std::string& from, const std::string& to) {
  const std::wstring target = wide(absolute_path_of(to));
  if (target.empty()) return false;
  HANDLE h = CreateFileA(from.c_str(), DELETE | SYNCHRONIZE, kShareAll, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  const std::size_t name_bytes = target.size() * sizeof(wchar_t);
  std::vector<char> buffer(sizeof(FILE_RENAME_INFO) + name_bytes);
  FILE_RENAME_INFO* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  info->Flags = FILE_RENAME_FLAG_REPLACE_IF_EXISTS | FILE_RENAME_FLAG_POSIX_SEMANTICS;
  info->RootDirectory = nullptr;
  info->FileNameLength = static_cast<DWORD>(name_bytes);
  std::memcpy(info->FileName, target.data(), name_bytes);
  const bool renamed = SetFileInformationByHandle(h, kFileRenameInfoEx, info,
                                                  static_cast<DWORD>(buffer.size())) != 0;
  CloseHandle(h);
  return renamed;
}

// The error of a rename over a file that a reader holds open, and not over
// a directory, which no wait makes replaceable.
bool may_be_held_open(DWORD error, const std::string& to) {
  if (error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) return false;
  const DWORD attributes = GetFileAttributesA(to.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

// Where the system cannot replace a file that is open, a reader holds the
// rename off for as long as it reads: wait for it a while, as the readers
// of these files read them whole at once.
bool replace_file(const std::string& from, const std::string& to) {
  if (replace_as_posix_does(from, to)) return true;
  for (int attempt = 0;; ++attempt) {
    if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      return true;
    const DWORD error = GetLastError();
    if (attempt >= kReplaceTries || !may_be_held_open(error, to)) {
      errno = errno_for(error);
      return false;
    }
    Sleep(kReplaceWaitMs);
  }
}

const char* get_env(const char* name) { return std::getenv(name); }

bool set_env(const char* name, const char* value) { return _putenv_s(name, value) == 0; }

LocalTime local_now() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  LocalTime t;
  t.year = now.wYear;
  t.month = now.wMonth - 1;
  t.day = now.wDay;
  t.hour = now.wHour;
  t.minute = now.wMinute;
  t.second = now.wSecond;
  t.weekday = now.wDayOfWeek;
  return t;
}

unsigned process_id() { return static_cast<unsigned>(GetCurrentProcessId()); }

void sleep_ms(unsigned ms) { Sleep(ms); }

void busy_wait_ms(unsigned ms) {
  const ULONGLONG start = GetTickCount64();
  while (GetTickCount64() - start < ms) {
  }
}

}  // namespace platform
