#include "image/open_image.h"

#include <array>

#include "image/standard_geometry.h"

namespace brv {
namespace {

bool power_of_two(std::uint32_t v) { return v != 0 && (v & (v - 1)) == 0; }

// Every field of the parameter block but the sector size could be a FAT's.
bool fields_plausible(const DiskGeometry& g) {
  return power_of_two(g.sectors_per_cluster) && g.fat_count != 0 && g.reserved_sectors != 0 &&
         g.root_entries != 0 && g.sectors_per_fat != 0;
}

bool sector_size_plausible(std::uint16_t size) { return power_of_two(size) && size >= 128 && size <= 4096; }

}  // namespace

ImageOpen open_image(Volume volume, bool force_2hd) {
  if (force_2hd) return {ImageState(std::move(volume), DiskGeometry::fixed_2hd()), OpenRefusal::none, {}};
  std::array<std::uint8_t, kBootRecordSize> boot{};
  volume.read(0, boot);
  const DiskGeometry g = DiskGeometry::from_boot_record(boot);
  const bool fields = fields_plausible(g);
  // A block that is plausible but for a sector size brv cannot read is
  // refused as such; any other implausible block is no block at all.
  if (fields && (g.bytes_per_sector & 0x1FFu) != 0) return {std::nullopt, OpenRefusal::sector_size, {}};
  if (fields && sector_size_plausible(g.bytes_per_sector)) return {ImageState(std::move(volume), g), OpenRefusal::none, {}};
  if (const auto standard = standard_geometry_of(volume))
    return {ImageState(std::move(volume), standard->geometry), OpenRefusal::none, standard->note()};
  return {std::nullopt, OpenRefusal::not_fat, {}};
}

}  // namespace brv
