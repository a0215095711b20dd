#include <algorithm>
#include <cstring>

#include "extract/entry_match.h"
#include "host/interrupt.h"
#include "image/file_system.h"
#include "shell/command.h"

namespace brv {
namespace {

// The frame around a file's name, which stands right-aligned in 12 columns.
constexpr std::string_view kHeadingTop =
    "\n+------------------------------------------------------------+\n"
    "|                       \"";
constexpr std::string_view kHeadingBottom =
    "\"                       |\n"
    "+------------------------------------------------------------+\n";
constexpr std::size_t kNameColumns = 12;
constexpr int kHeadingLines = 3;
constexpr int kPageLines = 20;

// Writes file bytes a page at a time: a pause after every 20th line on the
// screen, counting from the file's heading.
class PagedPrinter {
 public:
  explicit PagedPrinter(Console& console) : console_(console) {}

  void heading(std::string_view name) {
    name = name.substr(0, name.find('\0'));
    console_.print(kHeadingTop);
    if (name.size() < kNameColumns) console_.print(std::string(kNameColumns - name.size(), ' '));
    console_.print_name(name);
    console_.print(kHeadingBottom);
    lines_ += kHeadingLines;
    at_line_start_ = true;
  }

  // Everything up to the next pause goes out in one piece.
  void bytes(std::string_view text) {
    if (!console_.pauses_wait()) {
      if (text.empty() || interrupting_signal() != 0) return;
      // Nobody waits, so no page is cut and no line counted.
      console_.print(text);
      at_line_start_ = text.back() == '\n';
      return;
    }
    while (!text.empty() && interrupting_signal() == 0) {
      std::size_t cut = text.size();
      bool page_full = false;
      for (std::size_t at = 0;;) {
        const std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) break;
        at = end + 1;
        if (++lines_ >= kPageLines) {
          cut = at;
          page_full = true;
          break;
        }
      }
      console_.print(text.substr(0, cut));
      at_line_start_ = text[cut - 1] == '\n';
      text.remove_prefix(cut);
      if (page_full) {
        console_.pause_for_key();
        lines_ = 0;
      }
    }
  }

  void note(FileDamage damage) {
    if (!at_line_start_) bytes("\n");
    bytes("-- " + note_text(damage_message(damage)) + " --\n");
  }

  // A last line without a line end is ended first: the pause would follow
  // it on the same line, and its "\r\033[K" would erase it. A page's pause
  // always comes after a line end.
  void end_of_file() {
    // Stopped, the text ends where it was cut, on a line of its own.
    if (interrupting_signal() != 0) {
      if (!at_line_start_) console_.print("\n");
      return;
    }
    if (!at_line_start_) bytes("\n");
    if (lines_ != 0) {
      console_.pause_for_key();
      lines_ = 0;
    }
  }

 private:
  Console& console_;
  int lines_ = 0;
  bool at_line_start_ = true;
};

// cat reads and shows a run in pieces of this size: each piece is read,
// converted for the terminal and written while it stays in the processor's
// cache, where a whole run at once takes twice the time and memory.
constexpr std::size_t kShownBytes = 64 * 1024;

// Shows the bytes of `run` the image holds, piece by piece; false when it
// stops early: the image lacks the rest, or an interrupt came.
bool show_run(const Volume& volume, const FileRun& run, std::vector<std::uint8_t>& piece, PagedPrinter& out) {
  for (std::uint64_t at = 0; at < run.length;) {
    if (interrupting_signal() != 0) return false;
    const std::uint64_t wanted = std::min<std::uint64_t>(kShownBytes, run.length - at);
    piece.resize(static_cast<std::size_t>(at < run.held ? std::min(wanted, run.held - at) : 0));
    const std::size_t got = volume.read(run.volume_offset + at, piece);
    out.bytes({reinterpret_cast<const char*>(piece.data()), got});
    if (got < wanted) {
      out.note(FileDamage::not_in_image);
      return false;
    }
    at += wanted;
  }
  return true;
}

// Shows what the image holds of the file, run by run: the display ends
// early, with a note, where its allocation ends or the image does; a file
// some of whose sectors were stored with read errors is shown whole, then
// noted.
void show_file(const FileSystem& fs, const FileEntry& e, PagedPrinter& out) {
  const auto runs = fs.file_runs(e);
  std::vector<std::uint8_t> piece;
  std::uint64_t shown = 0;
  bool read_error = false;
  bool chain_not_in_image = false;
  while (const std::optional<FileRun> run = runs->next()) {
    read_error = read_error || run->read_error;
    chain_not_in_image = chain_not_in_image || run->chain_not_in_image;
    if (!show_run(fs.volume(), *run, piece, out)) return;
    shown += run->length;
  }
  if (shown < e.size) {
    out.note(FileDamage::chain_short);
  } else if (chain_not_in_image) {
    out.note(FileDamage::not_in_image);
  } else if (read_error) {
    out.note(FileDamage::read_error);
  }
}

}  // namespace

CommandOutcome command_cat(Session& session, const TypedLine& line) {
  if (!require_open_image(session)) return CommandOutcome::prompt;
  const std::string pattern = line.image_argument();
  PagedPrinter out(session.console);
  // A terminal gets the text when a pause or the prompt comes, not a write per page.
  struct HeldFlushes {
    Console& console;
    explicit HeldFlushes(Console& c) : console(c) { console.hold_flushes(true); }
    ~HeldFlushes() { console.hold_flushes(false); }
  } held(session.console);
  session.file_system->walk(session.cwd.directory(), [&](const FileEntry& e) {
    const std::string name = e.short_name.up_to_spaces_with_dot();
    if (!entry_matches(e, name, pattern) || e.is_directory) return WalkStep::next;
    out.heading(name);
    show_file(*session.file_system, e, out);
    out.end_of_file();
    return interrupting_signal() != 0 ? WalkStep::stop : WalkStep::next;
  });
  return CommandOutcome::prompt;
}

}  // namespace brv
