#include "regular_file.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "win32_util.h"

namespace platform {

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr DWORD kNotRegular = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT |
                              FILE_ATTRIBUTE_DEVICE;

// Without FILE_FLAG_BACKUP_SEMANTICS a directory does not open at all;
// with FILE_FLAG_OPEN_REPARSE_POINT a link opens as itself and is then
// refused.
HANDLE open_handle(const std::string& path, DWORD access, DWORD disposition, Links links) {
  DWORD flags = FILE_ATTRIBUTE_NORMAL;
  if (links == Links::kRefuse) flags |= FILE_FLAG_OPEN_REPARSE_POINT;
  return CreateFileA(path.c_str(), access, kShareAll, nullptr, disposition, flags, nullptr);
}

bool is_regular(HANDLE h) {
  BY_HANDLE_FILE_INFORMATION info;
  return GetFileType(h) == FILE_TYPE_DISK && GetFileInformationByHandle(h, &info) &&
         (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
}

}  // namespace

// Windows gives no mode bits: who may read a file is the folder's access
// list, which the file inherits.
std::FILE* open_regular_file(const std::string& path, const char* mode, Links links,
                             Readers /*readers*/) {
  const bool plus = std::strchr(mode, '+') != nullptr;
  DWORD access = 0, disposition = 0;
  int flags = 0;
  switch (mode[0]) {
    case 'r':
      access = GENERIC_READ | (plus ? GENERIC_WRITE : 0);
      disposition = OPEN_EXISTING;
      flags = plus ? _O_RDWR : _O_RDONLY;
      break;
    case 'w':
    case 'a':
      // Emptied only after the check: CREATE_ALWAYS would empty whatever it is.
      access = GENERIC_WRITE | (plus ? GENERIC_READ : 0);
      disposition = OPEN_ALWAYS;
      flags = (plus ? _O_RDWR : _O_WRONLY) | (mode[0] == 'a' ? _O_APPEND : 0);
      break;
    default:
      errno = EINVAL;
      return nullptr;
  }
  const bool text = std::strchr(mode, 't') != nullptr;
  flags |= text ? _O_TEXT : _O_BINARY;
  HANDLE h = open_handle(path, access, disposition, links);
  if (h == INVALID_HANDLE_VALUE) {
    errno = win32::errno_for(GetLastError());
    return nullptr;
  }
  if (!is_regular(h) || (mode[0] == 'w' && !SetEndOfFile(h))) {
    CloseHandle(h);
    errno = EINVAL;
    return nullptr;
  }
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), flags);
  if (fd < 0) {
    CloseHandle(h);
    return nullptr;
  }
  std::string runtime_mode;
  for (const char* p = mode; *p; ++p)
    if (*p != 't' && *p != 'b') runtime_mode += *p;
  runtime_mode += text ? 't' : 'b';
  std::FILE* f = _fdopen(fd, runtime_mode.c_str());
  if (!f) _close(fd);
  return f;
}

std::FILE* open_regular_file(const std::string& path, Links links) {
  return open_regular_file(path, "rb", links);
}

// Files have no owner that this program could compare with itself: the
// folder's access list keeps other users out.
OwnFile check_own_file(const std::string& path, bool create, bool /*owned*/, Readers /*readers*/,
                       std::string* why) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) {
      *why = std::strerror(win32::errno_for(error));
      return OwnFile::kRefused;
    }
    if (!create) return OwnFile::kMissing;
    // CREATE_NEW fails on anything in the place, a link included.
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, kShareAll, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      CloseHandle(h);
      return OwnFile::kReady;
    }
    attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      *why = std::strerror(win32::errno_for(GetLastError()));
      return OwnFile::kRefused;
    }
  }
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    *why = "it is a symbolic link";
    return OwnFile::kRefused;
  }
  if (attributes & kNotRegular) {
    *why = "it is no regular file";
    return OwnFile::kRefused;
  }
  return OwnFile::kReady;
}

}  // namespace platform
