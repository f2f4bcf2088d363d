// The bridge's system services on Windows.  Paths are strings of the ANSI
// code page, as the mailer writes them into the SRIF file.
#include "bridge_system.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <windows.h>

namespace {

// A number that differs between runs: taken from the clock and the process.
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
