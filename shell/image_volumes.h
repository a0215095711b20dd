#pragma once
#include <cstddef>
#include <vector>

#include "disk/disk_in_image.h"
#include "disk/find_volumes.h"

namespace brv {

// One volume of an image file, with the disk it lies on: the unit that -pN
// numbers, the prompt opens and -e writes under DEST/N/.
struct ImageVolume {
  const DiskInImage* disk = nullptr;
  std::size_t disk_index = 0;  // from 0, of the image's disks
  PartitionScheme scheme = PartitionScheme::none;
  std::size_t first_of_disk = 0;  // index of the disk's first volume in the image
  std::size_t of_disk = 1;        // how many volumes the disk holds
  FoundVolume found;
};

// Every volume of every disk of an image, in order: a floppy or a disk
// without a partition table is one volume; a partitioned disk holds one per
// table entry, FAT or not.
std::vector<ImageVolume> image_volumes(const std::vector<DiskInImage>& disks);

}  // namespace brv
