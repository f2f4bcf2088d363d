// The program that process-win32_test.cc starts: it shows what it was
// given, in a form the test compares byte for byte.
//   process_child ARGS...   prints "[arg]" for each argument, then the
//                           value of FENWA_CHILD ("unset" when missing),
//                           the working directory, copies standard input
//                           to standard output, writes "err" to standard
//                           error and exits with FENWA_CHILD_EXIT
//   process_child --crash   ends as an access violation ends a program
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

int main(int argc, char** argv) {
  // Ends with the code of an access violation, without the system's crash
  // handling (a debugger, a dialog) taking part.
  if (argc == 2 && std::strcmp(argv[1], "--crash") == 0)
    TerminateProcess(GetCurrentProcess(), STATUS_ACCESS_VIOLATION);
  _setmode(0, _O_BINARY);
  _setmode(1, _O_BINARY);
  for (int i = 1; i < argc; ++i) std::printf("[%s]", argv[i]);
  const char* value = std::getenv("FENWA_CHILD");
  char cwd[MAX_PATH];
  GetCurrentDirectoryA(sizeof cwd, cwd);
  std::printf("|%s|%s|", value ? value : "unset", cwd);
  char buffer[65536];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, stdin)) > 0) std::fwrite(buffer, 1, n, stdout);
  std::fputs("err", stderr);
  const char* exit_code = std::getenv("FENWA_CHILD_EXIT");
  return exit_code ? std::atoi(exit_code) : 0;
}
