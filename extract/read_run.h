#pragma once
#include <cstdint>
#include <span>

#include "console/console.h"
#include "image/image_state.h"

namespace brv {

// The spinner's glyphs: '.', the half-width full stop (0xA1), 'o', 'O', '0',
// '@' grow in place, four clusters each; '*' stays on the line every 25th.
inline constexpr char spinner_glyphs[] = ".\xA1oO0@*";

// One spinner step after a cluster has arrived; `counter` runs 0 to 24.
// The spinner goes only to a terminal: a pipe or a file gets none of it.
void spinner_step(Console& console, int& counter);
// Erases the glyph that a file's last step left under the cursor ('*'
// stays), on a terminal.
void spinner_end(Console& console, int counter);

struct RunRead {
  std::uint32_t clusters = 0;  // clusters stored at k * cluster_size
  bool beyond_image = false;   // some bytes lay past the end of the image file
  bool read_error = false;     // some sectors were stored with a read error
};

// Reads up to `cluster_count` clusters of `chain` from position `first_index`
// into `run_buffer`, which holds that many clusters; one spinner step each.
RunRead read_run(const ImageState& image, std::span<const Cluster> chain,
                 std::uint32_t first_index, std::uint32_t cluster_count, int& spinner_counter,
                 std::span<std::uint8_t> run_buffer, Console& console);

}  // namespace brv
