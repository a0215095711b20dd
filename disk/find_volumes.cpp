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
  std::vector<FoundVolume> volumes;
  std::size_t fat_entries = 0;
  std::size_t holding_fat = 0;  // FAT entries whose first sector is a FAT boot sector
};

std::optional<Pc98Reading> read_pc98_with(const DiskInImage& disk, const DiskLayout& layout,
                                          const HoldsFat& holds_fat) {
  std::optional<std::vector<FoundVolume>> volumes = read_pc98_table(disk.disk, layout);
  if (!volumes) return std::nullopt;
  Pc98Reading r{layout, std::move(*volumes)};
  for (const FoundVolume& v : r.volumes) {
    if (!v.fat) continue;
    ++r.fat_entries;
    if (holds_fat(v.volume)) ++r.holding_fat;
  }
  return r;
}

// The table as read under the geometry the image records when it holds
// together there and its FAT entries start with FAT boot sectors. Else
// under the usual geometry where most of its FAT entries do, the first of a
// tie: a table that only holds together proves no geometry, so a usual one
// needs at least one boot sector where it points. Else under the recorded
// geometry if it holds together at all.
std::optional<Pc98Reading> read_pc98(const DiskInImage& disk, const HoldsFat& holds_fat) {
  std::optional<Pc98Reading> recorded;
  if (disk.layout.known()) {
    recorded = read_pc98_with(disk, disk.layout, holds_fat);
    if (recorded && recorded->holding_fat == recorded->fat_entries) return recorded;
  }
  std::optional<Pc98Reading> best;
  for (const DiskLayout& layout : usual_layouts(disk)) {
    std::optional<Pc98Reading> r = read_pc98_with(disk, layout, holds_fat);
    if (!r || r->holding_fat == 0) continue;
    if (!best || r->holding_fat > best->holding_fat) best = std::move(r);
    if (best->holding_fat == best->fat_entries) break;
  }
  if (best && (!recorded || best->holding_fat > recorded->holding_fat)) return best;
  return recorded;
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
  if (pc98 && ipl_mark) return {PartitionScheme::pc98, std::move(pc98->volumes), pc98->layout, {}};
  if (std::optional<MbrTable> mbr = read_mbr(disk.disk, mbr_sector_size(disk)))
    return {PartitionScheme::mbr, std::move(mbr->volumes), disk.layout, std::move(mbr->notes)};
  if (pc98) return {PartitionScheme::pc98, std::move(pc98->volumes), pc98->layout, {}};
  return unpartitioned(disk);
}

}  // namespace brv
