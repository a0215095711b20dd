#pragma once
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace brv::testing {

// The layout of a FAT16 or FAT32 volume, counted in its own sectors.
struct WideLayout {
  int bits = 16;  // 16 or 32
  std::uint16_t bytes_per_sector = 512;
  std::uint8_t sectors_per_cluster = 1;
  std::uint16_t reserved_sectors = 1;
  std::uint8_t fat_count = 2;
  std::uint16_t root_entries = 512;  // FAT16's root area; FAT32 has none
  std::uint32_t clusters = 4100;     // the data area's, as the boot sector counts them
  std::uint32_t held_clusters = 16;  // how many of them the image file holds
  // The sectors of one FAT copy; 0: as many as the clusters need. Fewer
  // make a FAT that describes only the first clusters, and a small image.
  std::uint32_t fat_sectors = 0;

  static WideLayout fat16() { return {}; }
  static WideLayout fat32() { return {32, 512, 1, 32, 2, 0, 65600, 16}; }
};

// A slot whose first cluster takes both halves: the low word at 26 and the
// high word at 20, as FAT32 keeps them.
std::array<std::uint8_t, 32> make_wide_entry(std::string_view name, std::uint8_t attribute, std::uint32_t first_cluster,
                                             std::uint32_t size, std::uint16_t date = 0, std::uint16_t time = 0);

// Builds small FAT16 and FAT32 volumes in memory: the boot sector counts a
// data area of many clusters, while the image holds the FATs, the root and
// only the first few clusters, so a volume of a width needs little memory.
// Directories take one cluster and are named by it; 0 is the root (on
// FAT32 the chain from the root cluster, 2).
class WideFatBuilder {
 public:
  explicit WideFatBuilder(WideLayout layout);

  std::uint32_t add_file(std::uint32_t dir, std::string_view name, std::string_view contents, std::uint16_t date = 0,
                         std::uint16_t time = 0);
  std::uint32_t add_dir(std::uint32_t dir, std::string_view name);
  // Puts a slot into the next free place of a directory.
  void add_entry(std::uint32_t dir, const std::array<std::uint8_t, 32>& slot);

  void set_fat(std::uint32_t cluster, std::uint32_t value);  // in every FAT copy, the word whole
  void set_root_cluster(std::uint32_t cluster);              // FAT32's, in the boot sector
  void set_sectors_per_fat(std::uint32_t sectors);           // the boot sector's count only
  void set_bytes_per_sector(std::uint16_t size);             // the boot sector's only
  void set_total_sectors(std::uint32_t sectors);             // the boot sector's only, in the 32-bit field

  std::uint64_t cluster_offset(std::uint32_t cluster) const;
  std::uint32_t cluster_size() const;
  std::uint32_t sectors_per_fat() const { return sectors_per_fat_; }
  std::vector<std::uint8_t>& bytes() { return disk_; }

 private:
  std::uint64_t fat_offset(int copy) const;
  std::uint32_t allocate(std::size_t clusters);

  WideLayout l_;
  std::uint32_t sectors_per_fat_ = 0;
  std::uint64_t root_area_ = 0;  // FAT16's root area
  std::vector<std::uint8_t> disk_;
  std::uint32_t next_free_ = 2;
};

}  // namespace brv::testing
