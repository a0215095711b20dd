/*
 * Reads the boot sector's layout values and derives from them where each area of the disk starts.
 * The offsets build on each other: reserved sectors, then the FAT copies, the root directory and
 * the data area, so a wrong field shifts everything after it. Values are taken as stored, and zero
 * sizes are caught only where they would divide.
 */
#include "image/geometry.h"

#include <algorithm>

#include "disk/bytes.h"

namespace brv {
namespace {

constexpr std::size_t kBytesPerSector = 11;
constexpr std::size_t kSectorsPerCluster = 13;
constexpr std::size_t kReservedSectors = 14;
constexpr std::size_t kFatCount = 16;
constexpr std::size_t kRootEntries = 17;
constexpr std::size_t kTotalSectors16 = 19;
constexpr std::size_t kSectorsPerFat = 22;
constexpr std::size_t kTotalSectors32 = 32;  // used when the 16-bit count is 0
// FAT32's extended block.
constexpr std::size_t kSectorsPerFat32 = 36;  // used when the 16-bit count is 0
constexpr std::size_t kRootChainStart = 44;

}  // namespace

DiskGeometry DiskGeometry::from_boot_record(std::span<const std::uint8_t, kBootRecordSize> boot) {
  DiskGeometry g;
  g.bytes_per_sector = read_le16(boot, kBytesPerSector);
  g.sectors_per_cluster = boot[kSectorsPerCluster];
  g.reserved_sectors = read_le16(boot, kReservedSectors);
  g.fat_count = boot[kFatCount];
  g.root_entries = read_le16(boot, kRootEntries);
  g.sectors_per_fat = read_le16(boot, kSectorsPerFat);
  if (g.sectors_per_fat == 0) {
    g.sectors_per_fat = read_le32(boot, kSectorsPerFat32);
    g.fat_size_32 = true;
  }
  g.total_sectors = read_le16(boot, kTotalSectors16);
  if (g.total_sectors == 0) g.total_sectors = read_le32(boot, kTotalSectors32);
  // Read whatever the FAT's width, so it has meaning only on FAT32.
  g.root_cluster = read_le32(boot, kRootChainStart);
  return g;
}

DiskGeometry DiskGeometry::fixed_2hd() {
  DiskGeometry g;
  g.bytes_per_sector = 1024;
  g.sectors_per_cluster = 1;
  g.reserved_sectors = 1;
  g.fat_count = 2;
  g.root_entries = 192;
  g.sectors_per_fat = 2;
  g.total_sectors = 1232;
  return g;
}

std::uint32_t DiskGeometry::cluster_size() const { return std::uint32_t{bytes_per_sector} * sectors_per_cluster; }

std::uint32_t DiskGeometry::root_sector_count() const {
  const std::uint32_t per_sector = entries_per_sector();
  if (per_sector == 0) return 0;
  // Rounds up, so a partly filled last sector still counts: 192 entries at 32 per sector take 6
  // sectors, 193 take 7.
  return (std::uint32_t{root_entries} + per_sector - 1) / per_sector;
}

std::uint64_t DiskGeometry::fat_bytes() const { return std::uint64_t{bytes_per_sector} * sectors_per_fat; }

std::uint64_t DiskGeometry::fat_offset() const { return std::uint64_t{reserved_sectors} * bytes_per_sector; }

std::uint64_t DiskGeometry::root_offset() const { return fat_offset() + fat_bytes() * fat_count; }

// For the fixed 2HD layout: 1024 + 2 * 2048 + 6 * 1024 = 11264.
std::uint64_t DiskGeometry::data_offset() const {
  return root_offset() + std::uint64_t{root_sector_count()} * bytes_per_sector;
}

// Data clusters are numbered from 2, and the subtraction is unsigned: a cluster of 0 or 1 would
// wrap to a huge offset, so callers must pass 2 or above.
std::uint64_t DiskGeometry::cluster_offset(Cluster cluster) const {
  return data_offset() + std::uint64_t{cluster - 2u} * cluster_size();
}

std::uint32_t DiskGeometry::last_cluster_before(std::uint64_t end) const {
  if (cluster_size() == 0 || end <= data_offset()) return 1;
  const std::uint64_t clusters = (end - data_offset()) / cluster_size();
  // Numbering from 2 makes the highest cluster the count plus 1: the 2HD layout's 1232 sectors
  // leave 1221 clusters, the last being 1222. The cap keeps the sum within 32 bits.
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(clusters, 0xFFFFFFFFu - 2u) + 1u);
}

}  // namespace brv
