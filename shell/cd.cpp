#include <algorithm>
#include <optional>

#include "extract/entry_match.h"
#include "image/file_system.h"
#include "shell/command.h"

namespace brv {
namespace {

// The entry as a name for the prefix search: its stored bytes up to the
// first zero (on FAT the name area, then the attribute and what follows it).
std::string entry_bytes(const FileEntry& e) {
  const auto zero = std::find(e.stored.begin(), e.stored.end(), std::uint8_t{0});
  return std::string(e.stored.begin(), zero);
}

bool names_parent(std::string_view argument) {
  const std::size_t last = argument.find_last_not_of(' ');
  return argument.substr(0, last == std::string_view::npos ? 0 : last + 1) == "..";
}

}  // namespace

CommandOutcome command_cd(Session& session, const TypedLine& line) {
  if (!require_open_image(session)) return CommandOutcome::prompt;
  const std::string argument = line.image_argument();
  // Going up needs nothing from the image, so a zeroed or cut-off directory,
  // or one whose ".." entry is wrong, still lets the user out.
  if (names_parent(argument)) {
    session.cwd.leave();
    return CommandOutcome::prompt;
  }

  const std::string pattern = argument + "*";
  std::optional<FileEntry> found;
  session.file_system->walk(session.cwd.directory(), [&](const FileEntry& e) {
    if (e.is_directory && entry_matches(e, entry_bytes(e), pattern)) {
      found = e;
      return WalkStep::stop;
    }
    return WalkStep::next;
  });
  if (!found) return CommandOutcome::prompt;

  std::string name = found->short_name.without_trailing_spaces();
  if (name == ".") return CommandOutcome::prompt;
  if (name == "..") {
    session.cwd.leave();
  } else {
    session.cwd.enter(found->directory, std::move(name));
  }
  return CommandOutcome::prompt;
}

}  // namespace brv
