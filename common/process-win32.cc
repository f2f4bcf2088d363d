// Starting a program on Windows: CreateProcess with a command line that the
// started program's C runtime splits back into exactly the given arguments,
// its own environment block, and pipes served by threads of their own, so
// that input is fed while both outputs are drained.
//
// The handles a child gets are the three of its standard streams and no
// other: FENWA opens its files without inheritance, the ends of a pipe that
// stay here are never inheritable, and the child's list of handles names
// its own three, so that programs started side by side by other threads
// get none of each other's.
#include "process.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <thread>

#include <windows.h>

#include "win32_util.h"

namespace {

using platform::win32::errno_for;

// A handle that closes itself.
class Handle {
 public:
  Handle() = default;
  explicit Handle(HANDLE h) : h_(h) {}
  ~Handle() { close(); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE get() const { return h_; }
  bool open() const { return h_ != nullptr && h_ != INVALID_HANDLE_VALUE; }
  void reset(HANDLE h) {
    close();
    h_ = h;
  }
  void close() {
    if (open()) CloseHandle(h_);
    h_ = nullptr;
  }

 private:
  HANDLE h_ = nullptr;
};

bool is_separator(char c) { return c == '\\' || c == '/'; }

// CreateProcess adds no ".exe" of its own to a program given by its path.
std::string with_exe_suffix(const std::string& program) {
  const std::size_t name = program.find_last_of("\\/:");
  const std::size_t dot = program.rfind('.');
  if (dot != std::string::npos && (name == std::string::npos || dot > name)) return program;
  return program + kProgramSuffix;
}

// One argument quoted by the rules of the C runtime's command-line parser:
// backslashes count only in front of a quote, where each is doubled.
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

std::string command_line_of(const std::string& program, const std::vector<std::string>& args) {
  std::string line;
  append_quoted(program, &line);
  for (const std::string& a : args) {
    line += ' ';
    append_quoted(a, &line);
  }
  return line;
}

bool same_name(const std::string& a, const std::string& b) {
  return a.size() == b.size() && _strnicmp(a.c_str(), b.c_str(), a.size()) == 0;
}

std::string name_of(const std::string& entry) {
  // Entries such as "=C:=C:\dir" keep a drive's current directory: their
  // name starts behind the first character.
  const std::size_t equals = entry.find('=', 1);
  return entry.substr(0, equals);
}

// This process's environment with |launch|'s changes, as the NUL-separated
// block CreateProcess takes.  Names compare without regard to letter case,
// as Windows looks them up.
std::string environment_block(const ProcessLaunch& launch) {
  std::vector<std::string> env;
  if (char* block = GetEnvironmentStringsA()) {
    for (const char* e = block; *e; e += std::strlen(e) + 1) env.emplace_back(e);
    FreeEnvironmentStringsA(block);
  }
  for (const auto& change : launch.env_changes) {
    env.erase(
        std::remove_if(env.begin(), env.end(),
                       [&](const std::string& e) { return same_name(name_of(e), change.first); }),
        env.end());
    if (change.second) env.push_back(change.first + "=" + *change.second);
  }
  std::string block;
  for (const std::string& e : env) {
    block += e;
    block += '\0';
  }
  block += '\0';
  return block;
}

// A pipe whose end |child_reads| or else the other one is inheritable.
bool make_pipe(Handle* read_end, Handle* write_end, bool child_reads) {
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE r, w;
  if (!CreatePipe(&r, &w, &inherit, 0)) return false;
  read_end->reset(r);
  write_end->reset(w);
  return SetHandleInformation(child_reads ? w : r, HANDLE_FLAG_INHERIT, 0) != 0;
}

HANDLE inheritable_copy(HANDLE h, Handle* copy) {
  if (!h || h == INVALID_HANDLE_VALUE) return h;
  HANDLE duplicate;
  if (!DuplicateHandle(GetCurrentProcess(), h, GetCurrentProcess(), &duplicate, 0, TRUE,
                       DUPLICATE_SAME_ACCESS))
    return h;
  copy->reset(duplicate);
  return duplicate;
}

void drain(HANDLE from, std::string* into) {
  char buffer[65536];
  DWORD got;
  while (ReadFile(from, buffer, sizeof buffer, &got, nullptr) && got > 0) into->append(buffer, got);
}

// A program that ends without reading all of its input breaks the pipe:
// the rest is dropped, as on POSIX.
void feed(HANDLE to, const std::string& input) {
  std::size_t done = 0;
  while (done < input.size()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(input.size() - done, 1 << 16));
    DWORD written;
    if (!WriteFile(to, input.data() + done, chunk, &written, nullptr)) return;
    done += written;
  }
}

// The attribute that names the only handles a child inherits.
class StandardHandleList {
 public:
  explicit StandardHandleList(std::initializer_list<HANDLE> handles) {
    for (HANDLE h : handles)
      if (h && h != INVALID_HANDLE_VALUE &&
          std::find(handles_.begin(), handles_.end(), h) == handles_.end())
        handles_.push_back(h);
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    buffer_.resize(size);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(buffer_.data());
    if (handles_.empty() || !InitializeProcThreadAttributeList(list, 1, 0, &size)) return;
    list_ = list;
    if (!UpdateProcThreadAttribute(list_, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles_.data(),
                                   handles_.size() * sizeof(HANDLE), nullptr, nullptr)) {
      DeleteProcThreadAttributeList(list_);
      list_ = nullptr;
    }
  }
  ~StandardHandleList() {
    if (list_) DeleteProcThreadAttributeList(list_);
  }
  StandardHandleList(const StandardHandleList&) = delete;
  StandardHandleList& operator=(const StandardHandleList&) = delete;
  // nullptr when the system offers no such list.
  LPPROC_THREAD_ATTRIBUTE_LIST list() const { return list_; }

 private:
  std::vector<HANDLE> handles_;
  std::vector<char> buffer_;
  LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
};

std::string directory_of(const std::string& path) {
  const std::size_t end = path.find_last_of("\\/");
  if (end == std::string::npos) return ".";
  // The root keeps its separator: "C:\" rather than "C:".
  if (end == 0 || (end == 2 && path[1] == ':')) return path.substr(0, end + 1);
  return path.substr(0, end);
}

}  // namespace

const char kProgramSuffix[] = ".exe";

int ProcessResult::status() const {
  if (!started) return -1;
  return exited ? exit_code : 128 + signal;
}

// An unhandled exception (0xC0000005 and the like) ends a program with an
// NTSTATUS error code, where POSIX reports a signal: such a program counts
// as not exited, with that code in |exit_code| and no signal number.
ProcessResult run_process(const ProcessLaunch& launch) {
  ProcessResult result;
  const std::string program = with_exe_suffix(launch.program);
  std::string command_line = command_line_of(program, launch.args);
  std::string environment = environment_block(launch);

  Handle child_in, to_child, from_out, child_out, from_err, child_err;
  Handle own_in, own_out, own_err;
  bool ready = true;
  if (launch.input_from == ProcessLaunch::Input::kNull) {
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    child_in.reset(CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                               OPEN_EXISTING, 0, nullptr));
    ready = child_in.open();
  } else if (launch.input_from == ProcessLaunch::Input::kBytes) {
    ready = make_pipe(&child_in, &to_child, true);
  }
  if (launch.capture_output)
    ready =
        ready && make_pipe(&from_out, &child_out, false) && make_pipe(&from_err, &child_err, false);
  if (!ready) {
    result.start_error = errno_for(GetLastError());
    return result;
  }

  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = launch.input_from == ProcessLaunch::Input::kInherit
                          ? inheritable_copy(GetStdHandle(STD_INPUT_HANDLE), &own_in)
                          : child_in.get();
  startup.hStdOutput = launch.capture_output
                           ? child_out.get()
                           : inheritable_copy(GetStdHandle(STD_OUTPUT_HANDLE), &own_out);
  startup.hStdError = launch.capture_output
                          ? child_err.get()
                          : inheritable_copy(GetStdHandle(STD_ERROR_HANDLE), &own_err);

  // What this process has buffered goes out before anything of the child.
  std::fflush(nullptr);
  PROCESS_INFORMATION process = {};
  const char* directory = launch.working_directory.empty() ? nullptr : launch.working_directory.c_str();
  // Only the three handles go to the child, not the pipe ends of a program
  // that another thread starts at the same time.
  StandardHandleList only_these({startup.hStdInput, startup.hStdOutput, startup.hStdError});
  STARTUPINFOEXA extended = {};
  extended.StartupInfo = startup;
  extended.StartupInfo.cb = sizeof extended;
  extended.lpAttributeList = only_these.list();
  BOOL created =
      only_these.list() && CreateProcessA(program.c_str(), &command_line[0], nullptr, nullptr, TRUE,
                                          EXTENDED_STARTUPINFO_PRESENT, &environment[0], directory,
                                          &extended.StartupInfo, &process);
  // Systems before Windows 8 refuse console handles in the list.
  if (!created)
    created = CreateProcessA(program.c_str(), &command_line[0], nullptr, nullptr, TRUE, 0,
                             &environment[0], directory, &startup, &process);
  const DWORD create_error = GetLastError();
  child_in.close();
  child_out.close();
  child_err.close();
  own_in.close();
  own_out.close();
  own_err.close();
  if (!created) {
    result.start_error = errno_for(create_error);
    // One error stands for a missing working directory and for a file in
    // its place.
    if (create_error == ERROR_DIRECTORY &&
        GetFileAttributesA(launch.working_directory.c_str()) == INVALID_FILE_ATTRIBUTES)
      result.start_error = ENOENT;
    return result;
  }
  CloseHandle(process.hThread);
  Handle child(process.hProcess);

  std::thread feeder, error_reader;
  if (to_child.open())
    feeder = std::thread([&] {
      feed(to_child.get(), launch.input);
      to_child.close();
    });
  if (from_err.open()) error_reader = std::thread([&] { drain(from_err.get(), &result.err); });
  if (from_out.open()) drain(from_out.get(), &result.out);
  if (error_reader.joinable()) error_reader.join();
  if (feeder.joinable()) feeder.join();

  DWORD code = 0;
  if (WaitForSingleObject(child.get(), INFINITE) != WAIT_OBJECT_0 ||
      !GetExitCodeProcess(child.get(), &code)) {
    ProcessResult failed;
    failed.start_error = errno_for(GetLastError());
    return failed;
  }
  result.started = true;
  result.exited = code < 0xC0000000u;
  result.exit_code = static_cast<int>(code);
  return result;
}

std::string absolute_path(const std::string& path) {
  if (path.empty()) return path;
  if (path.size() >= 3 && path[1] == ':' && is_separator(path[2])) return path;
  if (path.size() >= 2 && is_separator(path[0]) && is_separator(path[1])) return path;
  char buffer[MAX_PATH * 4];
  const bool drive_relative = path.size() >= 2 && path[1] == ':';
  if (!is_separator(path[0]) && !drive_relative) {
    // Relative: behind the current directory, ".." and all, as on POSIX.
    const DWORD n = GetCurrentDirectoryA(sizeof buffer, buffer);
    if (n == 0 || n >= sizeof buffer) return path;
    std::string result(buffer, n);
    if (!is_separator(result.back())) result += '\\';
    return result + path;
  }
  // From the current drive's root ("\NAME") or drive-relative ("C:NAME"):
  // the system knows the drive and its current directory.
  const DWORD n = GetFullPathNameA(path.c_str(), sizeof buffer, buffer, nullptr);
  if (n == 0 || n >= sizeof buffer) return path;
  return std::string(buffer, n);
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
