#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "console/message.h"
#include "disk/disk_in_image.h"
#include "disk/volume.h"

namespace brv {

// How a disk is divided: not at all (a floppy, a superfloppy, or nothing
// recognised), by a PC-98 partition table, or by an IBM PC master boot record.
enum class PartitionScheme { none, pc98, mbr };

struct FoundVolume {
  Volume volume;
  std::uint64_t first_sector = 0;  // in physical sectors
  std::uint64_t sector_count = 0;
  std::uint32_t sector_size = 0;  // physical
  // As stored (Shift-JIS bytes), trailing spaces and NULs dropped; empty for MBR.
  std::string name;
  // "FAT12", "FAT16", "FAT32", another system in plain English ("NTFS",
  // "N88-BASIC", "extended"...), else "type 0xNN"; empty for the whole disk.
  std::string type;
  bool fat = false;       // the entry's system id names a FAT file system (whole disk: true)
  bool active = false;    // PC-98: sid bit 7 (clear = sleeping); MBR: boot flag 0x80
  bool bootable = false;  // PC-98: mid bit 7
};

struct DiskVolumes {
  PartitionScheme scheme = PartitionScheme::none;
  std::vector<FoundVolume> volumes;  // scheme none: exactly one, the whole disk
  DiskLayout layout;                 // the geometry the table was read with
  std::vector<Message> notes;        // what the table's reading left out
};

// Whether a volume's first sector is a FAT boot sector: the FAT reader's own
// test, passed in so that disk/ needs no FAT knowledge.
using HoldsFat = std::function<bool(const Volume&)>;

// The volumes of a disk, in table order, FAT or not.
DiskVolumes find_volumes(const DiskInImage& disk, const HoldsFat& holds_fat);

}  // namespace brv
