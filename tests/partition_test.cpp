// The volumes of a hard disk: a PC-98 partition table under the recorded or
// a usual geometry, an IBM MBR with logical partitions, a superfloppy, and
// tables that do not hold together.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "console/texts.h"
#include "disk/bytes.h"
#include "disk/find_volumes.h"
#include "disk/linear_disk.h"
#include "disk/mbr_partitions.h"
#include "disk/opened_image.h"
#include "disk/pc98_partitions.h"
#include "disk/raw.h"
#include "host/image_file.h"
#include "tests/support/fat_builder.h"
#include "tests/support/harness.h"
#include "tests/support/partition_builder.h"
#include "tests/support/test_data.h"

namespace brv::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

const DiskLayout kIde{0, 8, 17, 512};
const DiskLayout kSasi{0, 8, 33, 256};

// A FAT boot sector as the FAT reader would take it: a jump, then a
// parameter block with a sector size, a cluster size and one or two FATs.
bool looks_fat(const Volume& v) {
  Bytes b(32);
  if (v.read(0, b) != b.size()) return false;
  const std::uint16_t sector = read_le16(b, 11);
  const std::uint8_t cluster = b[13];
  return (b[0] == 0xEB || b[0] == 0xE9) && sector >= 256 && sector <= 4096 && (sector & (sector - 1)) == 0 &&
         cluster != 0 && (cluster & (cluster - 1)) == 0 && (b[16] == 1 || b[16] == 2);
}

// A FAT12 volume of `sectors` sectors of `sector_size` bytes holding one
// file named by `tag`, so that each volume's bytes are its own.
Bytes fat_volume(std::uint32_t sectors, std::uint16_t sector_size, const std::string& tag) {
  FatBuilder fat({sector_size, 1, 1, 2, 64, 2, sectors, 0xF8});
  fat.add_file(0, "TAG.TXT", tag);
  return fat.image();
}

DiskInImage disk_of(Bytes bytes, DiskKind kind, const DiskLayout& layout) {
  auto file = std::make_shared<MemoryImageFile>(std::move(bytes));
  ContainerDisk d;
  if (kind == DiskKind::dump) {
    d.disk = open_raw(file);
  } else {
    const std::uint32_t ss = layout.sector_size != 0 ? layout.sector_size : 512;
    d.disk = std::make_shared<LinearDisk>(file, 0, ss);
    d.layout = layout;
  }
  return DiskInImage(std::move(d), kind);
}

DiskVolumes find(const Bytes& bytes, DiskKind kind, const DiskLayout& layout) {
  return find_volumes(disk_of(bytes, kind, layout), looks_fat);
}

Bytes bytes_of(const Volume& v, std::size_t n) {
  Bytes b(n);
  v.read(0, b);
  return b;
}

std::uint64_t cylinder_sectors(const DiskLayout& l) { return std::uint64_t{l.heads} * l.sectors_per_track; }

// --- PC-98 tables --------------------------------------------------------------

// 16 entries on a 512-byte sector, 8 on a 256-byte one: the last slot of
// each is read, a slot past it is not. Names keep their Shift-JIS bytes
// and lose trailing spaces.
TEST(Pc98Partitions, EntriesOf512And256ByteSectors) {
  struct Row {
    const char* what;
    DiskLayout layout;
    int last_slot;
  };
  for (const Row& row : {Row{"512-byte sectors", kIde, 15}, Row{"256-byte sectors", kSasi, 7}}) {
    SCOPED_TRACE(row.what);
    const DiskLayout& l = row.layout;
    const auto cyl = static_cast<std::uint32_t>(cylinder_sectors(l));
    const auto ss = static_cast<std::uint16_t>(l.sector_size);
    std::vector<Pc98Partition> parts(2);
    parts[0].bytes = fat_volume(cyl * 2, ss, "first");
    parts[0].first_cylinder = 1;
    parts[0].cylinders = 2;
    parts[0].name = "\x82\x6c\x82\x72-DOS 6.20";  // "ＭＳ-DOS 6.20"
    parts[0].sid = 0xA1;                          // active FAT16 ≥ 32 MB
    parts[1].bytes = fat_volume(cyl, ss, "last");
    parts[1].first_cylinder = 3;
    parts[1].slot = row.last_slot;
    parts[1].mid = 0x20;
    parts[1].sid = 0x01;
    parts[1].name = "\xb1\xb2";  // half-width katakana
    Bytes disk = pc98_disk(l, parts);

    const DiskVolumes found = find(disk, DiskKind::hard_disk, l);
    EXPECT_EQ(found.scheme, PartitionScheme::pc98);
    ASSERT_EQ(found.volumes.size(), 2u);
    const FoundVolume& a = found.volumes[0];
    EXPECT_EQ(a.first_sector, cyl);
    EXPECT_EQ(a.sector_count, 2u * cyl);
    EXPECT_EQ(a.sector_size, l.sector_size);
    EXPECT_EQ(a.volume.start(), std::uint64_t{cyl} * l.sector_size);
    EXPECT_EQ(a.name, "\x82\x6c\x82\x72-DOS 6.20");
    EXPECT_EQ(a.type, "FAT16");
    EXPECT_TRUE(a.fat && a.active && a.bootable);
    EXPECT_EQ(bytes_of(a.volume, parts[0].bytes.size()), parts[0].bytes);
    const FoundVolume& b = found.volumes[1];
    EXPECT_EQ(b.first_sector, 3u * cyl);
    EXPECT_EQ(b.name, "\xb1\xb2");
    EXPECT_EQ(b.type, "FAT12");
    EXPECT_TRUE(b.fat);
    EXPECT_FALSE(b.active || b.bootable);
    EXPECT_EQ(bytes_of(b.volume, parts[1].bytes.size()), parts[1].bytes);

    // One slot past the table is another sector's bytes, not an entry.
    Pc98Entry beyond = pc98_entry(l, parts[1]);
    beyond.start.cylinder = beyond.end.cylinder = 4;
    put_pc98_entry(disk, l, static_cast<std::size_t>(row.last_slot) + 1, beyond);
    EXPECT_EQ(find(disk, DiskKind::hard_disk, l).volumes.size(), 2u);
  }
}

// Every used entry is a volume in table order, FAT or not; mid and sid
// name the system, bit 7 of each the bootable and active flags.
TEST(Pc98Partitions, SystemsAndFlagsOfEachEntry) {
  struct Row {
    std::uint8_t mid, sid;
    const char* type;
    bool fat, active, bootable;
  };
  const Row rows[] = {
      {0xA0, 0xA1, "FAT16", true, true, true},
      {0x20, 0x21, "FAT16", true, false, false},
      {0x20, 0x91, "FAT16", true, true, false},
      {0x20, 0xE1, "FAT32", true, true, false},
      {0x21, 0x81, "FAT12", true, true, false},
      {0x20, 0xB1, "NTFS", false, true, false},
      {0x14, 0xC4, "BSD", false, true, false},
      {0x84, 0x84, "PC-UX", false, true, true},
      {0x06, 0x86, "N88-BASIC", false, true, false},
      {0x10, 0x00, "N88-BASIC", false, false, false},
      {0x40, 0x80, "Minix", false, true, false},
      {0xA0, 0xE2, "Linux", false, true, true},
      {0x20, 0xC8, "Windows NT set", false, true, false},
      {0x20, 0xFF, "type 0x7F", false, true, false},
  };
  std::vector<Pc98Partition> parts;
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    Pc98Partition p;
    p.first_cylinder = static_cast<std::uint32_t>(i + 1);
    p.mid = rows[i].mid;
    p.sid = rows[i].sid;
    p.name = "PART" + std::to_string(i);
    parts.push_back(p);
  }
  const DiskVolumes found = find(pc98_disk(kIde, parts), DiskKind::hard_disk, kIde);
  EXPECT_EQ(found.scheme, PartitionScheme::pc98);
  ASSERT_EQ(found.volumes.size(), std::size(rows));
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(rows[i].type);
    const FoundVolume& v = found.volumes[i];
    EXPECT_EQ(v.name, "PART" + std::to_string(i));
    EXPECT_EQ(v.type, rows[i].type);
    EXPECT_EQ(v.fat, rows[i].fat);
    EXPECT_EQ(v.active, rows[i].active);
    EXPECT_EQ(v.bootable, rows[i].bootable);
    EXPECT_EQ(v.first_sector, (i + 1) * cylinder_sectors(kIde));
  }
}

// An end of head 0 and sector 0 names a cylinder, which the partition
// fills; any other end is the last sector itself; an end past the disk is
// cut at the disk's last sector.
TEST(Pc98Partitions, WhereAnEntryEnds) {
  const std::uint64_t cyl = cylinder_sectors(kIde);
  struct Row {
    const char* what;
    Chs end;
    std::uint32_t disk_cylinders;
    std::uint64_t sectors;
  };
  const Row rows[] = {
      {"end cylinder alone", {2, 0, 0}, 4, 2 * cyl},
      {"the last sector of the end cylinder", {2, 7, 16}, 4, 2 * cyl},
      {"a sector inside the end cylinder", {2, 3, 5}, 4, cyl + 3 * 17 + 5 + 1},
      {"sector 0 of a head other than 0", {2, 3, 0}, 4, cyl + 3 * 17 + 1},
      {"head 0, sector 1 of the start cylinder", {1, 0, 1}, 4, 2},
      {"past the disk", {9, 0, 0}, 3, 2 * cyl},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    DiskLayout l = kIde;
    l.cylinders = row.disk_cylinders;
    Pc98Partition p;
    p.bytes = fat_volume(136, 512, "end");
    Bytes disk = pc98_disk(l, {p});
    Pc98Entry e = pc98_entry(l, p);
    e.end = row.end;
    put_pc98_entry(disk, l, 0, e);
    const DiskVolumes found = find(disk, DiskKind::hard_disk, l);
    EXPECT_EQ(found.scheme, PartitionScheme::pc98);
    ASSERT_EQ(found.volumes.size(), 1u);
    EXPECT_EQ(found.volumes[0].first_sector, cyl);
    EXPECT_EQ(found.volumes[0].sector_count, row.sectors);
    EXPECT_EQ(found.volumes[0].volume.size(), row.sectors * 512);
    // An end past the disk is said, with the cylinder the disk ends in.
    if (row.end.cylinder >= row.disk_cylinders) {
      ASSERT_EQ(found.notes.size(), 1u);
      EXPECT_EQ(found.notes[0].id, MessageId::pc98_entry_cut);
      EXPECT_EQ(found.notes[0].numbers, (std::array<std::uint64_t, 4>{1, row.end.cylinder, row.disk_cylinders - 1, 0}));
    } else {
      EXPECT_TRUE(found.notes.empty());
    }
  }
}

// A plain dump records no geometry: the usual ones are tried, and the one
// under which the FAT entries point at boot sectors is kept, with the
// cylinders the dump's size gives. A hard disk whose container records a
// geometry the table was not written in reads the same way.
TEST(Pc98Partitions, GeometryFoundAmongTheUsualOnes) {
  struct Row {
    const char* what;
    DiskLayout written;
    DiskKind kind;
    DiskLayout recorded;
  };
  const Row rows[] = {
      {"dump, IDE 8 x 17", kIde, DiskKind::dump, {}},
      {"dump, IDE 16 x 63", {0, 16, 63, 512}, DiskKind::dump, {}},
      {"dump, SCSI 8 x 32", {0, 8, 32, 512}, DiskKind::dump, {}},
      {"dump, SASI 4 x 33", {0, 4, 33, 256}, DiskKind::dump, {}},
      {"dump, SASI 6 x 33", {0, 6, 33, 256}, DiskKind::dump, {}},
      {"dump, SASI 8 x 33", kSasi, DiskKind::dump, {}},
      {"hard disk recorded as 16 x 63, written as 8 x 17", kIde, DiskKind::hard_disk, {0, 16, 63, 512}},
      {"hard disk recorded with no geometry", kSasi, DiskKind::hard_disk, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    DiskLayout l = row.written;
    l.cylinders = 6;
    const auto cyl = static_cast<std::uint32_t>(cylinder_sectors(l));
    std::vector<Pc98Partition> parts(2);
    parts[0].bytes = fat_volume(cyl, static_cast<std::uint16_t>(l.sector_size), "one");
    parts[1].bytes = fat_volume(cyl * 2, static_cast<std::uint16_t>(l.sector_size), "two");
    parts[1].first_cylinder = 3;
    parts[1].cylinders = 2;
    parts[1].sid = 0xA1;
    const DiskVolumes found = find(pc98_disk(l, parts), row.kind, row.recorded);
    EXPECT_EQ(found.scheme, PartitionScheme::pc98);
    EXPECT_EQ(found.layout.sector_size, l.sector_size);
    EXPECT_EQ(found.layout.heads, l.heads);
    EXPECT_EQ(found.layout.sectors_per_track, l.sectors_per_track);
    EXPECT_EQ(found.layout.cylinders, 6u);
    ASSERT_EQ(found.volumes.size(), 2u);
    EXPECT_EQ(found.volumes[1].first_sector, 3u * cyl);
    EXPECT_EQ(bytes_of(found.volumes[0].volume, parts[0].bytes.size()), parts[0].bytes);
    EXPECT_EQ(bytes_of(found.volumes[1].volume, parts[1].bytes.size()), parts[1].bytes);
  }
}

// A table that reads under two usual geometries with as many FAT entries
// pointing at boot sectors under each: the first tried (IDE 8 × 17 before
// SCSI 8 × 32) is kept. Against the geometry a container records, a usual
// one must do better: a tie keeps the recorded one.
TEST(Pc98Partitions, ATieBetweenGeometriesKeepsTheFirstOrTheRecordedOne) {
  const DiskLayout scsi{0, 8, 32, 512};
  DiskLayout l = kIde;
  l.cylinders = 8;
  std::vector<Pc98Partition> parts(2);
  parts[0].bytes = fat_volume(136, 512, "ide");  // cylinder 1: sector 136 under 8 × 17, 256 under 8 × 32
  parts[1].first_cylinder = 3;                   // cylinder 3: sector 408 under 8 × 17, 768 under 8 × 32
  Bytes disk = pc98_disk(l, parts);
  const Bytes scsi_volume = fat_volume(256, 512, "scsi");
  std::copy(scsi_volume.begin(), scsi_volume.end(), disk.begin() + 768 * 512);

  struct Row {
    const char* what;
    DiskKind kind;
    DiskLayout recorded;
    std::uint32_t sectors_per_track;
    std::uint64_t first_sector;
  };
  const Row rows[] = {
      {"a dump", DiskKind::dump, {}, 17, 136},
      {"a hard disk recorded as 8 x 32", DiskKind::hard_disk, scsi, 32, 256},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const DiskVolumes found = find(disk, row.kind, row.recorded);
    EXPECT_EQ(found.scheme, PartitionScheme::pc98);
    EXPECT_EQ(found.layout.heads, 8u);
    EXPECT_EQ(found.layout.sectors_per_track, row.sectors_per_track);
    ASSERT_EQ(found.volumes.size(), 2u);
    EXPECT_EQ(found.volumes[0].first_sector, row.first_sector);
  }
}

// A volume made by mkfs.fat, placed by the builder, is found where mtools
// reads it as a FAT file system.
TEST(Pc98Partitions, MkfsVolumeFoundWhereMtoolsReadsIt) {
  const std::string dir = make_temp_dir();
  const std::string volume = dir + "/volume.img";
  ASSERT_EQ(run_quiet({"/usr/sbin/mkfs.fat", "-C", "-S", "512", "-n", "PC98", volume, "1360"}), 0);
  const std::string made = read_all(volume);
  Pc98Partition p;
  p.bytes.assign(made.begin(), made.end());
  p.first_cylinder = 2;
  p.cylinders = 20;
  const std::string disk = dir + "/disk.img";
  const Bytes bytes = pc98_disk(kIde, {p});
  write_file(disk, bytes);

  const DiskVolumes found = find(bytes, DiskKind::dump, {});
  EXPECT_EQ(found.scheme, PartitionScheme::pc98);
  ASSERT_EQ(found.volumes.size(), 1u);
  EXPECT_EQ(found.volumes[0].sector_count, 20u * 136u);
  setenv("MTOOLS_SKIP_CHECK", "1", 1);
  const std::string at = disk + "@@" + std::to_string(found.volumes[0].volume.start());
  EXPECT_EQ(run_quiet({"/usr/bin/mdir", "-i", at, "::"}), 0);
  EXPECT_NE(run_quiet({"/usr/bin/mdir", "-i", disk, "::"}), 0);
}

// --- Whole disks -----------------------------------------------------------------

// A FAT boot sector in sector 0 makes the disk one volume, whatever sector
// 1 looks like; a floppy is always one volume.
TEST(Pc98Partitions, SuperfloppyAndFloppyAreOneVolume) {
  Bytes fat = fat_volume(2720, 512, "whole");
  const Bytes table = pc98_disk(kIde, {Pc98Partition{}});
  std::copy(table.begin() + 512, table.begin() + 1024, fat.begin() + 512);
  for (DiskKind kind : {DiskKind::hard_disk, DiskKind::dump}) {
    const DiskVolumes found = find(fat, kind, kind == DiskKind::dump ? DiskLayout{} : kIde);
    EXPECT_EQ(found.scheme, PartitionScheme::none);
    ASSERT_EQ(found.volumes.size(), 1u);
    EXPECT_EQ(found.volumes[0].volume.size(), fat.size());
    EXPECT_TRUE(found.volumes[0].fat);
  }
}

// --- IBM MBR -------------------------------------------------------------------

// Primaries in slot order, the extended partition among them, then the
// logical partitions in their chain's order.
TEST(MbrPartitions, PrimariesThenLogicals) {
  MbrDiskPlan plan;
  plan.primaries = {{fat_volume(200, 512, "primary"), 63, 200, 0x06, true}, {{}, 263, 100, 0x83, false}};
  plan.logicals = {{fat_volume(150, 512, "logical 1"), 400, 150, 0x01, false},
                   {{}, 600, 50, 0x0B, false},
                   {fat_volume(120, 512, "logical 3"), 700, 120, 0x07, false}};
  plan.extended_type = 0x0F;
  const MbrDisk disk = mbr_disk(plan);

  const DiskVolumes found = find(disk.bytes, DiskKind::dump, {});
  EXPECT_EQ(found.scheme, PartitionScheme::mbr);
  struct Want {
    std::uint64_t first, count;
    const char* type;
    bool fat, active;
  };
  const Want want[] = {{63, 200, "FAT16", true, true},       {263, 100, "Linux", false, false},
                       {399, 421, "extended", false, false}, {400, 150, "FAT12", true, false},
                       {600, 50, "FAT32", true, false},      {700, 120, "NTFS", false, false}};
  ASSERT_EQ(found.volumes.size(), std::size(want));
  for (std::size_t i = 0; i < std::size(want); ++i) {
    SCOPED_TRACE(i);
    const FoundVolume& v = found.volumes[i];
    EXPECT_EQ(v.first_sector, want[i].first);
    EXPECT_EQ(v.sector_count, want[i].count);
    EXPECT_EQ(v.sector_size, 512u);
    EXPECT_EQ(v.type, want[i].type);
    EXPECT_EQ(v.fat, want[i].fat);
    EXPECT_EQ(v.active, want[i].active);
    EXPECT_TRUE(v.name.empty());
  }
  EXPECT_EQ(bytes_of(found.volumes[0].volume, plan.primaries[0].bytes.size()), plan.primaries[0].bytes);
  EXPECT_EQ(bytes_of(found.volumes[3].volume, plan.logicals[0].bytes.size()), plan.logicals[0].bytes);
  EXPECT_EQ(bytes_of(found.volumes[5].volume, plan.logicals[2].bytes.size()), plan.logicals[2].bytes);
}

// An extended partition of 70 logical partitions: the first 64 are read,
// and a note carried with the disk's volumes, and with the opened image's
// notes, says how many after them were not.
TEST(MbrPartitions, LogicalsPastTheBoundAreCountedAndSaid) {
  const struct {
    std::size_t logicals;
    std::vector<std::string> notes;
  } rows[] = {
      {64, {}},
      {65, {"1 more logical partition of the extended partition was not read: brv reads the first 64"}},
      {70, {"6 more logical partitions of the extended partition were not read: brv reads the first 64"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.logicals);
    MbrDiskPlan plan;
    plan.primaries = {{{}, 63, 100, 0x83, false}};
    for (std::uint32_t i = 0; i < row.logicals; ++i) plan.logicals.push_back({{}, 200 + 10 * i, 8, 0x06, false});
    const MbrDisk disk = mbr_disk(plan);
    const DiskVolumes found = find(disk.bytes, DiskKind::dump, {});
    EXPECT_EQ(found.scheme, PartitionScheme::mbr);
    ASSERT_EQ(found.volumes.size(), 2u + 64);
    EXPECT_EQ(found.volumes.back().first_sector, 200u + 10 * 63);
    std::vector<std::string> notes;
    for (const Message& note : found.notes) notes.push_back(message_text(note, Language::english));
    EXPECT_EQ(notes, row.notes);

    const Result<OpenedImage> opened =
        open_image_file(std::make_shared<MemoryImageFile>(disk.bytes), "DISK.IMG", {}, looks_fat);
    ASSERT_TRUE(opened.ok());
    std::vector<std::string> image_notes;
    for (const Message& note : opened->notes) image_notes.push_back(message_text(note, Language::english));
    EXPECT_EQ(image_notes, row.notes);
  }
}

// A disk with both tables: the IPL's mark says the PC-98 one is meant;
// without it the MBR is read.
TEST(MbrPartitions, Pc98TableAndMbrOnOneDisk) {
  DiskLayout l = kIde;
  l.cylinders = 8;
  Pc98Partition p;
  p.bytes = fat_volume(136, 512, "pc98");
  for (bool mark : {true, false}) {
    SCOPED_TRACE(mark ? "IPL1" : "no mark");
    Bytes disk = pc98_disk(l, {p}, {mark, true});
    put_mbr_entry(disk, 512, 0, 0, {0x80, 0x06, 272, 300});
    const DiskVolumes found = find(disk, DiskKind::hard_disk, l);
    EXPECT_EQ(found.scheme, mark ? PartitionScheme::pc98 : PartitionScheme::mbr);
    ASSERT_EQ(found.volumes.size(), 1u);
    EXPECT_EQ(found.volumes[0].first_sector, mark ? 136u : 272u);
  }
}

// --- Tables that do not hold together ------------------------------------------

struct Hostile {
  const char* what;
  Bytes bytes;
  DiskKind kind;
  DiskLayout layout;
  PartitionScheme scheme;
  std::vector<std::uint64_t> first_sectors;  // of the volumes expected; kRejected for an entry not read
  std::vector<MessageId> notes = {};         // the disk's notes, in order
};

constexpr std::uint64_t kRejected = UINT64_MAX;

DiskLayout ide_of(std::uint32_t cylinders) {
  DiskLayout l = kIde;
  l.cylinders = cylinders;
  return l;
}

// A disk of two good FAT partitions at cylinders 1 and 3, with the entry
// in `slot` (the second unless said) changed by `change`.
Bytes pc98_with(const std::function<void(Pc98Entry&)>& change, std::size_t slot = 1) {
  const DiskLayout l = ide_of(6);
  std::vector<Pc98Partition> parts(2);
  parts[0].bytes = fat_volume(136, 512, "a");
  parts[1].bytes = fat_volume(136, 512, "b");
  parts[1].first_cylinder = 3;
  Bytes disk = pc98_disk(l, parts);
  Pc98Entry e = pc98_entry(l, parts[slot]);
  change(e);
  put_pc98_entry(disk, l, slot, e);
  return disk;
}

MbrDiskPlan chain_of(std::size_t logicals) {
  MbrDiskPlan plan;
  plan.primaries = {{fat_volume(60, 512, "p"), 1, 60, 0x06, false}};
  for (std::size_t i = 0; i < logicals; ++i)
    plan.logicals.push_back({{}, static_cast<std::uint32_t>(100 + 3 * i), 2, 0x06, false});
  return plan;
}

std::vector<Hostile> hostile_rows() {
  std::vector<Hostile> rows;
  const DiskLayout l = ide_of(6);
  // The first entry is read; the second breaks a rule and keeps its place.
  const auto pc98_row = [&](const char* what, MessageId why, const std::function<void(Pc98Entry&)>& change) {
    rows.push_back({what, pc98_with(change), DiskKind::hard_disk, l, PartitionScheme::pc98, {136, kRejected}, {why}});
  };
  rows.push_back({"the two good entries",
                  pc98_with([](Pc98Entry&) {}),
                  DiskKind::hard_disk,
                  l,
                  PartitionScheme::pc98,
                  {136, 408}});
  pc98_row("entries that overlap", MessageId::pc98_entry_overlaps, [](Pc98Entry& e) { e.start.cylinder = 1; });
  pc98_row("an entry that overlaps the one before by one sector", MessageId::pc98_entry_overlaps, [](Pc98Entry& e) {
    e.start = {1, 7, 16};
  });
  pc98_row("a start at sector 0 of the disk", MessageId::pc98_entry_in_cylinder_0, [](Pc98Entry& e) {
    e.start = {0, 0, 0};
  });
  pc98_row("a start past the disk's end", MessageId::pc98_entry_past_disk,
           [](Pc98Entry& e) { e.start.cylinder = e.end.cylinder = 40; });
  pc98_row("an end cylinder before the start", MessageId::pc98_entry_ends_first,
           [](Pc98Entry& e) { e.end.cylinder = 2; });
  pc98_row("an end sector before the start sector", MessageId::pc98_entry_ends_first, [](Pc98Entry& e) {
    e.start.head = 4, e.end = {3, 2, 1};
  });
  pc98_row("a start head outside the geometry", MessageId::pc98_entry_head_outside,
           [](Pc98Entry& e) { e.start.head = 8; });
  pc98_row("a start sector outside the geometry", MessageId::pc98_entry_sector_outside,
           [](Pc98Entry& e) { e.start.sector = 17; });
  pc98_row("an end head outside the geometry", MessageId::pc98_entry_head_outside,
           [](Pc98Entry& e) { e.end.head = 200, e.end.sector = 1; });
  pc98_row("a start in cylinder 0", MessageId::pc98_entry_in_cylinder_0,
           [](Pc98Entry& e) { e.start.cylinder = 0, e.end.cylinder = 0; });
  // The first entry runs into the second's boot sector: the second is read.
  rows.push_back({"an entry that runs into the next one's boot sector",
                  pc98_with(
                      [](Pc98Entry& e) {
                        e.end = {3, 0, 1};
                      },
                      0),
                  DiskKind::hard_disk,
                  l,
                  PartitionScheme::pc98,
                  {kRejected, 408},
                  {MessageId::pc98_entry_overlaps}});
  {
    // No entry holds together: the disk is one volume, and the notes say why.
    Bytes both = pc98_with([](Pc98Entry& e) { e.start.cylinder = 0; }, 0);
    Pc98Entry second = pc98_entry(l, Pc98Partition{});
    second.start = {3, 8, 0};
    put_pc98_entry(both, l, 1, second);
    rows.push_back(
        {"two entries, each breaking a rule",
         both,
         DiskKind::hard_disk,
         l,
         PartitionScheme::none,
         {0},
         {MessageId::pc98_table_rejected, MessageId::pc98_entry_in_cylinder_0, MessageId::pc98_entry_head_outside}});
    // A dump records no geometry: the first usual one it resembles a table
    // under says why.
    rows.push_back({"a dump whose one entry starts in cylinder 0",
                    pc98_with([](Pc98Entry& e) { e.start.cylinder = e.end.cylinder = 0; }, 0),
                    DiskKind::dump,
                    {},
                    PartitionScheme::pc98,
                    {kRejected, 408},
                    {MessageId::pc98_entry_in_cylinder_0}});
  }
  {
    Bytes none = pc98_disk(l, {});
    rows.push_back({"IPL1 and no used entry", none, DiskKind::hard_disk, l, PartitionScheme::none, {0}});
    Bytes cut = pc98_disk(l, {Pc98Partition{}});
    cut.resize(600);
    rows.push_back({"a table sector the file holds in part", cut, DiskKind::hard_disk, l, PartitionScheme::none, {0}});
    rows.push_back(
        {"a table on a floppy", pc98_disk(l, {Pc98Partition{}}), DiskKind::floppy, l, PartitionScheme::none, {0}});
  }
  {
    Bytes fat = fat_volume(816, 512, "fat at 0");
    const Bytes table = pc98_with([](Pc98Entry&) {});
    std::copy(table.begin() + 512, table.begin() + 1024, fat.begin() + 512);
    rows.push_back({"a FAT boot sector in sector 0 with a table in sector 1",
                    fat,
                    DiskKind::hard_disk,
                    l,
                    PartitionScheme::none,
                    {0}});
  }

  const auto mbr_row = [&](const char* what, const MbrDisk& d, PartitionScheme scheme,
                           std::vector<std::uint64_t> firsts, std::vector<MessageId> notes = {}) {
    rows.push_back({what, d.bytes, DiskKind::dump, {}, scheme, std::move(firsts), std::move(notes)});
  };
  {
    MbrDisk loop = mbr_disk(chain_of(3));
    put_mbr_entry(loop.bytes, 512, loop.record_sectors[2], 1, {0, 0x05, 0, 4});
    mbr_row("an EBR linking back to the first", loop, PartitionScheme::mbr, {1, 99, 100, 103, 106});
    MbrDisk self = mbr_disk(chain_of(2));
    put_mbr_entry(self.bytes, 512, self.record_sectors[1], 1, {0, 0x05, 3, 4});
    mbr_row("an EBR linking to itself", self, PartitionScheme::mbr, {1, 99, 100, 103});
    MbrDisk out = mbr_disk(chain_of(2));
    put_mbr_entry(out.bytes, 512, out.record_sectors[1], 1, {0, 0x05, 5000, 4});
    mbr_row("an EBR linking past the extended partition", out, PartitionScheme::mbr, {1, 99, 100, 103});
    MbrDisk over = mbr_disk(chain_of(2));
    put_mbr_entry(over.bytes, 512, over.record_sectors[1], 0, {0, 0x06, static_cast<std::uint32_t>(-2), 2});
    mbr_row("a logical partition reaching back over another", over, PartitionScheme::mbr, {1, 99, 100});
  }
  {
    std::vector<std::uint64_t> firsts = {1, 99};
    for (std::size_t i = 0; i < kMaxLogicalPartitions; ++i) firsts.push_back(100 + 3 * i);
    // Those past the bound are counted aloud.
    mbr_row("a chain of 300 logical partitions", mbr_disk(chain_of(300)), PartitionScheme::mbr, firsts,
            {MessageId::mbr_logicals_not_read});
  }
  {
    MbrDisk flag = mbr_disk(chain_of(0));
    flag.bytes[0x1BE + 16] = 0x01;
    mbr_row("a boot flag other than 0 or 0x80", flag, PartitionScheme::none, {0});
    MbrDiskPlan plan;
    plan.primaries = {{{}, 10, 100, 0x06, false}, {{}, 50, 100, 0x0B, false}};
    mbr_row("primaries that overlap", mbr_disk(plan), PartitionScheme::none, {0});
    MbrDisk past = mbr_disk(chain_of(0));
    put_mbr_entry(past.bytes, 512, 0, 1, {0, 0x06, 100000, 10});
    mbr_row("a primary past the disk's end", past, PartitionScheme::none, {0});
    MbrDisk at0 = mbr_disk(chain_of(0));
    put_mbr_entry(at0.bytes, 512, 0, 1, {0, 0x06, 0, 10});
    mbr_row("a primary over the MBR itself", at0, PartitionScheme::none, {0});
    MbrDisk unmarked = mbr_disk(chain_of(0));
    unmarked.bytes[511] = 0;
    mbr_row("no 0x55AA mark", unmarked, PartitionScheme::none, {0});
  }
  return rows;
}

TEST(HostileTables, EachGivesTheExpectedVolumes) {
  for (const Hostile& row : hostile_rows()) {
    SCOPED_TRACE(row.what);
    const DiskVolumes found = find(row.bytes, row.kind, row.layout);
    EXPECT_EQ(found.scheme, row.scheme);
    std::vector<std::uint64_t> firsts;
    for (const FoundVolume& v : found.volumes) {
      firsts.push_back(v.rejected ? kRejected : v.first_sector);
      if (v.rejected) {
        EXPECT_EQ(v.volume.size(), 0u);
      }
    }
    EXPECT_EQ(firsts, row.first_sectors);
    std::vector<MessageId> notes;
    for (const Message& m : found.notes) notes.push_back(m.id);
    EXPECT_EQ(notes, row.notes);
  }
}

// A disk of `size` bytes whose first ones are `head` and the rest zeros,
// held in memory only as far as `head` goes.
class SparseImageFile : public ImageFile {
 public:
  SparseImageFile(Bytes head, std::uint64_t size) : head_(std::move(head)), size_(size) {}
  std::uint64_t size() const override { return size_; }
  std::size_t read_at(std::uint64_t offset, std::span<std::uint8_t> out) const override {
    if (offset >= size_) return 0;
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), size_ - offset));
    for (std::size_t i = 0; i < n; ++i) out[i] = offset + i < head_.size() ? head_[offset + i] : 0;
    return n;
  }

 private:
  Bytes head_;
  std::uint64_t size_;
};

// Sector 1 of random bytes resembles no table under any usual geometry: no
// note says a table was not read, and nothing is offered, on a disk of
// 4 GiB where random starts may lie inside it, recorded as 8 × 17 or a dump
// tried under every usual geometry.
TEST(HostileTables, RandomBytesResembleNoTable) {
  const DiskLayout usual[] = {kIde, {0, 16, 63, 512}, {0, 8, 32, 512}, kSasi, {0, 4, 33, 256}, {0, 6, 33, 256}};
  std::mt19937 random(20);
  for (int round = 0; round < 400; ++round) {
    Bytes head(1536);
    for (std::uint8_t& b : head) b = static_cast<std::uint8_t>(random());
    std::copy_n("IPL1", 4, head.begin() + 4);
    const bool dump = round % 2 == 0;
    ContainerDisk d;
    auto file = std::make_shared<SparseImageFile>(std::move(head), std::uint64_t{1} << 32);
    d.disk = dump ? open_raw(file) : std::make_shared<LinearDisk>(file, 0, 512);
    if (!dump) d.layout = kIde;
    const DiskInImage disk(std::move(d), dump ? DiskKind::dump : DiskKind::hard_disk);
    for (const DiskLayout& l : usual) {
      const auto table = read_pc98_table(disk.disk, l, looks_fat);
      EXPECT_TRUE(!table || !table->resembles_table) << round << " " << l.heads << " x " << l.sectors_per_track;
    }
    const DiskVolumes found = find_volumes(disk, looks_fat);
    EXPECT_NE(found.scheme, PartitionScheme::pc98) << round;
    EXPECT_TRUE(found.notes.empty()) << round;
  }
}

// Sectors 0 to 2 of random bytes, some with the marks of either table:
// whatever is found lies inside the disk and the search ends.
TEST(HostileTables, RandomTablesFindOnlyVolumesInsideTheDisk) {
  std::mt19937 random(98);
  for (int round = 0; round < 400; ++round) {
    Bytes disk(64 * 1024);
    for (std::size_t i = 0; i < 1536; ++i) disk[i] = static_cast<std::uint8_t>(random());
    if (round % 2 == 0) std::copy_n("IPL1", 4, disk.begin() + 4);
    if (round % 3 == 0) disk[510] = 0x55, disk[511] = 0xAA;
    const DiskVolumes found = find(disk, round % 4 == 0 ? DiskKind::dump : DiskKind::hard_disk, ide_of(0));
    ASSERT_FALSE(found.volumes.empty());
    EXPECT_TRUE(found.notes.empty()) << round;
    for (const FoundVolume& v : found.volumes) {
      EXPECT_LE(v.volume.start() + v.volume.size(), disk.size());
      EXPECT_EQ(v.volume.size(), v.sector_count * v.sector_size);
    }
  }
}

}  // namespace
}  // namespace brv::testing
