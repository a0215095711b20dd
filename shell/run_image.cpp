#include "shell/run_image.h"

#include "host/interrupt.h"
#include "shell/batch_extract.h"
#include "shell/command_table.h"

namespace brv {

RunOutcome run_prompt(Session& session) {
  Console& console = session.console;
  while (true) {
    session.cwd.print_prompt(console);
    auto typed = console.read_line();
    if (!typed) {
      // The end of input acts as `end`.
      if (console.input_is_terminal()) console.print("\n");
      session.image.close();
      return RunOutcome::ended;
    }
    TypedLine line{*typed, console.to_image(*typed)};
    const CommandTableEntry* command = find_command(line.image);
    if (command == nullptr) continue;
    const std::size_t star = command->pattern.find('*');
    line.argument_at = star == std::string_view::npos ? command->pattern.size() : star;
    switch (command->handler(session, line)) {
      case CommandOutcome::prompt:
        if (interrupting_signal() != 0) {
          session.image.close();
          return RunOutcome::ended;
        }
        break;
      case CommandOutcome::close:
        return RunOutcome::closed;
      case CommandOutcome::end:
        return RunOutcome::ended;
    }
  }
}

RunOutcome run_image(Session& session, const std::string& image_path) {
  open_session_image(session, image_path);
  if (session.options.opt_extract) {
    batch_extract(session);
    return RunOutcome::closed;
  }
  return run_prompt(session);
}

}  // namespace brv
