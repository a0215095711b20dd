#pragma once

namespace brv {

// Terminal modes of the host. Whatever is changed here is put back on every
// way out. The signals that end a run are noted and the run unwinds
// (host/interrupt.h); SIGQUIT ends it at once, and its handler restores the
// saved mode and shows the cursor before the signal takes its normal course.
void install_terminal_restore();

// Ctrl-Z and `fg`: on SIGTSTP the terminal gets back the mode recorded by a
// RawKeyMode or a LineModeRecord (and its cursor) before the process stops;
// when it goes on, the mode it had is set again. SIGCONT after a stop from
// elsewhere sets one-key mode again where a RawKeyMode is active.
void install_job_control();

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

// Records the mode of a terminal on `fd` while it lives as the one to give
// back on Ctrl-Z or SIGQUIT, for a line editor that changes modes itself.
class LineModeRecord {
 public:
  explicit LineModeRecord(int fd);
  ~LineModeRecord();
  LineModeRecord(const LineModeRecord&) = delete;
  LineModeRecord& operator=(const LineModeRecord&) = delete;
};

// Records whether the cursor of standard output is hidden, so that an
// interrupted run shows it again.
void note_cursor_hidden(bool hidden);

int terminal_columns(int fd);

}  // namespace brv
