#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "image/cluster.h"

namespace brv {

// The first FAT copy of the open image, read once: the image is read-only.
class Fat12 {
 public:
  Fat12() = default;
  // `last_cluster`: the highest cluster the data area holds.
  Fat12(std::vector<std::uint8_t> bytes, std::uint32_t last_cluster)
      : bytes_(std::move(bytes)), last_cluster_(last_cluster) {}

  // The 12-bit entry of `cluster`, or nullopt when it lies outside the FAT.
  std::optional<Cluster> entry(Cluster cluster) const;
  // Whether `cluster` can hold data: 2 or above, below the reserved and bad
  // markers (0xFF7 and up), inside the data area, and described by the FAT.
  bool is_data_cluster(Cluster cluster) const;

 private:
  std::vector<std::uint8_t> bytes_;
  std::uint32_t last_cluster_ = 1;
};

}  // namespace brv
