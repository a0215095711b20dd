#include "image/open_image.h"

#include <array>

namespace brv {

ImageOpen open_image(Volume volume, bool force_2hd) {
  if (force_2hd) return {ImageState(std::move(volume), DiskGeometry::fixed_2hd()), OpenRefusal::none, {}};
  std::array<std::uint8_t, kBootRecordSize> boot{};
  volume.read(0, boot);
  const DiskGeometry g = DiskGeometry::from_boot_record(boot);
  if ((g.bytes_per_sector & 0x1FFu) != 0) return {std::nullopt, OpenRefusal::sector_size, {}};
  return {ImageState(std::move(volume), g), OpenRefusal::none, {}};
}

}  // namespace brv
