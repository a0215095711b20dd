#pragma once
#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "disk/volume.h"
#include "image/cluster.h"
#include "image/dir_entry.h"
#include "image/fat_table.h"
#include "image/file_damage.h"
#include "image/geometry.h"
#include "image/unit_set.h"

namespace brv {

// A block as the image holds it: `bytes` is the part the image has, and the
// rest up to `size` reads as zeros.
struct Block {
  std::vector<std::uint8_t> bytes;
  std::uint32_t size = 0;
  // Some of its sectors, or the FAT entry that chains it to its directory,
  // were stored with a read error.
  bool read_error = false;
  // The FAT entry that chains it is in a sector the image does not hold.
  bool chain_not_in_image = false;
};

// The open FAT12, FAT16 or FAT32 file system of a volume, read-only.
class ImageState {
 public:
  // Opens the volume with `geometry` and reads its first FAT copy.
  ImageState(Volume volume, const DiskGeometry& geometry);

  const DiskGeometry& geometry() const { return geometry_; }
  const Volume& volume() const { return volume_; }
  FatWidth fat_width() const { return fat_.width(); }
  // The highest cluster that can hold data; 1 when none can.
  Cluster highest_data_cluster() const { return fat_.highest_data_cluster(); }

  // The first cluster an entry names: FAT32 keeps its high 16 bits in a
  // word that FAT12 and FAT16 leave to other uses.
  Cluster first_cluster(const DirEntry& entry) const;

  // Block `index` of a directory: for cluster 0 or 1 the root's, a sector
  // of FAT12's and FAT16's root area or a cluster of FAT32's root chain;
  // else the index-th cluster of the chain that starts at `cluster`.
  std::optional<Block> read_block(Cluster cluster, std::uint32_t index) const;
  // The clusters a directory takes: none for the root area of FAT12 and
  // FAT16, FAT32's root chain for cluster 0 or 1; no more than its 65536
  // entries take, the most FAT allows a directory.
  using Chain = std::shared_ptr<const std::vector<Cluster>>;
  Chain directory_clusters(Cluster dir) const;
  // Whether a directory that lives in clusters has none on the disk: a
  // sub-directory's, or FAT32's root, whose first cluster holds no data.
  bool directory_lost(Cluster dir) const;
  // Whether a directory that lives in clusters runs on past the clusters
  // directory_clusters gives: its chain goes on after the last of them.
  bool directory_runs_on(Cluster dir) const;
  // The clusters of a file's chain, in order: none for a start cluster that
  // holds no data (0, 1, or beyond the FAT), and bounded by the FAT's end
  // markers, by a cluster outside the FAT and by the first repeated cluster.
  // The walk stops after `limit` clusters; a chain walked further before
  // may come back longer.
  static constexpr std::uint64_t kWholeChain = UINT64_MAX;
  Chain chain(Cluster start, std::uint64_t limit = kWholeChain) const;
  // The chain of an entry's data, no longer than its size needs: a file
  // whose chain runs on through a huge FAT costs what it holds.
  Chain file_chain(const DirEntry& entry) const;
  // The same for data of `size` bytes from cluster `start`.
  Chain file_chain(Cluster start, std::uint64_t size) const;
  // One cluster's bytes (the part the image holds).
  Block cluster_block(Cluster cluster) const;
  // The bytes of `count` clusters that follow each other on the disk from
  // `first`, in one read (the leading part the image holds); their bytes
  // together must count below 4 GiB.
  Block clusters_block(Cluster first, std::uint32_t count) const;
  // How many leading bytes of a cluster the image holds, without reading it.
  std::uint32_t cluster_held(Cluster cluster) const;
  // Whether the image stores some of a cluster with a read error.
  bool cluster_has_read_error(Cluster cluster) const;
  // How the FAT entry of `cluster` falls short: none, read_error where a
  // sector of it was stored with a read error, not_in_image where the image
  // lacks one (it read as 0, a free entry).
  FileDamage entry_damage(Cluster cluster) const;

 private:
  bool root_is_chain() const { return fat_.width() == FatWidth::fat32; }
  std::uint64_t directory_cluster_limit() const;
  // Fills fat_sectors_ for the first `size` bytes of the FAT, those read.
  void note_fat_sectors(std::uint64_t size);

  DiskGeometry geometry_;
  Volume volume_;
  FatTable fat_;
  // The state of each sector of the FAT read, by its index from the FAT's
  // start: empty when every one is held and stored without error, as on a
  // sound image, so that the common case costs no lookup.
  enum class FatSector : std::uint8_t { sound, read_error, missing };
  std::vector<FatSector> fat_sectors_;
  struct CachedChain {
    Cluster start;
    Chain clusters;
    bool whole;  // the walk ended where the FAT says, not at its limit
  };
  // The chains walked most recently: reading a chain block by block in order
  // costs one walk, and nested walks (a file inside a directory, a directory
  // inside its parent) each keep theirs.
  mutable std::list<CachedChain> chains_;
  mutable std::uint64_t cached_clusters_ = 0;
  // One mark per cluster, made on the first walk and cleared after each:
  // a walk costs its length whatever the size of the FAT, and its memory
  // what the walks touch.
  mutable std::optional<UnitSet> passed_;
};

}  // namespace brv
