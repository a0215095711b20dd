#include "shell/command.h"

namespace brv {

CommandOutcome command_close(Session& session, const TypedLine&) {
  session.image.close();
  return CommandOutcome::close;
}

}  // namespace brv
