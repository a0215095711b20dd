#pragma once
#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "disk/volume.h"
#include "image/cluster.h"
#include "image/fat12.h"
#include "image/geometry.h"

namespace brv {

// A block as the image holds it: `bytes` is the part the image has, and the
// rest up to `size` reads as zeros.
struct Block {
  std::vector<std::uint8_t> bytes;
  std::uint32_t size = 0;
};

// The open FAT12 file system of an image, read-only; a default one is
// closed.
class ImageState {
 public:
  ImageState() = default;
  // Opens the volume with `geometry` and reads its first FAT copy.
  ImageState(Volume volume, const DiskGeometry& geometry);

  bool is_open() const { return is_open_; }
  const DiskGeometry& geometry() const { return geometry_; }
  const Volume& volume() const { return volume_; }
  void close();

  // Block `index` of a directory: a root sector for cluster 0 or 1, else the
  // index-th cluster of the chain that starts at `cluster`.
  std::optional<Block> read_block(Cluster cluster, std::uint32_t index) const;
  // The clusters of a file's chain, in order: none for a start cluster that
  // holds no data (0, 1, or beyond the FAT), and bounded by the FAT's end
  // markers, by a cluster outside the FAT and by the first repeated cluster.
  using Chain = std::shared_ptr<const std::vector<Cluster>>;
  Chain chain(Cluster start) const;
  // One cluster's bytes (the part the image holds).
  Block cluster_block(Cluster cluster) const;
  // How many leading bytes of a cluster the image holds, without reading it.
  std::uint32_t cluster_held(Cluster cluster) const;
  // Whether the image stores some of a cluster with a read error.
  bool cluster_has_read_error(Cluster cluster) const;

 private:
  bool is_open_ = false;
  DiskGeometry geometry_;
  Volume volume_;
  Fat12 fat_;
  struct CachedChain {
    Cluster start;
    Chain clusters;
  };
  // The chains walked most recently: reading a chain block by block in order
  // costs one walk, and nested walks (a file inside a directory, a directory
  // inside its parent) each keep theirs.
  mutable std::list<CachedChain> chains_;
};

}  // namespace brv
