#include "disk/pc98_partitions.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "disk/bytes.h"

namespace brv {
namespace {

// Sector 0: the IPL.
constexpr std::size_t kIplMarkOffset = 4;  // "IPL1"

// Sector 1: the table, 32-byte entries.
constexpr std::size_t kEntrySize = 32;
constexpr std::size_t kEntriesOn512 = 16;   // on smaller sectors: sector size / 32
constexpr std::size_t kMid = 0;             // u8: bit 7 bootable, low 7 bits the kind of system
constexpr std::size_t kSid = 1;             // u8: bit 7 active, low 7 bits the file system
constexpr std::size_t kStartSector = 8;     // u8
constexpr std::size_t kStartHead = 9;       // u8
constexpr std::size_t kStartCylinder = 10;  // u16
constexpr std::size_t kEndSector = 12;      // u8
constexpr std::size_t kEndHead = 13;        // u8
constexpr std::size_t kEndCylinder = 14;    // u16
constexpr std::size_t kName = 16;           // 16 bytes, space-padded Shift-JIS
constexpr std::size_t kNameSize = 16;

constexpr std::uint8_t kFlagBit = 0x80;  // mid: bootable; sid: active (clear: sleeping)
constexpr std::uint8_t kIdMask = 0x7F;

struct Chs {
  std::uint32_t cylinder = 0;
  std::uint32_t head = 0;
  std::uint32_t sector = 0;  // counted from 0
};

struct Entry {
  std::uint8_t mid = 0;
  std::uint8_t sid = 0;
  Chs start;
  Chs end;
  std::string name;
};

Entry decode_entry(std::span<const std::uint8_t> e) {
  Entry out;
  out.mid = e[kMid];
  out.sid = e[kSid];
  out.start = {read_le16(e, kStartCylinder), e[kStartHead], e[kStartSector]};
  out.end = {read_le16(e, kEndCylinder), e[kEndHead], e[kEndSector]};
  std::size_t length = kNameSize;
  while (length > 0 && (e[kName + length - 1] == ' ' || e[kName + length - 1] == 0)) --length;
  out.name.assign(e.begin() + kName, e.begin() + static_cast<std::ptrdiff_t>(kName + length));
  return out;
}

std::uint64_t lba_of(const Chs& at, const DiskLayout& layout) {
  return (std::uint64_t{at.cylinder} * layout.heads + at.head) * layout.sectors_per_track + at.sector;
}

// The last sector an entry covers. An end of head 0 and sector 0 names only
// a cylinder, and the partition runs to that cylinder's last sector; any
// other end names the last sector itself.
std::uint64_t last_lba_of(const Chs& end, const DiskLayout& layout) {
  if (end.head == 0 && end.sector == 0)
    return lba_of({end.cylinder, layout.heads - 1, layout.sectors_per_track - 1}, layout);
  return lba_of(end, layout);
}

bool inside_geometry(const Chs& at, const DiskLayout& layout) {
  return at.head < layout.heads && at.sector < layout.sectors_per_track;
}

}  // namespace

bool has_pc98_ipl_mark(const Disk& disk) {
  std::array<std::uint8_t, kIplMarkOffset + 4> head{};
  if (disk.read_bytes(0, head) != head.size()) return false;
  return std::equal(head.begin() + kIplMarkOffset, head.end(), "IPL1");
}

bool pc98_sid_is_fat(std::uint8_t sid) {
  switch (sid & kIdMask) {
    case 0x01:
    case 0x11:
    case 0x21:
    case 0x61: return true;
    default: return false;
  }
}

std::string pc98_system_name(std::uint8_t mid, std::uint8_t sid) {
  switch (sid & kIdMask) {
    case 0x01: return "FAT12";
    case 0x11:
    case 0x21: return "FAT16";
    case 0x61: return "FAT32";
    case 0x31: return "NTFS";
    case 0x28:
    case 0x41:
    case 0x48: return "Windows NT set";
    case 0x04: return "PC-UX";
    case 0x06: return "N88-BASIC";
    case 0x44: return "BSD";
    case 0x62: return "Linux";
    default: break;
  }
  switch (mid & kIdMask) {
    case 0x06:
    case 0x10: return "N88-BASIC";
    case 0x14: return "BSD";
    case 0x40: return "Minix";
    default: break;
  }
  char text[16];
  std::snprintf(text, sizeof text, "type 0x%02X", static_cast<unsigned>(sid & kIdMask));
  return text;
}

std::optional<std::vector<FoundVolume>> read_pc98_table(const std::shared_ptr<const Disk>& disk,
                                                        const DiskLayout& layout) {
  if (!layout.known() || layout.sector_size < kEntrySize) return std::nullopt;
  const std::size_t entries = std::min<std::size_t>(kEntriesOn512, layout.sector_size / kEntrySize);
  std::vector<std::uint8_t> table(entries * kEntrySize);
  if (disk->read_bytes(layout.sector_size, table) != table.size()) return std::nullopt;

  const std::uint64_t disk_sectors = Volume::whole(disk).size() / layout.sector_size;
  std::vector<FoundVolume> found;
  for (std::size_t i = 0; i < entries; ++i) {
    const Entry e = decode_entry(std::span<const std::uint8_t>(table).subspan(i * kEntrySize, kEntrySize));
    if (e.mid == 0 && e.sid == 0) continue;
    if (!inside_geometry(e.start, layout) || !inside_geometry(e.end, layout)) return std::nullopt;
    // Cylinder 0 holds the IPL and the table.
    if (e.start.cylinder == 0) return std::nullopt;
    const std::uint64_t first = lba_of(e.start, layout);
    const std::uint64_t last = last_lba_of(e.end, layout);
    if (first > last || first >= disk_sectors) return std::nullopt;
    const std::uint64_t count = std::min(last, disk_sectors - 1) - first + 1;

    FoundVolume v;
    v.volume = Volume(disk, first * layout.sector_size, count * layout.sector_size);
    v.first_sector = first;
    v.sector_count = count;
    v.sector_size = layout.sector_size;
    v.name = e.name;
    v.type = pc98_system_name(e.mid, e.sid);
    v.fat = pc98_sid_is_fat(e.sid);
    v.active = (e.sid & kFlagBit) != 0;
    v.bootable = (e.mid & kFlagBit) != 0;
    found.push_back(std::move(v));
  }
  if (found.empty()) return std::nullopt;

  std::vector<std::pair<std::uint64_t, std::uint64_t>> spans;
  for (const FoundVolume& v : found) spans.emplace_back(v.first_sector, v.first_sector + v.sector_count);
  std::sort(spans.begin(), spans.end());
  for (std::size_t i = 1; i < spans.size(); ++i)
    if (spans[i].first < spans[i - 1].second) return std::nullopt;
  return found;
}

}  // namespace brv
