#include "image/open_fat_volume.h"

#include <array>
#include <optional>

#include "image/standard_geometry.h"

namespace brv {
namespace {

bool power_of_two(std::uint32_t v) { return v != 0 && (v & (v - 1)) == 0; }

// Every field of the parameter block but the sector size could be a FAT's.
// FAT12 and FAT16 give root entries and a 16-bit FAT size; FAT32 gives
// neither (both 0) and keeps its FAT size in the 32-bit field.
bool fields_plausible(const DiskGeometry& g) {
  const bool root_as_laid_out = g.fat_size_32 ? g.root_entries == 0 : g.root_entries != 0;
  return power_of_two(g.sectors_per_cluster) && g.fat_count != 0 && g.reserved_sectors != 0 && root_as_laid_out &&
         g.sectors_per_fat != 0;
}

bool sector_size_plausible(std::uint16_t size) { return power_of_two(size) && size >= 128 && size <= 4096; }

// What the boot sector of a volume says of it.
enum class BootBlock {
  none,         // no parameter block a FAT would have
  sector_size,  // a plausible block but for a sector size brv cannot read
  readable,
};

// The one test of a parameter block. A block that is plausible but for a
// sector size brv cannot read is refused as such; any other implausible
// block is no block at all.
BootBlock judge_boot_block(const DiskGeometry& g) {
  if (!fields_plausible(g)) return BootBlock::none;
  if ((g.bytes_per_sector & 0x1FFu) != 0) return BootBlock::sector_size;
  return sector_size_plausible(g.bytes_per_sector) ? BootBlock::readable : BootBlock::none;
}

// A parameter block whose own sector count leaves no room for what it lays
// out is no FAT at all, as fsck.fat and the Linux driver hold: the FATs end
// past the volume, or the data area holds not one cluster. A block without
// a count (0) is measured by the image instead, so it is not judged here.
std::optional<Message> layout_refusal(const DiskGeometry& g) {
  if (g.total_sectors == 0) return std::nullopt;
  const std::uint64_t total = std::uint64_t{g.total_sectors} * g.bytes_per_sector;
  const std::uint64_t fat_end = g.root_offset();
  if (fat_end > total)
    return Message{MessageId::fat_area_past_volume, 0, {fat_end / g.bytes_per_sector, g.total_sectors, 0, 0}, {}};
  if (g.data_offset() >= total || total - g.data_offset() < g.cluster_size())
    return Message{MessageId::fat_no_data_area, 0, {g.data_offset() / g.bytes_per_sector, g.total_sectors, 0, 0}, {}};
  return std::nullopt;
}

DiskGeometry boot_geometry(const Volume& volume) {
  std::array<std::uint8_t, kBootRecordSize> boot{};
  volume.read(0, boot);
  return DiskGeometry::from_boot_record(boot);
}

}  // namespace

bool holds_fat_volume(const Volume& volume) { return judge_boot_block(boot_geometry(volume)) != BootBlock::none; }

Result<FatFileSystem> open_fat_volume(Volume volume, bool force_2hd) {
  if (force_2hd) return FatFileSystem(ImageState(std::move(volume), DiskGeometry::fixed_2hd()));
  const DiskGeometry g = boot_geometry(volume);
  switch (judge_boot_block(g)) {
    case BootBlock::sector_size: return Message{MessageId::fat_sector_size, 0, {g.bytes_per_sector, 0, 0, 0}, {}};
    case BootBlock::readable:
      if (auto refusal = layout_refusal(g)) return std::move(*refusal);
      return FatFileSystem(ImageState(std::move(volume), g));
    case BootBlock::none: break;
  }
  if (const auto standard = standard_geometry_of(volume))
    return FatFileSystem(ImageState(std::move(volume), standard->geometry), standard->note());
  return Message{MessageId::no_file_system, 0, {}, {}};
}

}  // namespace brv
