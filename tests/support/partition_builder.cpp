/*
 * Builds partitioned hard disk images in memory, in the PC-98 and the IBM PC layout. pc98_disk and
 * mbr_disk each size a zeroed buffer, write table entries through the put functions, and copy
 * partition contents in with place. The entry writers are also usable alone on a finished disk,
 * and grow the buffer when the entry lies past its end. PC-98 positions are cylinder, head and
 * sector counted from 0; IBM ones are sector numbers, from which the CHS fields are derived.
 */
#include "tests/support/partition_builder.h"

#include <algorithm>
#include <stdexcept>

#include "tests/support/floppy_geometry.h"

namespace brv::testing {
namespace {

// All three parts count from 0: with 8 heads and 17 sectors a track, cylinder 1, head 0, sector 0
// is sector 136.
std::uint64_t lba(const DiskLayout& l, std::uint64_t cylinder, std::uint64_t head, std::uint64_t sector) {
  return (cylinder * l.heads + head) * l.sectors_per_track + sector;
}

// Copies at most `length` bytes, so contents never spill into the next partition; shorter contents
// leave the rest as it was. The disk grows only as far as the bytes copied need.
void place(std::vector<std::uint8_t>& disk, std::uint64_t offset, std::uint64_t length,
           const std::vector<std::uint8_t>& bytes) {
  const std::uint64_t n = std::min<std::uint64_t>(length, bytes.size());
  if (offset + n > disk.size()) disk.resize(offset + n);
  std::copy_n(bytes.begin(), n, disk.begin() + static_cast<std::ptrdiff_t>(offset));
}

void put_chs(std::vector<std::uint8_t>& disk, std::size_t at, const Chs& chs) {
  disk[at] = chs.sector;
  disk[at + 1] = chs.head;
  put_le16(disk, at + 2, chs.cylinder);
}

// The CHS form of an IBM entry, under the 255 × 63 translation; past its
// reach, the maximum, as DOS tools write.
void put_ibm_chs(std::vector<std::uint8_t>& disk, std::size_t at, std::uint64_t sector) {
  // Sectors count from 1 here, and the cylinder's top two bits share the sector byte. Sector
  // 4819500 is cylinder 300, head 0, sector 1, stored as 00 41 2C.
  std::uint64_t c = sector / (255 * 63);
  std::uint64_t h = sector / 63 % 255;
  std::uint64_t s = sector % 63 + 1;
  if (c > 1023) c = 1023, h = 254, s = 63;
  disk[at] = static_cast<std::uint8_t>(h);
  disk[at + 1] = static_cast<std::uint8_t>(s | ((c >> 2) & 0xC0));
  disk[at + 2] = static_cast<std::uint8_t>(c);
}

}  // namespace

std::size_t pc98_entry_offset(const DiskLayout& layout, std::size_t slot) { return layout.sector_size + slot * 32; }

Pc98Entry pc98_entry(const DiskLayout& layout, const Pc98Partition& part) {
  Pc98Entry e;
  e.mid = part.mid;
  e.sid = part.sid;
  e.start = {static_cast<std::uint16_t>(part.first_cylinder), 0, 0};
  e.ipl = e.start;
  // The end is inclusive: a partition of 2 cylinders from cylinder 1 ends at cylinder 2.
  const auto last_cylinder = static_cast<std::uint16_t>(part.first_cylinder + part.cylinders - 1);
  if (part.end == Pc98End::cylinder)
    e.end = {last_cylinder, 0, 0};
  else
    e.end = {last_cylinder, static_cast<std::uint8_t>(layout.heads - 1),
             static_cast<std::uint8_t>(layout.sectors_per_track - 1)};
  e.name = part.name;
  return e;
}

void put_pc98_entry(std::vector<std::uint8_t>& disk, const DiskLayout& layout, std::size_t slot,
                    const Pc98Entry& entry) {
  const std::size_t at = pc98_entry_offset(layout, slot);
  if (at + 32 > disk.size()) disk.resize(at + 32);
  disk[at] = entry.mid;
  disk[at + 1] = entry.sid;
  disk[at + 2] = 0;
  disk[at + 3] = 0;
  put_chs(disk, at + 4, entry.ipl);
  put_chs(disk, at + 8, entry.start);
  put_chs(disk, at + 12, entry.end);
  // Longer names are cut at 16 bytes, shorter ones padded with spaces.
  for (std::size_t i = 0; i < 16; ++i)
    disk[at + 16 + i] = i < entry.name.size() ? static_cast<std::uint8_t>(entry.name[i]) : std::uint8_t{' '};
}

std::vector<std::uint8_t> pc98_disk(const DiskLayout& layout, const std::vector<Pc98Partition>& parts,
                                    const Pc98DiskOptions& options) {
  if (!layout.known()) throw std::invalid_argument("pc98_disk: a layout with heads, sectors and a sector size");
  const std::uint64_t cylinder_bytes = std::uint64_t{layout.heads} * layout.sectors_per_track * layout.sector_size;
  std::uint64_t cylinders = layout.cylinders;
  if (cylinders == 0) {
    // Cylinder 0 holds the IPL and the table, so even a disk without partitions gets it and one
    // more.
    cylinders = 2;
    for (const Pc98Partition& p : parts) cylinders = std::max<std::uint64_t>(cylinders, p.first_cylinder + p.cylinders);
  }
  std::vector<std::uint8_t> disk(cylinders * cylinder_bytes);

  if (options.ipl_mark) {
    const std::uint8_t ipl[] = {0xCB, 0x00, 0x00, 0x00, 'I', 'P', 'L', '1'};
    std::copy(std::begin(ipl), std::end(ipl), disk.begin());
  }
  if (options.boot_mark) {
    disk[layout.sector_size - 2] = 0x55;
    disk[layout.sector_size - 1] = 0xAA;
  }

  std::size_t slot = 0;
  for (const Pc98Partition& p : parts) {
    // A given slot also moves the counter: after a partition in slot 5, one with -1 goes to slot
    // 6.
    if (p.slot >= 0) slot = static_cast<std::size_t>(p.slot);
    const Pc98Entry e = pc98_entry(layout, p);
    put_pc98_entry(disk, layout, slot++, e);
    const std::uint64_t first = lba(layout, e.start.cylinder, e.start.head, e.start.sector);
    // Goes by the end cylinder alone, so both Pc98End forms give the same room for the contents.
    const std::uint64_t after = lba(layout, std::uint64_t{e.end.cylinder} + 1, 0, 0);
    place(disk, first * layout.sector_size, (after - first) * layout.sector_size, p.bytes);
  }
  // With layout.cylinders set too small for the partitions, place may have grown the disk; this
  // brings it back to the stated size.
  disk.resize(cylinders * cylinder_bytes);
  return disk;
}

void put_mbr_entry(std::vector<std::uint8_t>& disk, std::uint32_t sector_size, std::uint64_t record, std::size_t index,
                   const MbrEntry& entry) {
  const std::uint64_t base = record * sector_size;
  // A boot record takes 512 bytes whatever the sector size, with its signature at 510, not at the
  // sector's end.
  if (base + 512 > disk.size()) disk.resize(base + 512);
  const auto at = static_cast<std::size_t>(base + 0x1BE + index * 16);
  disk[at] = entry.boot_flag;
  disk[at + 4] = entry.type;
  // The CHS fields count from the disk's start; the reader goes by the LBA ones.
  put_ibm_chs(disk, at + 1, entry.start);
  // The last sector is inclusive. An empty entry repeats its start, since subtracting 1 from start
  // 0 would wrap.
  put_ibm_chs(disk, at + 5, entry.count == 0 ? entry.start : std::uint64_t{entry.start} + entry.count - 1);
  put_le32(disk, at + 8, entry.start);
  put_le32(disk, at + 12, entry.count);
  disk[base + 510] = 0x55;
  disk[base + 511] = 0xAA;
}

// Expects logicals in disk order, each with a free sector before it for its record, and a table
// slot left over for the extended partition.
MbrDisk mbr_disk(const MbrDiskPlan& plan) {
  const std::uint32_t ss = plan.sector_size;
  MbrDisk out;
  std::uint64_t sectors = std::max<std::uint64_t>(plan.sectors, 1);
  for (const MbrPartition& p : plan.primaries)
    sectors = std::max<std::uint64_t>(sectors, std::uint64_t{p.first_sector} + p.sector_count);
  for (const MbrPartition& p : plan.logicals)
    sectors = std::max<std::uint64_t>(sectors, std::uint64_t{p.first_sector} + p.sector_count);
  out.bytes.assign(sectors * ss, 0);
  // Written here as well as in put_mbr_entry, so that a disk without partitions still carries the
  // signature.
  out.bytes[510] = 0x55;
  out.bytes[511] = 0xAA;

  std::size_t slot = 0;
  for (const MbrPartition& p : plan.primaries) {
    put_mbr_entry(out.bytes, ss, 0, slot++,
                  {p.active ? std::uint8_t{0x80} : std::uint8_t{0}, p.type, p.first_sector, p.sector_count});
    place(out.bytes, std::uint64_t{p.first_sector} * ss, std::uint64_t{p.sector_count} * ss, p.bytes);
  }
  if (plan.logicals.empty()) return out;

  // With logicals at 101 (50 sectors) and 161 (40 sectors), the extended partition starts at 100
  // and has 101 sectors, up to but not including 201.
  out.extended_first = plan.logicals.front().first_sector - 1;
  const MbrPartition& last = plan.logicals.back();
  const std::uint32_t extended_end = last.first_sector + last.sector_count;
  put_mbr_entry(out.bytes, ss, 0, slot, {0, plan.extended_type, out.extended_first, extended_end - out.extended_first});
  for (std::size_t i = 0; i < plan.logicals.size(); ++i) {
    const MbrPartition& p = plan.logicals[i];
    const std::uint32_t record = p.first_sector - 1;
    out.record_sectors.push_back(record);
    // The start is relative to this record's own sector, hence 1 for each logical partition.
    put_mbr_entry(out.bytes, ss, record, 0,
                  {p.active ? std::uint8_t{0x80} : std::uint8_t{0}, p.type, 1, p.sector_count});
    if (i + 1 < plan.logicals.size()) {
      const MbrPartition& next = plan.logicals[i + 1];
      const std::uint32_t next_record = next.first_sector - 1;
      // The link's start is relative to the extended partition, not to this record. In the example
      // above, the first record links to start 60 with 41 sectors: the second record and its
      // partition.
      put_mbr_entry(out.bytes, ss, record, 1,
                    {0, 0x05, next_record - out.extended_first, next.first_sector + next.sector_count - next_record});
    }
    place(out.bytes, std::uint64_t{p.first_sector} * ss, std::uint64_t{p.sector_count} * ss, p.bytes);
  }
  return out;
}

}  // namespace brv::testing
