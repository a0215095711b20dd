#include "host/terminal.h"

#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace brv {
namespace {

volatile sig_atomic_t g_saved_valid = 0;
volatile sig_atomic_t g_saved_fd = -1;
volatile sig_atomic_t g_cursor_hidden = 0;
struct termios g_saved_mode;

void restore_and_reraise(int sig) {
  if (g_saved_valid) tcsetattr(g_saved_fd, TCSANOW, &g_saved_mode);
  if (g_cursor_hidden) {
    static const char show[] = "\033[?25h";
    ssize_t ignored = write(STDOUT_FILENO, show, sizeof show - 1);
    (void)ignored;
  }
  signal(sig, SIG_DFL);
  raise(sig);
}

}  // namespace

void install_terminal_restore() {
  struct sigaction action {};
  action.sa_handler = restore_and_reraise;
  sigemptyset(&action.sa_mask);
  sigaction(SIGQUIT, &action, nullptr);
}

RawKeyMode::RawKeyMode(int fd) : fd_(fd) {
  struct termios mode;
  if (tcgetattr(fd_, &mode) != 0) return;
  g_saved_mode = mode;
  g_saved_fd = fd_;
  g_saved_valid = 1;
  mode.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  mode.c_cc[VMIN] = 1;
  mode.c_cc[VTIME] = 0;
  active_ = tcsetattr(fd_, TCSANOW, &mode) == 0;
}

RawKeyMode::~RawKeyMode() {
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
