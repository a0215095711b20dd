/*
 * Flattens the volumes of several disks into one list, in disk order. Entries point into the
 * caller's `disks`, which must outlive them and stay where it is.
 */
#include "shell/image_volumes.h"

#include "image/file_system.h"

namespace brv {

std::vector<ImageVolume> image_volumes(const std::vector<DiskInImage>& disks) {
  std::vector<ImageVolume> out;
  for (std::size_t d = 0; d < disks.size(); ++d) {
    DiskVolumes found = find_volumes(disks[d], [](const Volume& v) { return holds_boot_sector(v); });
    const std::size_t first = out.size();
    for (FoundVolume& v : found.volumes)
      out.push_back(ImageVolume{&disks[d], d, found.scheme, first, found.volumes.size(), std::move(v)});
  }
  return out;
}

}  // namespace brv
