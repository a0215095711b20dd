#pragma once

namespace brv {

// Terminal modes of the host. Whatever is changed here is put back on every
// way out. The signals that end a run are noted and the run unwinds
// (host/interrupt.h); SIGQUIT ends it at once, and its handler restores the
// saved mode and shows the cursor before the signal takes its normal course.
void install_terminal_restore();

// Switches a terminal on `fd` to one-key input without echo while it lives.
class RawKeyMode {
 public:
  explicit RawKeyMode(int fd);
  ~RawKeyMode();
  RawKeyMode(const RawKeyMode&) = delete;
  RawKeyMode& operator=(const RawKeyMode&) = delete;

 private:
  int fd_;
  bool active_ = false;
};

// Records whether the cursor of standard output is hidden, so that an
// interrupted run shows it again.
void note_cursor_hidden(bool hidden);

int terminal_columns(int fd);

}  // namespace brv
