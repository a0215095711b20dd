#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "disk/disk_in_image.h"

namespace brv::testing {

// --- PC-98 partitioned hard disks --------------------------------------------

struct Chs {
  std::uint16_t cylinder = 0;
  std::uint8_t head = 0;
  std::uint8_t sector = 0;  // counted from 0
};

// One 32-byte entry of the table in sector 1, as it stands there.
struct Pc98Entry {
  std::uint8_t mid = 0;
  std::uint8_t sid = 0;
  Chs ipl;
  Chs start;
  Chs end;
  std::string name;  // Shift-JIS bytes, padded with spaces to 16
};

// How an entry's end is written: the end cylinder alone (head and sector 0),
// or the partition's last sector itself.
enum class Pc98End { cylinder, last_sector };

struct Pc98Partition {
  std::vector<std::uint8_t> bytes;  // placed at the first sector, cut at the last
  std::uint32_t first_cylinder = 1;
  std::uint32_t cylinders = 1;
  std::uint8_t mid = 0xA0;  // bootable, DOS data
  std::uint8_t sid = 0x81;  // active, FAT12
  std::string name = "MS-DOS 6.20";
  Pc98End end = Pc98End::cylinder;
  int slot = -1;  // the table slot; -1: the one after the previous partition's
};

struct Pc98DiskOptions {
  bool ipl_mark = true;    // a dummy IPL "CB 00 00 00 IPL1"
  bool boot_mark = false;  // 0x55AA at the end of sector 0
};

// The entry that describes `part` under `layout`.
Pc98Entry pc98_entry(const DiskLayout& layout, const Pc98Partition& part);
// Where slot `slot` of the table stands: physical sector 1.
std::size_t pc98_entry_offset(const DiskLayout& layout, std::size_t slot);
// Writes an entry as given, for a defect the partitions cannot express.
void put_pc98_entry(std::vector<std::uint8_t>& disk, const DiskLayout& layout, std::size_t slot,
                    const Pc98Entry& entry);

// A raw PC-98 hard disk: the IPL sector, the table, and each partition's
// bytes at its place. The disk has layout.cylinders cylinders, or, when that
// is 0, as many as the partitions reach.
std::vector<std::uint8_t> pc98_disk(const DiskLayout& layout, const std::vector<Pc98Partition>& parts,
                                    const Pc98DiskOptions& options = {});

// --- IBM PC disks -------------------------------------------------------------

// One 16-byte entry of a master or extended boot record.
struct MbrEntry {
  std::uint8_t boot_flag = 0;
  std::uint8_t type = 0;
  std::uint32_t start = 0;
  std::uint32_t count = 0;
};

struct MbrPartition {
  std::vector<std::uint8_t> bytes;  // placed at the first sector, cut at the last
  std::uint32_t first_sector = 0;   // from the disk's start
  std::uint32_t sector_count = 0;
  std::uint8_t type = 0x06;
  bool active = false;
};

struct MbrDiskPlan {
  std::uint32_t sector_size = 512;
  std::uint64_t sectors = 0;            // 0: as many as the partitions reach
  std::vector<MbrPartition> primaries;  // in slot order
  // Each logical partition's extended boot record stands in the sector just
  // before it; the extended partition, in the slot after the primaries, runs
  // from the first record to the end of the last logical partition.
  std::vector<MbrPartition> logicals;
  std::uint8_t extended_type = 0x05;
};

struct MbrDisk {
  std::vector<std::uint8_t> bytes;
  std::uint32_t extended_first = 0;           // the extended partition's first sector
  std::vector<std::uint32_t> record_sectors;  // where each extended boot record stands
};

// Writes entry `index` (0–3) of the boot record in sector `record`.
void put_mbr_entry(std::vector<std::uint8_t>& disk, std::uint32_t sector_size, std::uint64_t record, std::size_t index,
                   const MbrEntry& entry);

MbrDisk mbr_disk(const MbrDiskPlan& plan);

}  // namespace brv::testing
