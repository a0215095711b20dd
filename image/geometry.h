#pragma once
#include <cstdint>
#include <span>

#include "image/cluster.h"
#include "image/dir_entry.h"

namespace brv {

// The part of sector 0 the parameter block takes, up to FAT32's root
// cluster.
constexpr std::size_t kBootRecordSize = 48;

// The values of the boot sector's parameter block that the reader uses.
struct DiskGeometry {
  std::uint16_t bytes_per_sector = 0;
  std::uint16_t sectors_per_cluster = 0;
  std::uint16_t reserved_sectors = 0;
  std::uint16_t fat_count = 0;
  std::uint16_t root_entries = 0;
  // The 16-bit count, or FAT32's 32-bit one where the 16-bit count is 0.
  std::uint32_t sectors_per_fat = 0;
  std::uint32_t total_sectors = 0;  // the whole volume's; 0 when the boot sector gives none
  // FAT32 only: the first cluster of the root directory's chain.
  Cluster root_cluster = 0;
  // Whether the FAT size came from the 32-bit field, as FAT32 keeps it.
  bool fat_size_32 = false;

  // The first 48 bytes of sector 0; missing bytes count as 0.
  static DiskGeometry from_boot_record(std::span<const std::uint8_t, kBootRecordSize> boot);
  // 1024-byte sectors, 1 per cluster, 1 reserved, 2 FATs of 2 sectors, 192
  // root entries, 1232 sectors.
  static DiskGeometry fixed_2hd();

  std::uint32_t cluster_size() const;
  std::uint32_t entries_per_sector() const { return bytes_per_sector / std::uint32_t{kSlotSize}; }
  // A sector smaller than a slot holds no entry: the root then has no sectors.
  std::uint32_t root_sector_count() const;
  std::uint64_t fat_bytes() const;  // one FAT copy
  // Byte offsets inside the disk (behind any image header).
  std::uint64_t fat_offset() const;
  std::uint64_t root_offset() const;
  std::uint64_t data_offset() const;  // cluster 2
  std::uint64_t cluster_offset(Cluster cluster) const;
  // The highest cluster number the data area holds when it ends at byte
  // `end` of the volume: only whole clusters count. 1 when it holds none.
  std::uint32_t last_cluster_before(std::uint64_t end) const;
};

}  // namespace brv
