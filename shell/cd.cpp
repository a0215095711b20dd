#include <algorithm>

#include "image/dir_walk.h"
#include "match/match_pattern.h"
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

}  // namespace

CommandOutcome command_cd(Session& session, const TypedLine& line) {
  if (!require_open_image(session)) return CommandOutcome::prompt;
  const std::string argument = line.image_argument();
  const std::string pattern = argument + "*";

  bool found = false;
  std::uint16_t target = 0;
  walk_directory(session.image, session.cwd.cluster(), [&](const DirEntry& e) {
    if (e.is_directory() && match_pattern(entry_bytes(e), pattern)) {
      found = true;
      target = e.first_cluster;
      return WalkStep::stop;
    }
    return WalkStep::next;
  });
  if (!found) return CommandOutcome::prompt;

  if (match_pattern(argument, "..")) {
    session.cwd.leave_to(target);
  } else {
    session.cwd.enter(target, argument);
  }
  return CommandOutcome::prompt;
}

}  // namespace brv
