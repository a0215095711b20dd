/*
 * Closes the open volume, then has the prompt loop end the run.
 */
#include "shell/command.h"

namespace brv {

CommandOutcome command_end(Session& session, const TypedLine&) {
  session.file_system.reset();
  return CommandOutcome::end;
}

}  // namespace brv
