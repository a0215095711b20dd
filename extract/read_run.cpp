#include "extract/read_run.h"

namespace brv {

void spinner_step(Console& console, int& counter) {
  if (counter <= 23) {
    const char step[] = {spinner_glyphs[counter / 4], '\033', '[', '1', 'D'};
    console.print({step, sizeof step});
    ++counter;
  } else {
    console.print({&spinner_glyphs[6], 1});
    counter = 0;
  }
}

RunRead read_run(const ImageState& image, std::span<const std::uint16_t> chain,
                 std::uint32_t first_index, std::uint32_t cluster_count, int& spinner_counter,
                 std::span<std::uint8_t> run_buffer, Console& console) {
  RunRead result;
  const std::uint32_t size = image.geometry.cluster_size();
  const DiskGeometry& g = image.geometry;
  for (std::uint32_t k = 0; k < cluster_count; ++k) {
    const std::uint64_t position = std::uint64_t{first_index} + k;
    if (position >= chain.size()) break;
    const auto out = run_buffer.subspan(std::size_t{k} * size, size);
    if (image.disk().read(g.cluster_offset(chain[position]), out) < size) result.beyond_image = true;
    ++result.clusters;
    spinner_step(console, spinner_counter);
  }
  return result;
}

}  // namespace brv
