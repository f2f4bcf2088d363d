// Console key and line input on Windows.
//
// At a console a key is read with line input and echo switched off, so it
// arrives at once and unseen; an entry line is read in the console's own
// line mode, with its editing keys.  Processed input stays on, so Ctrl-C
// and Ctrl-Break still end the program; the console's mode is put back at
// exit and by a control handler on those keys and on closing the window,
// so a command prompt never inherits a console without echo.
//
// Anything else (a pipe, a file) is read a byte at a time straight from
// the handle, with no text-mode translation: one byte is one key, one line
// is one entry, and nothing that follows an entry is swallowed by a
// read-ahead buffer.
#include "keyboard.h"

#include <cstdlib>

#include <windows.h>

namespace platform {
namespace {

enum class ConsoleMode { kKey, kLine };

HANDLE input_handle() {
  static const HANDLE handle = GetStdHandle(STD_INPUT_HANDLE);
  return handle;
}

DWORD g_original_mode = 0;
// Set once g_original_mode holds the mode to restore; read by the handler,
// which the system runs on a thread of its own.
volatile LONG g_saved = 0;

bool input_is_console() {
  static const bool is_console = [] {
    DWORD mode;
    return GetConsoleMode(input_handle(), &mode) != 0;
  }();
  return is_console;
}

void restore_console() {
  if (g_saved) SetConsoleMode(input_handle(), g_original_mode);
}

extern "C" void restore_console_at_exit() { restore_console(); }

// Puts the console back, then lets the event do what it would have done
// without us: the next handler, in the end the system's, ends the process.
BOOL WINAPI restore_console_on_event(DWORD) {
  restore_console();
  return FALSE;
}

bool save_console_once() {
  if (g_saved) return true;
  if (!GetConsoleMode(input_handle(), &g_original_mode)) return false;
  g_saved = 1;
  std::atexit(restore_console_at_exit);
  SetConsoleCtrlHandler(restore_console_on_event, TRUE);
  return true;
}

// Set before every read, not once: another program sharing the console
// may have changed it meanwhile.
void set_console_mode(ConsoleMode mode) {
  if (!save_console_once()) return;
  DWORD settings = g_original_mode | ENABLE_PROCESSED_INPUT;
  if (mode == ConsoleMode::kKey)
    settings &= ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT);
  else
    settings |= ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT;
  SetConsoleMode(input_handle(), settings);
}

int read_console_char() {
  char c;
  DWORD got = 0;
  if (!ReadConsoleA(input_handle(), &c, 1, &got, nullptr) || got != 1) return -1;
  return static_cast<unsigned char>(c);
}

int read_byte() {
  char c;
  DWORD got = 0;
  if (!ReadFile(input_handle(), &c, 1, &got, nullptr) || got != 1) return -1;
  return static_cast<unsigned char>(c);
}

}  // namespace

int read_key() {
  if (!input_is_console()) return read_byte();
  set_console_mode(ConsoleMode::kKey);
  const int key = read_console_char();
  // Enter arrives as CR without line input; the menu knows it as a line feed,
  // the key that a terminal delivers.
  return key == '\r' ? '\n' : key;
}

bool read_line(std::string* line) {
  line->clear();
  if (!input_is_console()) return read_line_by_bytes(read_byte, line);
  set_console_mode(ConsoleMode::kLine);
  // The console hands a line over with its CR LF, and only once the line is
  // complete, so reading until the line feed takes nothing that follows.
  return read_line_by_bytes(read_console_char, line);
}

void discard_pending_input() {
  // From a stream, read_line already took the whole of the previous entry's
  // line, so what the script sends next is the next key or entry.
  if (input_is_console()) FlushConsoleInputBuffer(input_handle());
}

}  // namespace platform
