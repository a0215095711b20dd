#pragma once
#include <memory>
#include <optional>
#include <string>

#include "console/console.h"
#include "host/std_streams.h"

namespace brv {

// Where the history of the prompt is kept: $XDG_STATE_HOME/brv/history, or
// ~/.local/state/brv/history when XDG_STATE_HOME is unset, empty or not an
// absolute path; empty when neither gives a place.
std::string history_path(const char* xdg_state_home, const char* home);

// How many lines the history keeps, in the session and in its file.
constexpr int kHistoryLines = 1000;

// Line editing with libedit on a terminal: cursor keys, Emacs bindings,
// history, Tab completion through a LineCompleter. Keys come through the
// StdinSource, so nothing a pause has read ahead is lost. The prompt's
// history is read from `history_file` when the editor starts and written
// back after every line entered (no file when the path is empty).
class EditlineEditor : public LineEditor {
 public:
  // None when the terminal's codeset has no locale to edit in (a Shift-JIS
  // terminal without a Shift-JIS locale) or libedit cannot start.
  static std::unique_ptr<EditlineEditor> open(StdinSource& in, bool terminal_is_sjis, std::string history_file);
  ~EditlineEditor() override;
  EditlineEditor(const EditlineEditor&) = delete;
  EditlineEditor& operator=(const EditlineEditor&) = delete;

  std::optional<std::string> edit(std::string_view prompt, LineKind kind, LineCompleter* completer) override;

  struct State;

 private:
  explicit EditlineEditor(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace brv
