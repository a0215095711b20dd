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
  // Where the command's argument begins: the place of the '*' in the
  // pattern of its table entry.
  std::size_t argument_at = 0;

  std::string image_argument() const { return argument_of(image); }
  std::string typed_argument() const { return argument_of(typed); }

 private:
  std::string argument_of(const std::string& text) const {
    return argument_at < text.size() ? text.substr(argument_at) : std::string();
  }
};

enum class CommandOutcome { prompt, close, end };

using CommandHandler = CommandOutcome (*)(Session&, const TypedLine&);

CommandOutcome command_close(Session&, const TypedLine&);
CommandOutcome command_end(Session&, const TypedLine&);
CommandOutcome command_open(Session&, const TypedLine&);
CommandOutcome command_help(Session&, const TypedLine&);
CommandOutcome command_dir(Session&, const TypedLine&);
CommandOutcome command_cd(Session&, const TypedLine&);
CommandOutcome command_cat(Session&, const TypedLine&);  // cat and type
CommandOutcome command_copy(Session&, const TypedLine&);
CommandOutcome command_host(Session&, const TypedLine&);

}  // namespace brv
