/*
 * Opens a container, searches each disk in it for volumes and lays them all in one flat list, disk
 * by disk. Every entry keeps its disk's index and where that disk's run of volumes begins, so a
 * caller can go from a volume to its disk and its neighbours. open_image_file wraps this work and
 * turns a failed allocation into a message.
 */
#include "disk/opened_image.h"

#include <algorithm>
#include <new>

namespace brv {

bool OpenedImage::partitioned() const {
  return std::any_of(volumes.begin(), volumes.end(),
                     [](const ImageVolume& v) { return v.scheme != PartitionScheme::none; });
}

namespace {

Result<OpenedImage> open_image(std::shared_ptr<const ImageFile> file, const std::string& path,
                               const DiskOptions& options, const HoldsFat& holds_fat) {
  Result<OpenedContainer> container = open_container(file, path, options);
  if (!container) return container.error();
  OpenedImage image;
  image.file = std::move(file);
  image.path = path;
  image.format = container->format;
  image.disks = std::move(container->disks);
  image.notes = std::move(container->notes);
  for (std::size_t d = 0; d < image.disks.size(); ++d) {
    DiskVolumes found = find_volumes(image.disks[d], holds_fat);
    // Taken before this disk's volumes are added: after a first disk with 3 volumes, each volume
    // of the second carries 3. Moving the elements out of found.volumes does not change its size.
    const std::size_t first = image.volumes.size();
    for (FoundVolume& v : found.volumes)
      image.volumes.push_back(ImageVolume{d, found.scheme, first, found.volumes.size(), std::move(v)});
    image.notes.insert(image.notes.end(), found.notes.begin(), found.notes.end());
  }
  return image;
}

}  // namespace

// An allocation that fails on the way is a refusal, never an abort.
Result<OpenedImage> open_image_file(std::shared_ptr<const ImageFile> file, const std::string& path,
                                    const DiskOptions& options, const HoldsFat& holds_fat) {
  try {
    return open_image(std::move(file), path, options, holds_fat);
  } catch (const std::bad_alloc&) {
    return Message{MessageId::container_out_of_memory, 0, {}, {}};
  }
}

}  // namespace brv
