#include <cstdint>

#include "host/interrupt.h"
#include "image/dir_walk.h"
#include "image/file_damage.h"
#include "match/match_pattern.h"
#include "shell/command.h"

namespace brv {
namespace {

constexpr unsigned kPageEntries = 20;

// The line of an entry after its name and extension fields, up to the time.
std::string entry_rest(const DirEntry& e) {
  std::string line;
  if (e.is_directory()) {
    line += " <DIR>    ";
  } else if (e.is_volume()) {
    line += " <VOL>    ";
  } else {
    line += format_text(" %8lu ", static_cast<unsigned long>(e.size));
  }
  const DosDateTime& t = e.stamp;
  line += format_text("%02d-%02d-%02d   %02d:%02d", t.year % 100, t.month, t.day, t.hour, t.minute);
  return line;
}

}  // namespace

CommandOutcome command_dir(Session& session, const TypedLine& line) {
  if (!require_open_image(session)) return CommandOutcome::prompt;
  const std::string rest = line.image_argument();
  const bool paging = match_pattern(rest, " /p*") || match_pattern(rest, " -p*");

  unsigned count = 0;
  std::uint64_t total = 0;
  Console& console = session.console;
  const FileDamage damage = walk_directory(session.image, session.cwd.cluster(), [&](const DirEntry& e) {
    ++count;
    std::string name(e.name.begin(), e.name.end());
    name.push_back(' ');
    name.append(e.extension.begin(), e.extension.end());
    console.print_name(name);
    console.print(entry_rest(e));
    if (!e.long_name.empty()) {
      console.print("  ");
      console.print_long_name(e.long_name);
    }
    console.print("\n");
    if (!e.is_directory() && !e.is_volume()) total += e.size;
    if (paging && count % kPageEntries == 0) console.pause_for_key();
    return interrupting_signal() != 0 ? WalkStep::stop : WalkStep::next;
  });
  if (damage != FileDamage::none) console.print("-- " + std::string(damage_text(damage)) + " --\n");
  console.print_text(format_text(console.text(TextId::dir_trailer).data(), count, static_cast<unsigned long long>(total)));
  return CommandOutcome::prompt;
}

}  // namespace brv
