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

bool is_separator(char c) { return c == '\\' || c == '/'; }

std::string directory_of(const std::string& path) {
  const std::size_t end = path.find_last_of("\\/");
  if (end == std::string::npos) return ".";
  // The root keeps its separator: "C:\" rather than "C:".
  if (end == 0 || (end == 2 && path[1] == ':')) return path.substr(0, end + 1);
  return path.substr(0, end);
}

// The name of a program as the system needs it: CreateProcess adds no
// ".exe" of its own when it is given the program's path.
std::string with_exe_suffix(const std::string& program) {
  const std::size_t name = program.find_last_of("\\/:");
  const std::size_t dot = program.rfind('.');
  if (dot != std::string::npos && (name == std::string::npos || dot > name)) return program;
  return program + ".exe";
}

// One argument quoted so that the C runtime of the started program splits
// the command line back into exactly this argument: backslashes count only
// in front of a quote, where each is doubled.
void append_quoted(const std::string& arg, std::string* command_line) {
  if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string::npos) {
    *command_line += arg;
    return;
  }
  *command_line += '"';
  std::size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') backslashes = backslashes * 2 + 1;
    command_line->append(backslashes, '\\');
    backslashes = 0;
    *command_line += c;
  }
  command_line->append(backslashes * 2, '\\');
  *command_line += '"';
}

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

HANDLE inheritable(HANDLE h) {
  if (h && h != INVALID_HANDLE_VALUE) SetHandleInformation(h, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  return h;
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

std::string absolute_path(const std::string& path) {
  if (path.empty()) return path;
  if (path.size() >= 3 && path[1] == ':' && is_separator(path[2])) return path;
  if (is_separator(path[0]) && path.size() >= 2 && is_separator(path[1])) return path;
  // Relative, drive-relative ("C:NAME") or from the current drive's root.
  char buffer[MAX_PATH * 4];
  const DWORD n = GetFullPathNameA(path.c_str(), sizeof buffer, buffer, nullptr);
  if (n == 0 || n >= sizeof buffer) return path;
  return std::string(buffer, n);
}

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
  if (!base.empty() && is_separator(base.back())) base.pop_back();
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

bool own_directory(const char* argv0, std::string* directory) {
  char buffer[MAX_PATH * 4];
  const DWORD n = GetModuleFileNameA(nullptr, buffer, sizeof buffer);
  if (n > 0 && n < sizeof buffer) {
    *directory = directory_of(std::string(buffer, n));
    return true;
  }
  if (!argv0 || std::string(argv0).find_first_of("\\/") == std::string::npos) return false;
  *directory = directory_of(absolute_path(argv0));
  return true;
}

// The program gets this process's standard handles and no other: FENWA's
// own files are opened without inheritance.  An unhandled exception ends a
// program with an NTSTATUS error code (0xC0000005 and the like), which
// stands where POSIX reports a signal.
RunResult run_program(const std::string& program, const std::vector<std::string>& args,
                      const std::string& working_directory, int* exit_code) {
  const std::string path = with_exe_suffix(program);
  std::string command_line;
  append_quoted(path, &command_line);
  for (const std::string& a : args) {
    command_line += ' ';
    append_quoted(a, &command_line);
  }
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = inheritable(GetStdHandle(STD_INPUT_HANDLE));
  startup.hStdOutput = inheritable(GetStdHandle(STD_OUTPUT_HANDLE));
  startup.hStdError = inheritable(GetStdHandle(STD_ERROR_HANDLE));
  PROCESS_INFORMATION process = {};
  std::fflush(nullptr);
  if (!CreateProcessA(path.c_str(), &command_line[0], nullptr, nullptr, TRUE, 0, nullptr,
                      working_directory.c_str(), &startup, &process))
    return RunResult::kCannotStart;
  CloseHandle(process.hThread);
  DWORD code = 0;
  const bool waited = WaitForSingleObject(process.hProcess, INFINITE) == WAIT_OBJECT_0 &&
                      GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hProcess);
  if (!waited) return RunResult::kCannotStart;
  if (code >= 0xC0000000u) return RunResult::kKilled;
  *exit_code = static_cast<int>(code);
  return RunResult::kExited;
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
  if (ok)
    ok = MoveFileExA(temp.c_str(), path.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
  if (!ok) DeleteFileA(temp.c_str());
  return ok;
}
