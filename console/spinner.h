#pragma once
#include <cstdint>

#include "console/console.h"

namespace brv {

// The spinner's glyphs: '.', the half-width full stop (0xA1), 'o', 'O', '0',
// '@' grow in place, four clusters each; '*' stays on the line every 25th.
inline constexpr char spinner_glyphs[] = ".\xA1oO0@*";

// One spinner step for each of `clusters` clusters copied, printed at once;
// `counter` runs 0 to 24 and carries from one call to the next. The spinner
// goes only to a terminal: a pipe or a file gets none of it.
void spinner_steps(Console& console, int& counter, std::uint64_t clusters);
// One step.
void spinner_step(Console& console, int& counter);
// Erases the glyph that a file's last step left under the cursor ('*'
// stays), on a terminal.
void spinner_end(Console& console, int counter);

}  // namespace brv
