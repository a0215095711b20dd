/*
 * Pairs the terminal sequence that hides the cursor with the one that shows it, both decided by
 * hidden_.
 */
#include "console/cursor.h"

namespace brv {

HiddenCursor::HiddenCursor(Console& console) : console_(console), hidden_(console.output_is_terminal()) {
  if (!hidden_) return;
  console_.print("\033[?25l");
  console_.cursor_hidden(true);
}

HiddenCursor::~HiddenCursor() {
  if (!hidden_) return;
  console_.print("\033[?25h");
  console_.flush();
  console_.cursor_hidden(false);
}

}  // namespace brv
