// The bridge's system services on Windows.  Paths are strings of the ANSI
// code page, as the mailer writes them into the SRIF file.
#include "bridge_system.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

bool write_all(HANDLE h, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1 << 20));
    DWORD written = 0;
    if (!WriteFile(h, bytes.data() + done, chunk, &written, nullptr) || written == 0) return false;
    done += written;
  }
  return true;
}

// A name beside |path| that nothing uses yet, created for writing.
HANDLE create_beside(const std::string& path, std::string* temp) {
  static unsigned counter = 0;
  const unsigned seed = run_seed();
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".%06X", (seed + ++counter * 40503u) & 0xFFFFFF);
    *temp = path + suffix;
    HANDLE h = CreateFileA(temp->c_str(), GENERIC_WRITE, kShareAll, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return h;
  }
  return INVALID_HANDLE_VALUE;
}

}  // namespace

bool set_environment(const char* name, const std::string& value) {
  // Both the C runtime's copy, which getenv reads, and the system's, which
  // programs started later inherit.
  return _putenv_s(name, value.c_str()) == 0 && SetEnvironmentVariableA(name, value.c_str());
}

PrivateDirectory::~PrivateDirectory() {
  if (path_.empty()) return;
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA(file("*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::string name = found.cFileName;
      if (name != "." && name != "..") DeleteFileA(file(name).c_str());
    } while (FindNextFileA(search, &found));
    FindClose(search);
  }
  RemoveDirectoryA(path_.c_str());
}

// In the user's own temporary directory, whose permissions keep other users
// out; the directory's name is new, so nobody else's files are in it.
bool PrivateDirectory::create() {
  char root[MAX_PATH + 1];
  const DWORD n = GetTempPathA(sizeof root, root);
  if (n == 0 || n > MAX_PATH) return false;
  std::string base(root, n);
  if (!base.empty() && (base.back() == '\\' || base.back() == '/')) base.pop_back();
  const std::uint32_t seed = run_seed();
  for (std::uint32_t i = 0; i < 100; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "\\fenwasrif-%08X", static_cast<unsigned>(seed + i));
    const std::string candidate = base + name;
    if (CreateDirectoryA(candidate.c_str(), nullptr)) {
      path_ = candidate;
      return true;
    }
    if (GetLastError() != ERROR_ALREADY_EXISTS) return false;
  }
  return false;
}

bool ExclusiveLock::acquire(const std::string& path, unsigned timeout_ms) {
  release();
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr,
                         OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  fd_ = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_RDWR | _O_BINARY);
  if (fd_ < 0) {
    CloseHandle(h);
    return false;
  }
  const ULONGLONG start = GetTickCount64();
  for (;;) {
    OVERLAPPED at_start = {};
    if (LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at_start))
      return true;
    const DWORD error = GetLastError();
    if (error != ERROR_LOCK_VIOLATION && error != ERROR_IO_PENDING) break;
    if (GetTickCount64() - start >= timeout_ms) break;
    Sleep(50);
  }
  release();
  return false;
}

void ExclusiveLock::release() {
  if (fd_ >= 0) _close(fd_);  // closing drops the lock
  fd_ = -1;
}

std::uint32_t run_seed() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  FILETIME wall;
  GetSystemTimeAsFileTime(&wall);
  std::uint32_t seed = wall.dwLowDateTime * 2654435761u;
  seed ^= static_cast<std::uint32_t>(now.QuadPart);
  seed ^= static_cast<std::uint32_t>(GetCurrentProcessId()) * 40503u;
  return seed;
}

// MoveFileEx without MOVEFILE_REPLACE_EXISTING never clobbers: the check
// and the rename are one step.
bool rename_if_free(const std::string& from, const std::string& to) {
  return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH) != 0;
}

bool write_file_atomically(const std::string& path, const std::string& bytes) {
  std::string temp;
  HANDLE h = create_beside(path, &temp);
  if (h == INVALID_HANDLE_VALUE) return false;
  bool ok = write_all(h, bytes) && FlushFileBuffers(h);
  ok = CloseHandle(h) && ok;
  if (ok) ok = platform::replace_file(temp, path);
  if (!ok) DeleteFileA(temp.c_str());
  return ok;
}
