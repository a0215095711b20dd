/*
 * Lists the current image directory, one line for each entry the walk hands over, then any damage
 * note and a trailer with the count and total size. An interrupt stops the walk, but the trailer
 * still prints what was counted so far.
 */
#include <cstdint>

#include "host/interrupt.h"
#include "image/file_system.h"
#include "match/match_pattern.h"
#include "shell/command.h"

namespace brv {
namespace {

constexpr unsigned kPageEntries = 20;

// The line of an entry after its name and extension fields, up to the time.
std::string entry_rest(const FileEntry& e) {
  std::string line;
  if (e.is_directory) {
    line += " <DIR>    ";
  } else if (e.is_volume_label) {
    line += " <VOL>    ";
  } else {
    line += format_text(" %8lu ", static_cast<unsigned long>(e.size));
  }
  const DosDateTime& t = e.stamp;
  // Two digits of the year are shown: 1998 gives 98 and 2005 gives 05.
  line += format_text("%02d-%02d-%02d   %02d:%02d", t.year % 100, t.month, t.day, t.hour, t.minute);
  return line;
}

}  // namespace

CommandOutcome command_dir(Session& session, const TypedLine& line) {
  if (!require_open_image(session)) return CommandOutcome::prompt;
  const std::string rest = line.image_argument();
  // The argument begins right after "dir", so the patterns start with the space; "/P" matches too,
  // as letters fold.
  const bool paging = match_pattern(rest, " /p*") || match_pattern(rest, " -p*");

  unsigned count = 0;
  std::uint64_t total = 0;
  Console& console = session.console;
  const FileDamage damage = session.file_system->walk(session.cwd.directory(), [&](const FileEntry& e) {
    ++count;
    const std::string name = e.short_name.name + ' ' + e.short_name.extension;
    console.print_name(name);
    console.print(entry_rest(e));
    if (!e.long_name.empty()) {
      console.print("  ");
      console.print_long_name(e.long_name);
    }
    console.print("\n");
    if (!e.is_directory && !e.is_volume_label) total += e.size;
    // Pauses after entries 20, 40 and so on, counting directories and labels.
    if (paging && count % kPageEntries == 0) console.pause_for_key();
    return interrupting_signal() != 0 ? WalkStep::stop : WalkStep::next;
  });
  if (damage != FileDamage::none) console.print("-- " + note_text(damage_message(damage)) + " --\n");
  // The trailer text is itself a format string: it must take an unsigned, then an unsigned long
  // long.
  console.print_text(
      format_text(console.text(TextId::dir_trailer).data(), count, static_cast<unsigned long long>(total)));
  return CommandOutcome::prompt;
}

}  // namespace brv
