#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/message.h"
#include "disk/disk.h"
#include "disk/find_volumes.h"

namespace brv {

// The volumes of an IBM PC master boot record in sector 0 of `sector_size`
// bytes: the four primary entries in order, then the logical partitions of
// the first extended one, following its chain of extended boot records.
// Nothing when there is no 0x55AA mark, no used entry, a boot flag other
// than 0 or 0x80, an entry starting at sector 0 or past the disk, or two
// primaries that overlap. An end past the disk is cut there; the chain
// stops at a record that is not held, not marked, out of place or seen
// before, and after kMaxLogicalPartitions, the records after them counted
// in a note (mbr_logicals_not_read).
struct MbrTable {
  std::vector<FoundVolume> volumes;
  std::vector<Message> notes;
};
std::optional<MbrTable> read_mbr(const std::shared_ptr<const Disk>& disk, std::uint32_t sector_size);

// More logical partitions than DOS gives drive letters: a longer chain is
// damage or a loop.
inline constexpr std::size_t kMaxLogicalPartitions = 64;
// The records counted past that bound, at most: each is a read, and a
// chain may be as long as the image.
inline constexpr std::size_t kMaxLogicalsCounted = 65536;

// The system a partition type names: "FAT16", "extended", "type 0xNN".
std::string mbr_system_name(std::uint8_t type);
bool mbr_type_is_fat(std::uint8_t type);
bool mbr_type_is_extended(std::uint8_t type);

}  // namespace brv
