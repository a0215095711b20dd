/*
 * Keeps a terminal's mode and cursor recoverable while keys are read one at a time. RawKeyMode and
 * LineModeRecord save the mode in globals they share, and the signal handlers read these to put
 * the terminal back before the process stops or ends. A validity flag is raised only after the
 * data it guards is filled in, since a signal can arrive between any two statements.
 */
#include "host/terminal.h"

#include <errno.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cstddef>

namespace brv {
namespace {

volatile sig_atomic_t g_saved_valid = 0;
volatile sig_atomic_t g_saved_fd = -1;
volatile sig_atomic_t g_cursor_hidden = 0;
volatile sig_atomic_t g_raw_active = 0;
struct termios g_saved_mode;
struct termios g_raw_mode;

void write_all(const char* text, std::size_t size) {
  while (size > 0) {
    const ssize_t n = write(STDOUT_FILENO, text, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text += n;
    size -= static_cast<std::size_t>(n);
  }
}

void install(int sig, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  // A read of keys goes on after the stop instead of failing.
  action.sa_flags = SA_RESTART;
  sigaction(sig, &action, nullptr);
}

void on_continue(int) {
  const int saved_errno = errno;
  if (g_saved_valid && g_raw_active) tcsetattr(g_saved_fd, TCSANOW, &g_raw_mode);
  errno = saved_errno;
}

void on_stop(int sig) {
  const int saved_errno = errno;
  const bool had_mode = g_saved_valid != 0;
  const int fd = g_saved_fd;
  struct termios now {};
  // The mode in force now, perhaps one a line editor set, is kept so that the process resumes with
  // it.
  const bool have_now = had_mode && tcgetattr(fd, &now) == 0;
  if (had_mode) tcsetattr(fd, TCSANOW, &g_saved_mode);
  if (g_cursor_hidden) write_all("\033[?25h", 6);
  // A signal is blocked while its own handler runs, so raise() would only leave it pending; the
  // default action and the unblocking let it stop the process right here.
  signal(sig, SIG_DFL);
  sigset_t unblock;
  sigemptyset(&unblock);
  sigaddset(&unblock, sig);
  sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
  // Stops here until SIGCONT; a process group that no shell watches over
  // does not stop, and goes on at once.
  raise(sig);
  // Blocked again before the handler is back, so a second Ctrl-Z cannot enter on_stop halfway
  // through restoring the mode.
  sigprocmask(SIG_BLOCK, &unblock, nullptr);
  install(sig, on_stop);
  if (have_now) tcsetattr(fd, TCSANOW, &now);
  if (g_cursor_hidden) write_all("\033[?25l", 6);
  errno = saved_errno;
}

void restore_and_reraise(int sig) {
  if (g_saved_valid) tcsetattr(g_saved_fd, TCSANOW, &g_saved_mode);
  if (g_cursor_hidden) {
    static const char show[] = "\033[?25h";
    ssize_t ignored = write(STDOUT_FILENO, show, sizeof show - 1);
    (void)ignored;
  }
  signal(sig, SIG_DFL);
  // Still blocked here, the signal stays pending and takes its default action once the handler
  // returns.
  raise(sig);
}

}  // namespace

void install_terminal_restore() {
  struct sigaction action {};
  action.sa_handler = restore_and_reraise;
  sigemptyset(&action.sa_mask);
  sigaction(SIGQUIT, &action, nullptr);
}

void install_job_control() {
  install(SIGTSTP, on_stop);
  install(SIGCONT, on_continue);
}

LineModeRecord::LineModeRecord(int fd) {
  struct termios mode;
  if (tcgetattr(fd, &mode) != 0) return;
  g_saved_mode = mode;
  g_saved_fd = fd;
  g_saved_valid = 1;
}

LineModeRecord::~LineModeRecord() { g_saved_valid = 0; }

RawKeyMode::RawKeyMode(int fd) : fd_(fd) {
  struct termios mode;
  if (tcgetattr(fd_, &mode) != 0) return;
  g_saved_mode = mode;
  g_saved_fd = fd_;
  g_saved_valid = 1;
  mode.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  // A read returns as soon as one byte is there, with no timeout.
  mode.c_cc[VMIN] = 1;
  mode.c_cc[VTIME] = 0;
  g_raw_mode = mode;
  active_ = tcsetattr(fd_, TCSANOW, &mode) == 0;
  g_raw_active = active_ ? 1 : 0;
}

RawKeyMode::~RawKeyMode() {
  g_raw_active = 0;
  if (active_) tcsetattr(fd_, TCSANOW, &g_saved_mode);
  g_saved_valid = 0;
}

void note_cursor_hidden(bool hidden) { g_cursor_hidden = hidden ? 1 : 0; }

int terminal_columns(int fd) {
  struct winsize size {};
  if (ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return 80;
}

}  // namespace brv
