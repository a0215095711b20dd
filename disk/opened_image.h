#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "console/message.h"
#include "console/result.h"
#include "disk/detect.h"
#include "disk/disk_in_image.h"
#include "disk/find_volumes.h"
#include "host/image_file.h"

namespace brv {

// One volume of an image file, with the place of its disk: the unit that
// -pN numbers, the prompt opens and -e writes under DEST/N/.
struct ImageVolume {
  std::size_t disk_index = 0;  // from 0, of the image's disks
  PartitionScheme scheme = PartitionScheme::none;
  std::size_t first_of_disk = 0;  // index of the disk's first volume in the image
  std::size_t of_disk = 1;        // how many volumes the disk holds
  FoundVolume found;
};

// An image file read once: its container, the disks inside, every volume
// of every disk in order, and the notes met on the way. The prompt, `close`,
// -pN and -e walk its volumes; nothing in it is read again for each. It
// prints nothing: telling the user about it is the shell's.
struct OpenedImage {
  std::shared_ptr<const ImageFile> file;
  std::string path;  // as the host names it
  const ContainerFormat* format = nullptr;
  std::vector<DiskInImage> disks;
  // A floppy or a disk without a partition table is one volume; a
  // partitioned disk holds one per table entry, FAT or not.
  std::vector<ImageVolume> volumes;
  std::vector<Message> notes;

  const DiskInImage& disk_of(const ImageVolume& volume) const { return disks[volume.disk_index]; }
  // Whether some disk is divided by a partition table, so that its volumes
  // are counted as volumes rather than disks.
  bool partitioned() const;
};

// Reads the container of `file` (named `path` on the host), its disks and
// the volumes of each; an error when the container holds no disk it can
// read. `holds_fat` tells a FAT boot sector, for the volume finder.
Result<OpenedImage> open_image_file(std::shared_ptr<const ImageFile> file, const std::string& path,
                                    const DiskOptions& options, const HoldsFat& holds_fat);

}  // namespace brv
