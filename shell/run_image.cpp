#include "shell/run_image.h"

#include <csignal>

#include "host/interrupt.h"
#include "shell/batch_extract.h"
#include "shell/command_table.h"
#include "shell/completion.h"

namespace brv {
namespace {

// Ctrl-C on a terminal stops the line or the command in hand and gives the
// prompt again; any other signal, or one while a script is read, ends the run.
bool stopped_by_ctrl_c(const Console& console) {
  if (interrupting_signal() != SIGINT || !console.input_is_terminal()) return false;
  clear_interrupt();
  return true;
}

// The volumes of the image file, read once, each in turn (or the one -pN
// chooses) at the prompt or extracted.
RunOutcome walk_volumes(Session& session, const std::string& image_path) {
  Console& console = session.console;
  const std::shared_ptr<const OpenedImage> image = load_image_file(session, image_path);
  const std::size_t count = image ? image->volumes.size() : 0;
  // Every volume of an image of several (the disks of a D88 file, the
  // partitions of a hard disk), each as an image of its own, unless -pN
  // chose one; -e writes volume N under DEST/N/, so that two volumes never
  // merge into one tree. A volume of another system is passed over.
  const bool each = session.options.opt_volume == 0 && count > 1;
  std::size_t index = chosen_volume(session);
  for (bool first = true;; first = false) {
    if (!first) print_image_heading(console, image_path);
    const VolumeChoice choice = image ? choose_volume(session, image, index, first) : VolumeChoice::failed;
    if (choice == VolumeChoice::skipped) {
      // Chosen alone, a volume that cannot be read leaves nothing done.
      if (!each) session.had_failure = true;
    } else if (session.options.opt_extract) {
      batch_extract(session, each ? std::to_string(index + 1) : "");
    } else if (run_prompt(session) == RunOutcome::ended) {
      return RunOutcome::ended;
    }
    // After `open` at the prompt the volumes of this image are left behind.
    const bool moved_on =
        !session.options.opt_extract && session.cwd.image_path() != image_path && session.cwd.image_path() != "";
    if (!each || moved_on || ++index >= count || interrupting_signal() != 0) return RunOutcome::closed;
  }
}

}  // namespace

RunOutcome run_prompt(Session& session) {
  Console& console = session.console;
  ShellCompleter completer(session, ShellCompleter::Place::prompt);
  while (true) {
    auto typed = console.read_line([&] { session.cwd.print_prompt(console); }, LineKind::command, &completer);
    if (!typed && stopped_by_ctrl_c(console)) {
      console.print("\n");
      continue;
    }
    if (!typed) {
      // The end of input acts as `end`.
      if (console.input_is_terminal()) console.print("\n");
      session.file_system.reset();
      return RunOutcome::ended;
    }
    TypedLine line{*typed, console.to_image(*typed)};
    const CommandTableEntry* command = find_command(line.image);
    if (command == nullptr) continue;
    const std::size_t star = command->pattern.find('*');
    line.argument_at = star == std::string_view::npos ? command->pattern.size() : star;
    switch (command->handler(session, line)) {
      case CommandOutcome::prompt:
        if (interrupting_signal() != 0 && !stopped_by_ctrl_c(console)) {
          session.file_system.reset();
          return RunOutcome::ended;
        }
        break;
      case CommandOutcome::close: return RunOutcome::closed;
      case CommandOutcome::end: return RunOutcome::ended;
    }
  }
}

void print_image_heading(Console& console, const std::string& image_path) {
  console.print("\nbrv : ");
  console.print_host_name(image_path);
  console.print("\n\n");
}

RunOutcome run_image(Session& session, const std::string& image_path) {
  const RunOutcome outcome = walk_volumes(session, image_path);
  // Every volume is closed by now; the file goes before the next is opened.
  session.opened.reset();
  return outcome;
}

}  // namespace brv
