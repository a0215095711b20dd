#include <algorithm>
#include <optional>

#include "image/dir_walk.h"
#include "extract/entry_match.h"
#include "shell/command.h"

namespace brv {
namespace {

// The entry as a name for the prefix search: its bytes up to the first zero
// (the name area, then the attribute and what follows it).
std::string_view entry_bytes(const DirEntry& e) {
  const auto* begin = reinterpret_cast<const char*>(e.bytes.data());
  const auto zero = std::find(e.bytes.begin(), e.bytes.end(), std::uint8_t{0});
  return {begin, static_cast<std::size_t>(zero - e.bytes.begin())};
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
  std::optional<DirEntry> found;
  walk_directory(session.image, session.cwd.cluster(), [&](const DirEntry& e) {
    if (e.is_directory() && entry_matches(e, entry_bytes(e), pattern)) {
      found = e;
      return WalkStep::stop;
    }
    return WalkStep::next;
  });
  if (!found) return CommandOutcome::prompt;

  std::string name = found->stored_name();
  if (name == ".") return CommandOutcome::prompt;
  if (name == "..") {
    session.cwd.leave();
  } else {
    session.cwd.enter(session.image.first_cluster(*found), std::move(name));
  }
  return CommandOutcome::prompt;
}

}  // namespace brv
