// Console key and line input on POSIX.
//
// At a terminal a key is read with canonical mode and echo switched off, so
// it arrives at once and unseen; an entry line is read in the terminal's
// own line mode, with its editing keys.  The terminal's settings are put
// back at exit and on the signals that end a program from the keyboard or
// the session, so a shell never inherits a terminal without echo.
//
// Anything else (a pipe, a file) is read a byte at a time straight from the
// descriptor: one byte is one key, one line is one entry, and nothing that
// follows an entry is swallowed by a read-ahead buffer.
#include "keyboard.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include <termios.h>
#include <unistd.h>

namespace platform {
namespace {

constexpr int kInput = STDIN_FILENO;

enum class TerminalMode { kKey, kLine };

struct termios g_original;
// Set once g_original holds the settings to restore; read by signal handlers.
volatile std::sig_atomic_t g_saved = 0;
// The settings of the mode the program last asked for, put back after a
// suspension.
struct termios g_current;
volatile std::sig_atomic_t g_current_set = 0;

bool input_is_terminal() {
  static const bool is_terminal = isatty(kInput) == 1;
  return is_terminal;
}

void restore_terminal() {
  if (g_saved) tcsetattr(kInput, TCSANOW, &g_original);
}

void set_handler(int signal_number, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  sigaction(signal_number, &action, nullptr);
}

extern "C" void restore_terminal_at_exit() { restore_terminal(); }

// Only async-signal-safe calls: put the terminal back, then let the signal
// do what it would have done without us.
extern "C" void restore_terminal_and_reraise(int signal_number) {
  restore_terminal();
  set_handler(signal_number, SIG_DFL);
  raise(signal_number);
}

// Ctrl-Z: the shell gets the terminal as it was, and a job brought back to
// the foreground gets its key mode again, also in the middle of a read.
extern "C" void suspend_with_terminal_restored(int) {
  const int saved_errno = errno;
  restore_terminal();
  set_handler(SIGTSTP, SIG_DFL);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  raise(SIGTSTP);  // the process stops here until it is continued
  set_handler(SIGTSTP, suspend_with_terminal_restored);
  if (g_current_set && tcgetpgrp(kInput) == getpgrp()) tcsetattr(kInput, TCSANOW, &g_current);
  errno = saved_errno;
}

void catch_signals() {
  struct Catch {
    int signal_number;
    void (*handler)(int);
  } catches[] = {
      {SIGINT, restore_terminal_and_reraise},  {SIGTERM, restore_terminal_and_reraise},
      {SIGHUP, restore_terminal_and_reraise},  {SIGQUIT, restore_terminal_and_reraise},
      {SIGTSTP, suspend_with_terminal_restored},
  };
  for (const Catch& c : catches) {
    struct sigaction current {};
    sigaction(c.signal_number, nullptr, &current);
    // A signal the caller chose to ignore (nohup, a background job) stays ignored.
    if (current.sa_handler == SIG_IGN) continue;
    set_handler(c.signal_number, c.handler);
  }
}

bool save_terminal_once() {
  if (g_saved) return true;
  if (tcgetattr(kInput, &g_original) != 0) return false;
  g_saved = 1;
  std::atexit(restore_terminal_at_exit);
  catch_signals();
  return true;
}

// Set before every read, not once: a job that was stopped and continued may
// find the terminal as the shell left it.
void set_terminal_mode(TerminalMode mode) {
  if (!save_terminal_once()) return;
  struct termios settings = g_original;
  if (mode == TerminalMode::kKey) {
    settings.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL);
    settings.c_cc[VMIN] = 1;
    settings.c_cc[VTIME] = 0;
  } else {
    settings.c_lflag |= ICANON | ECHO | ECHOE | ECHOK;
  }
  g_current_set = 0;  // a suspension meanwhile must not see half a copy
  g_current = settings;
  g_current_set = 1;
  tcsetattr(kInput, TCSANOW, &settings);
}

// One read(2) that survives interruptions; 0 at the end of input, -1 on error.
ssize_t read_some(char* buffer, std::size_t size) {
  for (;;) {
    ssize_t n = read(kInput, buffer, size);
    if (n >= 0 || errno != EINTR) return n;
  }
}

int read_byte() {
  char c;
  return read_some(&c, 1) == 1 ? static_cast<unsigned char>(c) : -1;
}

// A line in canonical mode: one read never returns more than one line, so
// reading until the line feed takes nothing of what follows.
bool read_terminal_line(std::string* line) {
  char buffer[256];
  bool got_any = false;
  for (;;) {
    ssize_t n = read_some(buffer, sizeof buffer);
    if (n <= 0) return got_any;
    got_any = true;
    line->append(buffer, static_cast<std::size_t>(n));
    if (!line->empty() && line->back() == '\n') {
      line->pop_back();
      return true;
    }
  }
}

}  // namespace

int read_key() {
  if (!input_is_terminal()) return read_byte();
  set_terminal_mode(TerminalMode::kKey);
  return read_byte();
}

bool read_line(std::string* line) {
  line->clear();
  if (!input_is_terminal()) return read_line_by_bytes(read_byte, line);
  set_terminal_mode(TerminalMode::kLine);
  return read_terminal_line(line);
}

void discard_pending_input() {
  // From a stream, read_line already took the whole of the previous entry's
  // line, so what the script sends next is the next key or entry.
  if (input_is_terminal()) tcflush(kInput, TCIFLUSH);
}

}  // namespace platform
