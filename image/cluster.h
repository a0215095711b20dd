#pragma once
#include <cstdint>

namespace brv {

// A cluster number: 12, 16 or 28 bits on the disk, by the FAT's width.
using Cluster = std::uint32_t;

// Cluster 0 names the root directory wherever a directory's first cluster
// is kept: the current directory, and the ".." entry of a first-level
// sub-directory. Cluster 1 reads the root too. On FAT32 the root lives in
// a chain of its own, from the boot sector's root cluster, yet is named 0
// all the same.
inline bool is_root_directory(Cluster cluster) { return cluster < 2; }
constexpr Cluster kRootCluster = 0;

}  // namespace brv
