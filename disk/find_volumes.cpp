#include "disk/find_volumes.h"

#include <algorithm>
#include <array>
#include <optional>

#include "disk/mbr_partitions.h"
#include "disk/pc98_partitions.h"

namespace brv {
namespace {

// The geometries PC-98 hard disks were made with, tried when the image
// records none or the table does not read under the one it records: IDE
// disks (8 × 17, and 16 × 63 for large ones), SCSI disks (8 × 32), and
// 256-byte SASI disks (4, 6 or 8 heads × 33 sectors).
struct Geometry {
  std::uint32_t sector_size;
  std::uint32_t heads;
  std::uint32_t sectors_per_track;
};
constexpr std::array<Geometry, 6> kUsualGeometries = {{
    {512, 8, 17},
    {512, 16, 63},
    {512, 8, 32},
    {256, 8, 33},
    {256, 4, 33},
    {256, 6, 33},
}};

// An IBM PC disk's sectors are 512 bytes whatever a plain dump assumes.
constexpr std::uint32_t kMbrSectorSize = 512;

FoundVolume whole_disk(const DiskInImage& disk) {
  FoundVolume v;
  v.volume = Volume::whole(disk.disk);
  v.sector_size = disk.disk->sector_size();
  v.sector_count = disk.disk->sector_count();
  v.fat = true;
  return v;
}

DiskVolumes unpartitioned(const DiskInImage& disk) {
  DiskVolumes out;
  out.volumes.push_back(whole_disk(disk));
  out.layout = disk.layout;
  return out;
}

std::vector<DiskLayout> usual_layouts(const DiskInImage& disk) {
  std::vector<DiskLayout> layouts;
  const std::uint64_t bytes = Volume::whole(disk.disk).size();
  for (const Geometry& g : kUsualGeometries) {
    DiskLayout l;
    l.sector_size = g.sector_size;
    l.heads = g.heads;
    l.sectors_per_track = g.sectors_per_track;
    const std::uint64_t cylinders = bytes / (std::uint64_t{g.sector_size} * g.heads * g.sectors_per_track);
    l.cylinders = static_cast<std::uint32_t>(std::min<std::uint64_t>(cylinders, UINT32_MAX));
    const bool recorded = disk.layout.known() && disk.layout.sector_size == l.sector_size &&
                          disk.layout.heads == l.heads && disk.layout.sectors_per_track == l.sectors_per_track;
    if (!recorded) layouts.push_back(l);
  }
  return layouts;
}

struct Pc98Reading {
  DiskLayout layout;
  Pc98Table table;
  std::size_t fat_entries = 0;
  std::size_t holding_fat = 0;  // FAT entries read whose first sector is a FAT boot sector
};

// A table read under `layout`, when some entry of it is read and it either
// holds together whole or resembles a table: random bytes in sector 1
// often give an entry that holds together by chance, but seldom one that
// also names a FAT system inside the geometry.
std::optional<Pc98Reading> read_pc98_with(const DiskInImage& disk, const DiskLayout& layout,
                                          const HoldsFat& holds_fat) {
  std::optional<Pc98Table> table = read_pc98_table(disk.disk, layout, holds_fat);
  if (!table || table->entries_read() == 0) return std::nullopt;
  if (!table->whole() && !table->resembles_table) return std::nullopt;
  Pc98Reading r{layout, std::move(*table)};
  for (const FoundVolume& v : r.table.volumes) {
    if (!v.fat || v.rejected) continue;
    ++r.fat_entries;
    if (holds_fat(v.volume)) ++r.holding_fat;
  }
  return r;
}

// Whether reading `a` is to be taken before `b`: a table that holds
// together whole before one that does only in part, then the one with more
// FAT entries starting with FAT boot sectors.
bool better(const Pc98Reading& a, const Pc98Reading& b) {
  if (a.table.whole() != b.table.whole()) return a.table.whole();
  return a.holding_fat > b.holding_fat;
}

// The table as read under the geometry the image records when it holds
// together there and its FAT entries start with FAT boot sectors. Else
// under the usual geometry where most of its FAT entries do, the first of a
// tie: a table that only holds together proves no geometry, so a usual one
// needs at least one boot sector where it points. Else under the recorded
// geometry if some of it holds together at all. A table that holds
// together whole is taken before any that does only in part.
std::optional<Pc98Reading> read_pc98(const DiskInImage& disk, const HoldsFat& holds_fat) {
  std::optional<Pc98Reading> recorded;
  if (disk.layout.known()) {
    recorded = read_pc98_with(disk, disk.layout, holds_fat);
    if (recorded && recorded->table.whole() && recorded->holding_fat == recorded->fat_entries) return recorded;
  }
  std::optional<Pc98Reading> best;
  for (const DiskLayout& layout : usual_layouts(disk)) {
    std::optional<Pc98Reading> r = read_pc98_with(disk, layout, holds_fat);
    if (!r || r->holding_fat == 0) continue;
    if (!best || better(*r, *best)) best = std::move(r);
    if (best->table.whole() && best->holding_fat == best->fat_entries) break;
  }
  if (best && (!recorded || better(*best, *recorded))) return best;
  return recorded;
}

// Why no entry of a table that resembles one was read: the notes of the
// first geometry under which it does (the recorded one, then the usual ones
// in order), after the line that says the table was not read. Nothing for
// a sector 1 that resembles no table, nor where some entry holds together
// under that first geometry but points at no boot sector: on a dump that
// proves no geometry, and nothing was broken.
std::vector<Message> pc98_rejection(const DiskInImage& disk, const HoldsFat& holds_fat) {
  std::vector<DiskLayout> layouts = usual_layouts(disk);
  if (disk.layout.known()) layouts.insert(layouts.begin(), disk.layout);
  for (const DiskLayout& layout : layouts) {
    std::optional<Pc98Table> table = read_pc98_table(disk.disk, layout, holds_fat);
    if (!table || !table->resembles_table) continue;
    if (table->entries_read() != 0) return {};
    Message rejected;
    rejected.id = MessageId::pc98_table_rejected;
    rejected.numbers = {layout.heads, layout.sectors_per_track, layout.sector_size, 0};
    std::vector<Message> notes = {rejected};
    notes.insert(notes.end(), table->notes.begin(), table->notes.end());
    return notes;
  }
  return {};
}

std::uint32_t mbr_sector_size(const DiskInImage& disk) {
  return disk.layout.known() ? std::max(disk.layout.sector_size, kMbrSectorSize) : kMbrSectorSize;
}

}  // namespace

DiskVolumes find_volumes(const DiskInImage& disk, const HoldsFat& holds_fat) {
  if (!disk.disk || disk.kind == DiskKind::floppy) return unpartitioned(disk);
  if (holds_fat(Volume::whole(disk.disk))) return unpartitioned(disk);

  // A PC-98 table and an MBR can stand on one disk: the IPL's mark says the
  // PC-98 one is meant.
  std::optional<Pc98Reading> pc98 = read_pc98(disk, holds_fat);
  const bool ipl_mark = has_pc98_ipl_mark(*disk.disk);
  const auto pc98_volumes = [&] {
    return DiskVolumes{PartitionScheme::pc98, std::move(pc98->table.volumes), pc98->layout,
                       std::move(pc98->table.notes)};
  };
  if (pc98 && ipl_mark) return pc98_volumes();
  if (std::optional<MbrTable> mbr = read_mbr(disk.disk, mbr_sector_size(disk)))
    return {PartitionScheme::mbr, std::move(mbr->volumes), disk.layout, std::move(mbr->notes)};
  if (pc98) return pc98_volumes();
  DiskVolumes whole = unpartitioned(disk);
  whole.notes = pc98_rejection(disk, holds_fat);
  return whole;
}

}  // namespace brv
