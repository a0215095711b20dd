/*
 * Sets up the process, builds the console and host, runs the program and turns the outcome into an
 * exit status or an end by signal. The streams and handlers come before the console that uses
 * them. The status is settled only after the last flush.
 */
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "console/codeset.h"
#include "console/texts.h"
#include "driver/run.h"
#include "host/file_search.h"
#include "host/interrupt.h"
#include "host/line_editor.h"
#include "host/posix_host.h"
#include "host/std_streams.h"
#include "host/terminal.h"

namespace {

void report_error(const std::string& line) { std::fputs(line.c_str(), stderr); }

}  // namespace

int main(int argc, char** argv) {
  brv::open_closed_std_streams();
  brv::install_terminal_restore();
  brv::install_interrupt_handlers();
  brv::install_job_control();
  const bool sjis = brv::terminal_is_shift_jis();
  brv::StdoutSink out;
  brv::StdinSource in;
  brv::Console console(out, in, sjis, brv::user_language());
  // Lines are edited only where a person types them and sees them.
  std::unique_ptr<brv::EditlineEditor> editor;
  if (in.is_terminal() && out.is_terminal()) {
    editor = brv::EditlineEditor::open(in, sjis, brv::history_path(std::getenv("XDG_STATE_HOME"), std::getenv("HOME")));
  }
  // The pointer is null unless both input and output are terminals; the unique_ptr here keeps
  // ownership.
  console.set_editor(editor.get());
  brv::PosixHost host(!sjis);
  const std::vector<std::string> args(argv, argv + argc);
  const brv::ProgramServices services{brv::expand_image_argument, brv::is_directory, brv::path_exists, report_error};
  const int status = brv::run_program(args, console, host, services);
  // Must come before out.error() is read, or a failure in the final flush would go unreported.
  console.finish();
  const int sig = brv::interrupting_signal();
  const int final_status = brv::status_after_output(status, out.error(), sig, report_error);
  if (sig != 0) brv::end_by_signal(sig);
  return final_status;
}
