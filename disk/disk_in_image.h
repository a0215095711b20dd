#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "disk/disk.h"

namespace brv {

// What kind of medium a container holds. A plain dump says nothing: it may
// be a floppy, a hard disk with a partition table, or one FAT volume.
enum class DiskKind { floppy, hard_disk, dump };

// The physical geometry a hard-disk container records. A PC-98 partition
// table counts its cylinders, heads and sectors in it, so it comes from the
// container's header; zero where the container records none.
struct DiskLayout {
  std::uint32_t cylinders = 0;
  std::uint32_t heads = 0;
  std::uint32_t sectors_per_track = 0;
  std::uint32_t sector_size = 0;  // physical bytes per sector

  bool known() const { return heads != 0 && sectors_per_track != 0 && sector_size != 0; }
};

// One disk that an image file holds: most hold one, a D88 file may hold
// several, one after another.
struct DiskInImage {
  DiskInImage() = default;
  DiskInImage(std::shared_ptr<const Disk> d, std::string desc = {}, std::string disk_name = {})
      : disk(std::move(d)), description(std::move(desc)), name(std::move(disk_name)) {}

  std::shared_ptr<const Disk> disk;
  // The container and the disk's physical geometry, for the line after the
  // geometry report ("D88 image, 2HD, 77 cylinders × 2 heads × 8 sectors of
  // 1024 bytes"); empty for a plain dump.
  std::string description;
  // The disk's own name, where the container keeps one; empty otherwise.
  std::string name;
  DiskKind kind = DiskKind::floppy;
  DiskLayout layout;
  // A line for the user about how the container was read where its header
  // did not quite add up; empty otherwise.
  std::string note;
};

}  // namespace brv
