#pragma once
#include <memory>
#include <string>

#include "disk/disk.h"

namespace brv {

// One disk that an image file holds: most hold one, a D88 file may hold
// several, one after another.
struct DiskInImage {
  std::shared_ptr<const Disk> disk;
  // The container and the disk's physical geometry, for the line after the
  // geometry report ("D88 image, 2HD, 77 cylinders × 2 heads × 8 sectors of
  // 1024 bytes"); empty for a plain dump.
  std::string description;
  // The disk's own name, where the container keeps one; empty otherwise.
  std::string name;
};

}  // namespace brv
