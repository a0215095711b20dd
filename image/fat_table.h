#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "disk/volume.h"
#include "image/cluster.h"

namespace brv {

// How many bits a FAT entry takes. A volume's width follows from the number
// of clusters its data area holds, never from a label in the boot sector.
enum class FatWidth { fat12, fat16, fat32 };

FatWidth fat_width_for(std::uint32_t cluster_count);
// The bytes one FAT copy needs to describe clusters 0 to `last`.
std::uint64_t fat_bytes_for(FatWidth width, Cluster last);

// The first FAT copy of the open image: the image is read-only, so a FAT
// is read once, whole, or for a large FAT32 piece by piece as entries are
// asked for, a few pieces kept.
class FatTable {
 public:
  FatTable() = default;
  // `last_cluster`: the highest cluster the data area holds.
  FatTable(FatWidth width, std::vector<std::uint8_t> bytes, Cluster last_cluster);
  // A FAT32 of `size` bytes from byte `offset` of `volume`, read as needed;
  // what the image lacks of it reads as 0, a free entry.
  FatTable(Volume volume, std::uint64_t offset, std::uint64_t size, Cluster last_cluster);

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
  void bound_data(Cluster last_cluster);
  Cluster piece_entry(Cluster cluster) const;

  FatWidth width_ = FatWidth::fat12;
  std::vector<std::uint8_t> bytes_;
  std::uint64_t entries_ = 0;  // entries 0 to entries_ - 1 lie whole in the bytes
  Cluster highest_data_ = 1;
  // Read as needed: where the FAT lies, and the pieces read most recently.
  bool in_pieces_ = false;
  Volume volume_;
  std::uint64_t offset_ = 0;
  std::uint64_t size_ = 0;
  struct Piece {
    std::uint64_t index;
    std::vector<std::uint8_t> bytes;
    std::uint64_t used;
  };
  mutable std::vector<Piece> pieces_;
  mutable std::size_t last_piece_ = 0;
  mutable std::uint64_t uses_ = 0;
};

}  // namespace brv
