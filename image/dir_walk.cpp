#include "image/dir_walk.h"

#include <algorithm>
#include <array>

namespace brv {

FileDamage walk_directory(const ImageState& image, Cluster dir_cluster,
                          const std::function<WalkStep(const DirEntry&)>& visit) {
  if (image.directory_lost(dir_cluster)) return FileDamage::directory_lost;
  FileDamage damage = FileDamage::none;
  for (std::uint32_t index = 0;; ++index) {
    const auto block = image.read_block(dir_cluster, index);
    if (!block) return damage;
    if (block->bytes.size() < block->size) damage = FileDamage::directory_not_in_image;
    const std::size_t slots = block->size / kSlotSize;
    for (std::size_t k = 0; k < slots; ++k) {
      const std::size_t begin = k * kSlotSize;
      if (begin >= block->bytes.size()) break;
      std::array<std::uint8_t, kSlotSize> slot{};
      const std::size_t n = std::min(kSlotSize, block->bytes.size() - begin);
      std::copy_n(block->bytes.begin() + static_cast<std::ptrdiff_t>(begin), n, slot.begin());
      const auto entry = decode_dir_entry(slot);
      if (!entry) continue;
      if (visit(*entry) == WalkStep::stop) return damage;
    }
  }
}

}  // namespace brv
