/*
 * Finds the partitions of a disk with a master boot record. read_mbr decodes the four primary
 * entries, turns the whole table down if one of them makes no sense, then follows the chain of
 * records inside the first extended partition. That chain is treated more gently: a bad link or
 * entry ends it, and the logical partitions found before it are kept. Both walks cut partitions to
 * the space around them and refuse overlaps, and a note reports logical partitions beyond the
 * limit.
 */
#include "disk/mbr_partitions.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <iterator>
#include <set>

#include "disk/bytes.h"

namespace brv {
namespace {

// Sector 0 and every extended boot record: four 16-byte entries, then the mark.
constexpr std::size_t kRecordSize = 512;
// Four entries of 16 bytes from here end at 0x1FE, exactly where the mark begins.
constexpr std::size_t kEntries = 0x1BE;
constexpr std::size_t kEntrySize = 16;
constexpr std::size_t kPrimaryCount = 4;
constexpr std::size_t kMark = 0x1FE;  // 0x55, 0xAA
constexpr std::size_t kBootFlag = 0;  // u8: 0x80 active, else 0
constexpr std::size_t kType = 4;      // u8: 0 unused
constexpr std::size_t kStart = 8;     // u32: first sector; from the disk's start in the MBR,
                                      // from the record in an EBR's first entry, from the
                                      // extended partition in its second
constexpr std::size_t kCount = 12;    // u32: sectors

constexpr std::uint8_t kActive = 0x80;

struct Entry {
  std::uint8_t boot_flag = 0;
  std::uint8_t type = 0;
  std::uint32_t start = 0;
  std::uint32_t count = 0;
};

using Record = std::array<std::uint8_t, kRecordSize>;

// `index` must be below kPrimaryCount; entry 1, for example, starts at 0x1CE.
Entry decode_entry(const Record& record, std::size_t index) {
  const std::span<const std::uint8_t> e =
      std::span<const std::uint8_t>(record).subspan(kEntries + index * kEntrySize, kEntrySize);
  return {e[kBootFlag], e[kType], read_le32(e, kStart), read_le32(e, kCount)};
}

// Sector `lba` when the image holds all of it and it carries the mark.
std::optional<Record> read_record(const Disk& disk, std::uint64_t lba, std::uint32_t sector_size) {
  Record record{};
  // The record is the first 512 bytes of the sector, however large the sector is; a record held
  // only in part is refused.
  if (disk.read_bytes(lba * sector_size, record) != record.size()) return std::nullopt;
  if (record[kMark] != 0x55 || record[kMark + 1] != 0xAA) return std::nullopt;
  return record;
}

// `first` and `count` are in sectors from the disk's start. The caller has already cut `count` to
// fit, as nothing is checked here.
FoundVolume make_volume(const std::shared_ptr<const Disk>& disk, std::uint32_t sector_size, std::uint64_t first,
                        std::uint64_t count, const Entry& e) {
  FoundVolume v;
  v.volume = Volume(disk, first * sector_size, count * sector_size);
  v.first_sector = first;
  v.sector_count = count;
  v.sector_size = sector_size;
  v.type = mbr_system_name(e.type);
  v.fat = mbr_type_is_fat(e.type);
  v.active = e.boot_flag == kActive;
  return v;
}

bool overlaps(const FoundVolume& a, const FoundVolume& b) {
  // Ranges are half-open, so neighbours do not overlap: 100 sectors from 100 and another 100 from
  // 200 only touch.
  return a.first_sector < b.first_sector + b.sector_count && b.first_sector < a.first_sector + a.sector_count;
}

struct Logicals {
  std::vector<FoundVolume> volumes;
  std::uint64_t not_read = 0;  // partitions past kMaxLogicalPartitions
  bool count_bounded = false;  // the count of them stopped at kMaxLogicalsCounted
};

// The logical partitions inside the extended partition `extended`. Each
// record's first entry is a partition placed from the record; its second
// links to the next record, placed from the extended partition's start.
// Past kMaxLogicalPartitions the chain is followed on only to count them.
Logicals read_logicals(const std::shared_ptr<const Disk>& disk, std::uint32_t sector_size,
                       const FoundVolume& extended) {
  const std::uint64_t base = extended.first_sector;
  const std::uint64_t end = base + extended.sector_count;
  Logicals found;
  std::set<std::uint64_t> seen;
  std::uint64_t at = base;
  // A link back to a record already visited ends the walk, which could otherwise go round for
  // good.
  while (seen.insert(at).second) {
    const std::optional<Record> record = read_record(*disk, at, sector_size);
    if (!record) break;
    const Entry part = decode_entry(*record, 0);
    // An unused first entry adds no partition, but its record's link is still followed.
    if (part.type != 0 && part.count != 0) {
      const std::uint64_t first = at + part.start;
      // A start of 0 would lay the partition over its own record.
      if (part.start == 0 || first >= end) break;
      const std::uint64_t count = std::min<std::uint64_t>(part.count, end - first);
      FoundVolume v = make_volume(disk, sector_size, first, count, part);
      // Only kept partitions are compared, so those merely counted are not checked against each
      // other.
      if (std::any_of(found.volumes.begin(), found.volumes.end(), [&](const FoundVolume& o) { return overlaps(o, v); }))
        break;
      // Once the list is full, `v` is dropped and only the tally grows, until it reaches
      // kMaxLogicalsCounted.
      if (found.volumes.size() < kMaxLogicalPartitions) {
        found.volumes.push_back(std::move(v));
      } else if (++found.not_read == kMaxLogicalsCounted) {
        found.count_bounded = true;
        break;
      }
    }
    const Entry link = decode_entry(*record, 1);
    // Links count from `base`, not from the current record. With the extended partition at 63000,
    // a link of 2048 leads to 65048, and a link of 4096 found there leads to 67096.
    if (!mbr_type_is_extended(link.type) || link.start == 0 || base + link.start >= end) break;
    at = base + link.start;
  }
  return found;
}

}  // namespace

// These are the same types that mbr_system_name calls FAT12, FAT16 or FAT32; a type added to one
// list belongs in the other.
bool mbr_type_is_fat(std::uint8_t type) {
  switch (type) {
    case 0x01:
    case 0x04:
    case 0x06:
    case 0x0B:
    case 0x0C:
    case 0x0E:
    case 0x11:
    case 0x14:
    case 0x16:
    case 0x1B:
    case 0x1C:
    case 0x1E:  // the same, hidden
      return true;
    default: return false;
  }
}

// Decides both which primary entry is opened as a chain and whether a record's second entry counts
// as a link.
bool mbr_type_is_extended(std::uint8_t type) { return type == 0x05 || type == 0x0F || type == 0x85; }

std::string mbr_system_name(std::uint8_t type) {
  switch (type) {
    case 0x01:
    case 0x11: return "FAT12";
    case 0x04:
    case 0x06:
    case 0x0E:
    case 0x14:
    case 0x16:
    case 0x1E: return "FAT16";
    case 0x0B:
    case 0x0C:
    case 0x1B:
    case 0x1C: return "FAT32";
    case 0x05:
    case 0x0F:
    case 0x85: return "extended";
    case 0x07: return "NTFS";
    case 0x82: return "Linux swap";
    case 0x83: return "Linux";
    case 0xA5:
    case 0xA6:
    case 0xA9: return "BSD";
    case 0xEE: return "GPT";
    default: break;
  }
  char text[16];
  // A type without a name is shown by its number, so 0x42 gives "type 0x42".
  std::snprintf(text, sizeof text, "type 0x%02X", static_cast<unsigned>(type));
  return text;
}

std::optional<MbrTable> read_mbr(const std::shared_ptr<const Disk>& disk, std::uint32_t sector_size) {
  // In smaller sectors the record would not fit in sector 0.
  if (sector_size < kRecordSize) return std::nullopt;
  const std::optional<Record> mbr = read_record(*disk, 0, sector_size);
  if (!mbr) return std::nullopt;
  // A partial sector at the disk's end is not counted.
  const std::uint64_t disk_sectors = Volume::whole(disk).size() / sector_size;

  std::vector<FoundVolume> found;
  std::optional<std::size_t> extended;  // the first extended entry's place in `found`
  for (std::size_t i = 0; i < kPrimaryCount; ++i) {
    const Entry e = decode_entry(*mbr, i);
    // The mark alone proves little, since a FAT boot sector carries it too. The flag is tested
    // before the type, so even an unused entry with a stray value there rules the table out.
    if (e.boot_flag != 0 && e.boot_flag != kActive) return std::nullopt;
    if (e.type == 0) continue;
    if (e.start == 0 || e.count == 0 || e.start >= disk_sectors) return std::nullopt;
    // A partition running past the disk's end is cut, not refused: on 1000 sectors, one of 200
    // starting at 900 becomes 100.
    const std::uint64_t count = std::min<std::uint64_t>(e.count, disk_sectors - e.start);
    FoundVolume v = make_volume(disk, sector_size, e.start, count, e);
    if (std::any_of(found.begin(), found.end(), [&](const FoundVolume& o) { return overlaps(o, v); }))
      return std::nullopt;
    // An index is kept because push_back may move the elements. A second extended entry is listed,
    // but its chain is not followed.
    if (mbr_type_is_extended(e.type) && !extended) extended = found.size();
    found.push_back(std::move(v));
  }
  // A marked sector with four unused entries is not taken for a partition table.
  if (found.empty()) return std::nullopt;

  MbrTable table;
  if (extended) {
    Logicals logicals = read_logicals(disk, sector_size, found[*extended]);
    // Logical partitions go after all the primaries, and the extended partition itself stays in
    // the list.
    found.insert(found.end(), std::make_move_iterator(logicals.volumes.begin()),
                 std::make_move_iterator(logicals.volumes.end()));
    // The note gives how many were left out, the limit, and 1 if counting stopped early, which
    // makes the first number a lower bound.
    if (logicals.not_read > 0)
      table.notes.push_back({MessageId::mbr_logicals_not_read,
                             0,
                             {logicals.not_read, kMaxLogicalPartitions, logicals.count_bounded ? 1u : 0u},
                             {}});
  }
  table.volumes = std::move(found);
  return table;
}

}  // namespace brv
