#include "shell/command.h"

namespace brv {

CommandOutcome command_end(Session& session, const TypedLine&) {
  session.image.close();
  return CommandOutcome::end;
}

}  // namespace brv
