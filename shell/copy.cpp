#include "host/home_path.h"
#include "shell/batch_extract.h"
#include "shell/command.h"

namespace brv {
namespace {

// The word of `text` that starts at `from`, up to the next space.
std::string word_at(const std::string& text, std::size_t from) {
  if (from >= text.size()) return {};
  const std::size_t end = text.find(' ', from);
  return text.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

}  // namespace

// "copy pattern [destination]": the pattern starts right after "copy ", the
// destination after the spaces that follow it; anything later is ignored.
// A destination "~" or "~/..." is under $HOME.
CommandOutcome command_copy(Session& session, const TypedLine& line) {
  if (!require_open_image(session)) return CommandOutcome::prompt;
  const std::string pattern = word_at(line.image, line.argument_at);
  std::size_t after = line.typed.find(' ', line.argument_at);
  std::string destination;
  if (after != std::string::npos) {
    after = line.typed.find_first_not_of(' ', after);
    if (after != std::string::npos) destination = word_at(line.typed, after);
  }
  copy_out(session, pattern, session.cwd.directory(), destination_prefix(expand_home(destination)));
  return CommandOutcome::prompt;
}

}  // namespace brv
