#pragma once
#include <string>

#include "shell/session.h"

namespace brv {

// A line as typed, and the same line in the image's codeset. Command words,
// patterns and `cd` names come from `image`; what goes to the host (a copy
// destination, a host command) comes from `typed`. The command words are
// ASCII, so a position in one is the same position in the other.
struct TypedLine {
  std::string typed;
  std::string image;
};

enum class CommandOutcome { prompt, close, end };

using CommandHandler = CommandOutcome (*)(Session&, const TypedLine&);

CommandOutcome command_close(Session&, const TypedLine&);
CommandOutcome command_end(Session&, const TypedLine&);
CommandOutcome command_open(Session&, const TypedLine&);
CommandOutcome command_help(Session&, const TypedLine&);
CommandOutcome command_dir(Session&, const TypedLine&);
CommandOutcome command_cd(Session&, const TypedLine&);
CommandOutcome command_cat(Session&, const TypedLine&);
CommandOutcome command_type(Session&, const TypedLine&);
CommandOutcome command_copy(Session&, const TypedLine&);
CommandOutcome command_host(Session&, const TypedLine&);

}  // namespace brv
