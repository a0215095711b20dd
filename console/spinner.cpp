/*
 * Draws and clears a copy progress glyph whose phase is a counter the caller holds from 0 to 24,
 * gathering steps into a buffer so that many take few prints.
 */
#include "console/spinner.h"

#include <string>

namespace brv {

void spinner_steps(Console& console, int& counter, std::uint64_t clusters) {
  if (!console.output_is_terminal()) {
    counter = static_cast<int>((static_cast<std::uint64_t>(counter) + clusters % 25) % 25);
    return;
  }
  constexpr std::size_t kPrintAt = 16384;
  std::string steps;
  for (std::uint64_t i = 0; i < clusters; ++i) {
    // Counts 0 to 23 pick glyphs 0 to 5, four each; stepping the cursor back lets the next glyph
    // overwrite.
    if (counter <= 23) {
      steps += spinner_glyphs[counter / 4];
      steps += "\033[1D";
      ++counter;
    } else {
      steps += spinner_glyphs[6];
      counter = 0;
    }
    if (steps.size() >= kPrintAt) {
      console.print(steps);
      steps.clear();
    }
  }
  if (!steps.empty()) console.print(steps);
}

void spinner_step(Console& console, int& counter) { spinner_steps(console, counter, 1); }

void spinner_end(Console& console, int counter) {
  if (console.output_is_terminal() && counter != 0) console.print("\033[K");
}

}  // namespace brv
