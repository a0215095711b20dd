/*
 * Hands a directory's live entries to a visitor in stored order, each with the long name gathered
 * from the slots before it. Damage is noted as blocks are read and returned at the end, while the
 * slots that could be read are still visited.
 */
#include "image/dir_walk.h"

#include <algorithm>
#include <array>

#include "image/long_name.h"

namespace brv {

FileDamage walk_directory(const ImageState& image, Cluster dir_cluster,
                          const std::function<WalkStep(const DirEntry&)>& visit) {
  if (image.directory_lost(dir_cluster)) return FileDamage::directory_lost;
  FileDamage damage = FileDamage::none;
  LongNameRun run;
  for (std::uint32_t index = 0;; ++index) {
    const auto block = image.read_block(dir_cluster, index);
    if (!block) {
      if (damage == FileDamage::none && image.directory_runs_on(dir_cluster)) return FileDamage::directory_too_long;
      return damage;
    }
    // This replaces a read error noted earlier, but a read error never replaces it.
    if (block->bytes.size() < block->size || block->chain_not_in_image) {
      damage = FileDamage::directory_not_in_image;
    } else if (block->read_error && damage == FileDamage::none) {
      damage = FileDamage::directory_read_error;
    }
    const std::size_t slots = block->size / kSlotSize;
    for (std::size_t k = 0; k < slots; ++k) {
      const std::size_t begin = k * kSlotSize;
      // The rest of the block is missing, so a long name begun before the gap must not reach an
      // entry after it.
      if (begin >= block->bytes.size()) {
        run.drop();
        break;
      }
      // A slot cut short is padded with zeros: of 40 bytes read, the second slot gets 8, then 24
      // zeros.
      std::array<std::uint8_t, kSlotSize> slot{};
      const std::size_t n = std::min(kSlotSize, block->bytes.size() - begin);
      std::copy_n(block->bytes.begin() + static_cast<std::ptrdiff_t>(begin), n, slot.begin());
      auto entry = decode_dir_entry(slot);
      if (!entry) {
        run.drop();
        continue;
      }
      if (is_long_name_slot(slot)) {
        run.add_slot(slot);
        continue;
      }
      std::u16string long_name = run.take_for(slot);
      if (!entry->is_volume()) entry->long_name = std::move(long_name);
      if (visit(*entry) == WalkStep::stop) return damage;
    }
  }
}

}  // namespace brv
