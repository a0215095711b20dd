/*
 * Drops the session's file system and reports close; session.cwd stays untouched here.
 */
#include "shell/command.h"

namespace brv {

CommandOutcome command_close(Session& session, const TypedLine&) {
  session.file_system.reset();
  return CommandOutcome::close;
}

}  // namespace brv
