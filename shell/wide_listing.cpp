/*
 * Lays the host's file names out row by row, in columns as wide as the widest name plus a gap.
 */
#include "shell/wide_listing.h"

#include <algorithm>

#include "console/display_width.h"

namespace brv {
namespace {

constexpr std::size_t kScreenRows = 20;
constexpr std::size_t kGap = 2;

}  // namespace

void print_wide_listing(Session& session, const std::string& pattern) {
  Console& console = session.console;
  const auto names = session.host.list_files(pattern.empty() ? "*" : pattern);
  if (names.empty()) return;
  const bool utf8 = console.converts();
  std::size_t widest = 0;
  for (const auto& n : names) widest = std::max(widest, display_width(n, utf8));
  const std::size_t column = widest + kGap;
  const std::size_t screen = static_cast<std::size_t>(std::max(session.host.terminal_columns(), 1));
  // At least one name a row, even when a name is wider than the terminal: 80 / 20 gives 4, 80 / 90
  // would give 0 and break the division below.
  const std::size_t per_row = std::max<std::size_t>(1, screen / column);
  // Rounds up: 9 names at 4 a row take (9 + 3) / 4 = 3 rows.
  const std::size_t rows = (names.size() + per_row - 1) / per_row;

  for (std::size_t row = 0; row < rows; ++row) {
    for (std::size_t k = 0; k < per_row; ++k) {
      const std::size_t i = row * per_row + k;
      if (i >= names.size()) break;
      console.print_host_name(names[i]);
      const bool last_in_row = k + 1 == per_row || i + 1 == names.size();
      if (!last_in_row) console.print(std::string(column - display_width(names[i], utf8), ' '));
    }
    console.print("\n");
    // Waits between screens but not after the last row: 20 rows give no pause, 21 give one.
    if ((row + 1) % kScreenRows == 0 && row + 1 < rows) console.pause_for_key();
  }
}

}  // namespace brv
