#include <algorithm>

#include "host/home_path.h"
#include "shell/command.h"
#include "shell/completion.h"
#include "shell/wide_listing.h"

namespace brv {
namespace {

constexpr std::string_view kHint = "?filenameでファイルの検索（ワイルドカード使用可）";

}  // namespace

// A file chooser: "?pattern" lists the host's files that match, and any
// other answer is opened as the new image, in place of the one open now
// ("~" or "~/..." under $HOME).
CommandOutcome command_open(Session& session, const TypedLine&) {
  Console& console = session.console;
  console.print_text_line(kHint);
  ShellCompleter completer(session, ShellCompleter::Place::host_path);
  while (true) {
    const auto answer = console.read_line([&] { console.print("File name:"); }, LineKind::answer, &completer);
    if (!answer) {
      if (console.input_is_terminal()) console.print("\n");
      return CommandOutcome::prompt;
    }
    if (!answer->empty() && (*answer)[0] == '?') {
      print_wide_listing(session, answer->substr(1));
      continue;
    }
    open_session_image(session, expand_home(*answer), chosen_disk(session), true);
    return CommandOutcome::prompt;
  }
}

}  // namespace brv
