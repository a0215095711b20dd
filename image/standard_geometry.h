#pragma once
#include <cstdint>
#include <optional>

#include "console/message.h"
#include "disk/volume.h"
#include "image/geometry.h"

namespace brv {

// A PC-98 floppy format whose FAT layout is fixed, for disks whose boot
// sector has no usable parameter block.
struct StandardGeometry {
  const char* name;
  DiskGeometry geometry;
  std::uint8_t media;  // the first byte of the FAT
  std::uint16_t sectors_per_track;
  std::uint16_t cylinders;

  std::uint64_t disk_bytes() const { return std::uint64_t{geometry.total_sectors} * geometry.bytes_per_sector; }
  // The note that tells the user how the disk was read.
  Message note() const;
};

// The standard geometry a volume names by the first byte of the FAT where
// that geometry puts it, and by its size: exactly the disk's, or, for a file
// cut short, less, but holding the boot sector, the FATs and the root
// directory whole. A geometry of the exact size wins over one cut short.
std::optional<StandardGeometry> standard_geometry_of(const Volume& volume);

}  // namespace brv
