#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "disk/disk.h"
#include "disk/disk_in_image.h"
#include "disk/find_volumes.h"

namespace brv {

// Whether sector 0 carries the "IPL1" mark of a PC-98 hard disk's IPL.
bool has_pc98_ipl_mark(const Disk& disk);

// The PC-98 partition table in physical sector 1, read with one layout (its
// sector size, heads and sectors per track).
struct Pc98Table {
  // One per used entry, in table order. An entry that breaks a rule keeps
  // its place, not read and saying why (FoundVolume::rejected): a head or
  // sector outside the geometry, a start in cylinder 0 or past the disk, an
  // end before the start, or an overlap with an entry that is read. Of two
  // that overlap, one that starts with a FAT boot sector is read before one
  // that does not; of two that both do, the later one (the other runs into
  // its boot sector); else the earlier in the table. An end past the disk is
  // cut there.
  std::vector<FoundVolume> volumes;
  // Each entry's note in table order: why it was not read, or where it was cut.
  std::vector<Message> notes;
  // Whether the sector looks like a table written for this geometry, broken
  // or not: some used entry names a FAT system and has its start's and its
  // end's heads and sectors inside the geometry. Random bytes give that
  // about once in ten thousand sectors (under 16 x 63, the widest geometry
  // tried; far less under the others).
  bool resembles_table = false;

  std::size_t entries_read() const;
  bool whole() const { return entries_read() == volumes.size(); }
};

// Nothing when sector 1 cannot be read whole or has no used entry.
std::optional<Pc98Table> read_pc98_table(const std::shared_ptr<const Disk>& disk, const DiskLayout& layout,
                                         const HoldsFat& holds_fat);

// The system an entry's mid and sid name: "FAT16", "N88-BASIC", "type 0xNN".
std::string pc98_system_name(std::uint8_t mid, std::uint8_t sid);
bool pc98_sid_is_fat(std::uint8_t sid);

}  // namespace brv
