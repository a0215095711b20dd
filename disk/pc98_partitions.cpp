/*
 * Reads a partition table from sector 1 under a given geometry and turns its used entries into
 * volumes. Each entry is decoded, tested alone by broken_rule, and either rejected or given a
 * sector range cut to the disk. A second pass then settles overlaps among the entries left, and a
 * last one gathers the notes. Rejected entries keep their place in the list, so an index plus one
 * is an entry's number throughout.
 */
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
  // Trimmed from the end, so spaces inside a name stay and an all-blank name becomes empty. The
  // second byte of a Shift-JIS pair is never a space or NUL, so no character is split.
  std::size_t length = kNameSize;
  while (length > 0 && (e[kName + length - 1] == ' ' || e[kName + length - 1] == 0)) --length;
  out.name.assign(e.begin() + kName, e.begin() + static_cast<std::ptrdiff_t>(kName + length));
  return out;
}

// Widened to 64 bits before multiplying, so a large cylinder cannot overflow. With 8 heads and 17
// sectors, cylinder 2, head 3, sector 4 is (2 × 8 + 3) × 17 + 4 = 327.
std::uint64_t lba_of(const Chs& at, const DiskLayout& layout) {
  return (std::uint64_t{at.cylinder} * layout.heads + at.head) * layout.sectors_per_track + at.sector;
}

// The last sector an entry covers. An end of head 0 and sector 0 names only
// a cylinder, and the partition runs to that cylinder's last sector; any
// other end names the last sector itself.
std::uint64_t last_lba_of(const Chs& end, const DiskLayout& layout) {
  // With 8 heads and 17 sectors, an end of 10/0/0 becomes 10/7/16, sector 1495, the last before
  // cylinder 11 at 1496.
  if (end.head == 0 && end.sector == 0)
    return lba_of({end.cylinder, layout.heads - 1, layout.sectors_per_track - 1}, layout);
  return lba_of(end, layout);
}

// The cylinder is not looked at here: broken_rule compares the start with the disk's size, and an
// end too far is cut.
bool inside_geometry(const Chs& at, const DiskLayout& layout) {
  return at.head < layout.heads && at.sector < layout.sectors_per_track;
}

std::uint64_t cylinder_sectors(const DiskLayout& layout) {
  return std::uint64_t{layout.heads} * layout.sectors_per_track;
}

Message entry_note(MessageId id, std::uint64_t entry, std::uint64_t a = 0, std::uint64_t b = 0, std::uint64_t c = 0) {
  Message m;
  m.id = id;
  m.numbers = {entry, a, b, c};
  return m;
}

// The rule an entry breaks by itself, if any, in the order they are checked.
std::optional<Message> broken_rule(const Entry& e, std::uint64_t number, const DiskLayout& layout,
                                   std::uint64_t disk_sectors, std::uint64_t last_cylinder) {
  // Heads and sectors are checked before any sector number is computed, since lba_of would carry a
  // head too large into a later cylinder. In the note, 0 stands for the start and 1 for the end.
  for (std::uint64_t at_end : {0u, 1u}) {
    const Chs& at = at_end == 0 ? e.start : e.end;
    if (at.head >= layout.heads)
      return entry_note(MessageId::pc98_entry_head_outside, number, at_end, at.head, layout.heads);
    if (at.sector >= layout.sectors_per_track)
      return entry_note(MessageId::pc98_entry_sector_outside, number, at_end, at.sector, layout.sectors_per_track);
  }
  // Cylinder 0 holds the IPL and the table.
  if (e.start.cylinder == 0) return entry_note(MessageId::pc98_entry_in_cylinder_0, number);
  const std::uint64_t first = lba_of(e.start, layout);
  // An equal start and end pass: that is a partition of one sector.
  if (first > last_lba_of(e.end, layout)) return entry_note(MessageId::pc98_entry_ends_first, number);
  if (first >= disk_sectors)
    return entry_note(MessageId::pc98_entry_past_disk, number, e.start.cylinder, last_cylinder);
  return std::nullopt;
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

// The sid decides first, and the mid is asked only when the sid is not listed. Both lose their
// flag bit, so sid 0xA1 and 0x21 give the same name; the fallback shows the masked sid.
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

std::size_t Pc98Table::entries_read() const {
  return static_cast<std::size_t>(
      std::count_if(volumes.begin(), volumes.end(), [](const FoundVolume& v) { return !v.rejected; }));
}

std::optional<Pc98Table> read_pc98_table(const std::shared_ptr<const Disk>& disk, const DiskLayout& layout,
                                         const HoldsFat& holds_fat) {
  if (!layout.known() || layout.sector_size < kEntrySize) return std::nullopt;
  // 256-byte sectors hold 8 entries; 512-byte and larger ones are read for 16.
  const std::size_t entries = std::min<std::size_t>(kEntriesOn512, layout.sector_size / kEntrySize);
  std::vector<std::uint8_t> table(entries * kEntrySize);
  if (disk->read_bytes(layout.sector_size, table) != table.size()) return std::nullopt;

  const std::uint64_t disk_sectors = Volume::whole(disk).size() / layout.sector_size;
  // The zero case keeps the unsigned subtraction from wrapping. With 136 sectors to a cylinder,
  // 1360 sectors make cylinder 9 the last.
  const std::uint64_t last_cylinder = disk_sectors == 0 ? 0 : (disk_sectors - 1) / cylinder_sectors(layout);
  Pc98Table out;
  std::vector<std::optional<Message>> cut;
  for (std::size_t i = 0; i < entries; ++i) {
    const Entry e = decode_entry(std::span<const std::uint8_t>(table).subspan(i * kEntrySize, kEntrySize));
    if (e.mid == 0 && e.sid == 0) continue;
    // Numbers count used entries, not table slots: if only slots 0 and 2 are used, they are 1 and
    // 2.
    const std::uint64_t number = out.volumes.size() + 1;
    // Judged before the rules are applied, so an entry rejected below can still mark the sector as
    // a table.
    if (pc98_sid_is_fat(e.sid) && inside_geometry(e.start, layout) && inside_geometry(e.end, layout))
      out.resembles_table = true;

    FoundVolume v;
    v.sector_size = layout.sector_size;
    v.name = e.name;
    v.type = pc98_system_name(e.mid, e.sid);
    v.fat = pc98_sid_is_fat(e.sid);
    v.active = (e.sid & kFlagBit) != 0;
    v.bootable = (e.mid & kFlagBit) != 0;
    // Grows with out.volumes, even for a rejected entry, so that one index serves both lists.
    cut.emplace_back();
    v.rejected = broken_rule(e, number, layout, disk_sectors, last_cylinder);
    if (!v.rejected) {
      const std::uint64_t first = lba_of(e.start, layout);
      const std::uint64_t last = last_lba_of(e.end, layout);
      // broken_rule has shown that first lies on the disk, so disk_sectors is not 0 here. Both
      // ends are inclusive: first 136 and last 1495 on 1360 sectors give 1359 - 136 + 1 = 1224.
      const std::uint64_t count = std::min(last, disk_sectors - 1) - first + 1;
      v.volume = Volume(disk, first * layout.sector_size, count * layout.sector_size);
      v.first_sector = first;
      v.sector_count = count;
      if (last >= disk_sectors)
        cut.back() = entry_note(MessageId::pc98_entry_cut, number, e.end.cylinder, last_cylinder);
    }
    out.volumes.push_back(std::move(v));
  }
  // A table whose used entries are all rejected is still returned, with its notes.
  if (out.volumes.empty()) return std::nullopt;

  // Of entries that overlap, one is read: one that starts with a FAT boot
  // sector before one that does not. Of two that both do, the later: its
  // boot sector inside the other shows that the other runs too far. Else the
  // one earlier in the table.
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < out.volumes.size(); ++i)
    if (!out.volumes[i].rejected) order.push_back(i);
  std::vector<bool> starts_with_fat(out.volumes.size(), false);
  // Asked once per entry before sorting, not in the comparison. Without a holds_fat all stay
  // false, and table order decides.
  for (std::size_t i : order) starts_with_fat[i] = holds_fat && holds_fat(out.volumes[i].volume);
  // "Later" here means the higher first sector, not the later slot. Entries that compare equal,
  // such as two without a FAT boot sector, stay in table order because the sort is stable.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    // The bool{} gives both returns one type, which the lambda needs: vector<bool> yields a proxy
    // object.
    if (starts_with_fat[a] != starts_with_fat[b]) return bool{starts_with_fat[a]};
    return starts_with_fat[a] && out.volumes[a].first_sector > out.volumes[b].first_sector;
  });
  std::vector<std::size_t> read;
  for (std::size_t i : order) {
    FoundVolume& v = out.volumes[i];
    // Only entries already accepted are compared, so one that lost its place cannot push out
    // another. Ranges that merely touch do not overlap: one ending before sector 1360 and one
    // starting there are both read.
    const auto over = std::find_if(read.begin(), read.end(), [&](std::size_t j) {
      const FoundVolume& o = out.volumes[j];
      return v.first_sector < o.first_sector + o.sector_count && o.first_sector < v.first_sector + v.sector_count;
    });
    if (over == read.end()) {
      read.push_back(i);
      continue;
    }
    v.rejected = entry_note(MessageId::pc98_entry_overlaps, i + 1, *over + 1);
    // Clears what the first pass filled in, so this entry looks like one rejected by broken_rule.
    v.volume = Volume();
    v.first_sector = v.sector_count = 0;
  }
  // Notes wait until now because overlaps were settled in another order than the table's. A
  // rejection replaces the note of a cut, so an entry gives one note at most.
  for (std::size_t i = 0; i < out.volumes.size(); ++i) {
    if (out.volumes[i].rejected) {
      out.notes.push_back(*out.volumes[i].rejected);
    } else if (cut[i]) {
      out.notes.push_back(*cut[i]);
    }
  }
  return out;
}

}  // namespace brv
