#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "console/disk_description.h"
#include "console/message.h"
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

// One disk as a container's open gives it. The kind of medium is not here:
// it belongs to the container's descriptor, and open_container adds it.
struct ContainerDisk {
  std::shared_ptr<const Disk> disk;
  // The container and the disk's physical geometry, for the line after the
  // geometry report; none for a plain dump.
  std::optional<DiskDescription> description;
  // The disk's own name, where the container keeps one; empty otherwise.
  std::string name;
  DiskLayout layout;
  // How the container was read where its header did not quite add up.
  std::vector<Message> notes;
};

// One disk that an image file holds (most hold one, a D88 file may hold
// several, one after another), with the kind of medium its container holds.
struct DiskInImage : ContainerDisk {
  DiskInImage(ContainerDisk contents, DiskKind disk_kind) : ContainerDisk(std::move(contents)), kind(disk_kind) {}

  DiskKind kind;
};

}  // namespace brv
