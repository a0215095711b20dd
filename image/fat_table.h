#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "image/cluster.h"

namespace brv {

// How many bits a FAT entry takes. A volume's width follows from the number
// of clusters its data area holds, never from a label in the boot sector.
enum class FatWidth { fat12, fat16, fat32 };

FatWidth fat_width_for(std::uint32_t cluster_count);
// The bytes one FAT copy needs to describe clusters 0 to `last`.
std::uint64_t fat_bytes_for(FatWidth width, Cluster last);

// The first FAT copy of the open image, read once: the image is read-only.
class FatTable {
 public:
  FatTable() = default;
  // `last_cluster`: the highest cluster the data area holds.
  FatTable(FatWidth width, std::vector<std::uint8_t> bytes, Cluster last_cluster);

  FatWidth width() const { return width_; }
  // The entry of `cluster` (28 bits of a FAT32 entry), or nullopt when it
  // lies outside the FAT.
  std::optional<Cluster> entry(Cluster cluster) const;
  // Whether `cluster` can hold data: 2 or above, below the bad marker,
  // inside the data area, and described by the FAT.
  bool is_data_cluster(Cluster cluster) const { return cluster >= 2 && cluster <= highest_data_; }
  // The highest cluster that can hold data; 1 when none can.
  Cluster highest_data_cluster() const { return highest_data_; }

 private:
  FatWidth width_ = FatWidth::fat12;
  std::vector<std::uint8_t> bytes_;
  std::uint64_t entries_ = 0;  // entries 0 to entries_ - 1 lie whole in the bytes
  Cluster highest_data_ = 1;
};

}  // namespace brv
