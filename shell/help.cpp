/*
 * Prints the console's help text and goes back to the same prompt.
 */
#include "shell/command.h"

namespace brv {
CommandOutcome command_help(Session& session, const TypedLine&) {
  session.console.print_text_line(session.console.text(TextId::help));
  return CommandOutcome::prompt;
}

}  // namespace brv
