#include "shell/command.h"

namespace brv {

// ". text": the rest of the line, after spaces and tabs, goes to the host's
// command interpreter as typed.
CommandOutcome command_host(Session& session, const TypedLine& line) {
  const std::string argument = line.typed_argument();
  const std::size_t start = argument.find_first_not_of(" \t");
  const std::string text = start == std::string::npos ? std::string() : argument.substr(start);
  session.console.flush();
  session.host.run_command(text);
  return CommandOutcome::prompt;
}

}  // namespace brv
