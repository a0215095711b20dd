/*
 * Loads a stretch of a cluster chain into the caller's buffer, placing each cluster by its
 * position in the chain, and moves the progress glyph as it goes. The spinner counter belongs to
 * the caller, so it can carry on over several reads until spinner_end clears the last glyph.
 */
#include "extract/read_run.h"

namespace brv {

void spinner_step(Console& console, int& counter) {
  const bool shown = console.output_is_terminal();
  // Counts 0 to 23 show glyph counter / 4, so 9 shows glyph 2, and the cursor steps back onto it;
  // count 24 prints '*' and starts again.
  if (counter <= 23) {
    const char step[] = {spinner_glyphs[counter / 4], '\033', '[', '1', 'D'};
    if (shown) console.print({step, sizeof step});
    ++counter;
  } else {
    if (shown) console.print({&spinner_glyphs[6], 1});
    counter = 0;
  }
}

void spinner_end(Console& console, int counter) {
  if (console.output_is_terminal() && counter != 0) console.print("\033[K");
}

RunRead read_run(const ImageState& image, std::span<const Cluster> chain,
                 std::uint32_t first_index, std::uint32_t cluster_count, int& spinner_counter,
                 std::span<std::uint8_t> run_buffer, Console& console) {
  RunRead result;
  const DiskGeometry& g = image.geometry();
  const std::uint32_t size = g.cluster_size();
  const std::uint64_t end = std::min<std::uint64_t>(chain.size(), std::uint64_t{first_index} + cluster_count);
  // Clusters that follow each other on the disk are read in one piece.
  for (std::uint64_t k = first_index; k < end;) {
    // The chain 5, 6, 9 takes one read for 5 and 6 and a second for 9.
    std::uint64_t last = k + 1;
    while (last < end && chain[last] == chain[last - 1] + 1u) ++last;
    const auto out = run_buffer.subspan(static_cast<std::size_t>((k - first_index) * size),
                                        static_cast<std::size_t>((last - k) * size));
    if (image.volume().read(g.cluster_offset(chain[k]), out) < out.size()) {
      result.beyond_image = true;
      // A read stops at the first sector the image lacks; the clusters
      // after it may still be there.
      for (std::uint64_t j = k + 1; j < last; ++j)
        image.volume().read(g.cluster_offset(chain[j]), out.subspan(static_cast<std::size_t>((j - k) * size), size));
    }
    for (; k < last; ++k) {
      if (image.cluster_has_read_error(chain[k])) result.read_error = true;
      ++result.clusters;
      spinner_step(console, spinner_counter);
    }
  }
  return result;
}

}  // namespace brv
