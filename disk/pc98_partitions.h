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

// The volumes of the PC-98 partition table in physical sector 1, read with
// `layout` (its sector size, heads and sectors per track); nothing when the
// table does not hold together under it: no used entry, a head or sector
// outside the geometry, a start in cylinder 0 or past the disk, an end before
// the start, or two entries that overlap. An end past the disk is cut there.
std::optional<std::vector<FoundVolume>> read_pc98_table(const std::shared_ptr<const Disk>& disk,
                                                        const DiskLayout& layout);

// The system an entry's mid and sid name: "FAT16", "N88-BASIC", "type 0xNN".
std::string pc98_system_name(std::uint8_t mid, std::uint8_t sid);
bool pc98_sid_is_fat(std::uint8_t sid);

}  // namespace brv
