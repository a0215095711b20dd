#include <algorithm>

#include "host/home_path.h"
#include "shell/command.h"
#include "shell/completion.h"
#include "shell/wide_listing.h"

namespace brv {
// A file chooser: "?pattern" lists the host's files that match, and any
// other answer is opened as the new image, in place of the one open now
// ("~" or "~/..." under $HOME). An empty answer or the end of input gives up
// and keeps the image that was open; a line editor that lets Ctrl-C give up
// a line hands back one of those two, and lands here as well.
CommandOutcome command_open(Session& session, const TypedLine&) {
  Console& console = session.console;
  console.print_text_line(console.text(TextId::open_hint));
  ShellCompleter completer(session, ShellCompleter::Place::host_path);
  while (true) {
    const auto answer = console.read_line([&] { console.print("File name:"); }, LineKind::answer, &completer);
    if (!answer) {
      if (console.input_is_terminal()) console.print("\n");
      return CommandOutcome::prompt;
    }
    if (answer->empty()) return CommandOutcome::prompt;
    if ((*answer)[0] == '?') {
      print_wide_listing(session, answer->substr(1));
      continue;
    }
    open_new_image(session, expand_home(*answer), chosen_volume(session));
    return CommandOutcome::prompt;
  }
}

}  // namespace brv
