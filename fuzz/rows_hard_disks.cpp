#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "disk/bytes.h"
#include "fuzz/corpus_rows.h"
#include "tests/support/fat_builder.h"
#include "tests/support/floppy_geometry.h"
#include "tests/support/hard_disk_builder.h"
#include "tests/support/partition_builder.h"
#include "tests/support/wide_fat_builder.h"

namespace brv::fuzz {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Slot = std::array<std::uint8_t, 32>;
using testing::BuildGeometry;
using testing::FatBuilder;
using testing::HardDiskGeometry;
using testing::long_name_slots;
using testing::make_entry;
using testing::MbrDiskPlan;
using testing::MbrPartition;
using testing::Pc98Entry;
using testing::Pc98Partition;
using testing::WideFatBuilder;
using testing::WideLayout;

constexpr std::uint8_t kFile = 0x20;
constexpr std::uint8_t kDir = 0x10;

// Small physical geometries, so that a disk of a few cylinders is a few
// dozen KiB: 4 heads × 8 sectors of 512 bytes (16 KiB a cylinder), one
// head of 4 such sectors (2 KiB) for tables of many entries, and a SASI
// disk of 4 heads × 33 sectors of 256 bytes.
const DiskLayout kSmall{0, 4, 8, 512};
const DiskLayout kTiny{0, 1, 4, 512};
const DiskLayout kSasi4{0, 4, 33, 256};
constexpr std::uint32_t kSmallCylinder = 4 * 8;  // sectors

HardDiskGeometry geometry_of(const DiskLayout& l, std::uint32_t cylinders) {
  return {cylinders, l.heads, l.sectors_per_track, l.sector_size};
}

Bytes trimmed(Bytes b) {
  while (!b.empty() && b.back() == 0) b.pop_back();
  return b;
}

// The slots of a short entry with its long name in front.
std::vector<Slot> named(std::u16string_view long_name, const Slot& entry) {
  std::vector<Slot> slots = long_name_slots(long_name, entry);
  slots.push_back(entry);
  return slots;
}

void add_named(FatBuilder& disk, std::uint16_t dir, std::u16string_view long_name, const Slot& entry) {
  for (const Slot& s : named(long_name, entry)) disk.add_raw_entry(dir, s);
}

void add_named(WideFatBuilder& disk, std::uint32_t dir, std::u16string_view long_name, const Slot& entry) {
  for (const Slot& s : named(long_name, entry)) disk.add_entry(dir, s);
}

// A FAT12 volume of `sectors` sectors of `sector_size` bytes: a file and a
// directory with long names, a file without.
Bytes fat12_volume(std::uint16_t sector_size, std::uint32_t sectors) {
  FatBuilder fat({sector_size, 1, 1, 2, 64, 1, sectors, 0xF8});
  fat.add_volume_label("HARD DISK");
  fat.add_file(0, "README.TXT", "on a hard disk\r\n");
  const std::uint16_t data = fat.allocate(1);
  fat.write_cluster(data, "a file with a long name\r\n");
  add_named(fat, 0, u"A long file name.text", make_entry("ALONGF~1.TEX", kFile, 0, 0, data, 25));
  const std::uint16_t dir = fat.allocate(1);
  fat.put_entry(dir, 0, make_entry(".", kDir, 0, 0, dir, 0));
  fat.put_entry(dir, 1, make_entry("..", kDir, 0, 0, 0, 0));
  add_named(fat, 0, u"Programme Files", make_entry("PROGRA~1", kDir, 0, 0, dir, 0));
  fat.add_file(dir, "INSIDE.TXT", "inside the long-named directory\r\n");
  return fat.image();
}

// A FAT16 volume counting 4100 clusters, of which the image holds the first.
WideFatBuilder fat16_volume() {
  WideLayout l = WideLayout::fat16();
  l.root_entries = 64;
  l.fat_sectors = 1;
  WideFatBuilder fat(l);
  fat.add_file(0, "README.TXT", "a FAT16 partition\r\n");
  const std::uint32_t dir = fat.add_dir(0, "SUB");
  fat.add_file(dir, "DATA.DAT", std::string(1500, 'd'));
  add_named(fat, dir, u"Empty file with a long name.txt", testing::make_wide_entry("EMPTYF~1.TXT", kFile, 0, 0));
  return fat;
}

// The sectors a FAT16 volume's boot sector counts, in whole cylinders of `l`.
std::uint32_t fat16_cylinders(const DiskLayout& l) {
  const std::uint32_t sectors = 1 + 2 + 4 + 4100;
  const std::uint32_t per_cylinder = l.heads * l.sectors_per_track;
  return (sectors + per_cylinder - 1) / per_cylinder;
}

// A FAT12 volume of four sectors: boot sector, FAT, root, one cluster.
Bytes tiny_volume(const std::string& tag) {
  FatBuilder fat({512, 1, 1, 1, 16, 1, 4, 0xF8});
  fat.add_file(0, tag + ".TXT", tag);
  return fat.image();
}

Pc98Partition fat12_partition(std::uint32_t first_cylinder, Bytes bytes) {
  Pc98Partition p;
  p.bytes = std::move(bytes);
  p.first_cylinder = first_cylinder;
  p.cylinders = 1;
  p.name = "MS-DOS 6.20";
  return p;
}

// A PC-98 disk of kSmall: a FAT12 partition in cylinder 1, a FAT16 one
// from cylinder 2 whose image holds its first clusters only.
struct TwoVolumes {
  Bytes raw;  // without the zeros after what the FAT16 volume holds
  std::uint32_t cylinders;
};

TwoVolumes pc98_two_volumes() {
  std::vector<Pc98Partition> parts;
  parts.push_back(fat12_partition(1, fat12_volume(512, kSmallCylinder)));
  Pc98Partition big;
  big.bytes = fat16_volume().bytes();
  big.first_cylinder = 2;
  big.cylinders = fat16_cylinders(kSmall);
  big.sid = 0xA1;
  big.name = "\x82\x6c\x82\x72-DOS";  // "ＭＳ-DOS"
  parts.push_back(big);
  const std::uint32_t cylinders = 2 + big.cylinders;
  return {trimmed(testing::pc98_disk(kSmall, parts)), cylinders};
}

// cylinder 0 and one FAT12 partition in cylinder 1, under `l`.
Bytes pc98_one_volume(const DiskLayout& l, std::uint16_t logical_sector_size) {
  const std::uint32_t bytes = l.heads * l.sectors_per_track * l.sector_size;
  return testing::pc98_disk(l, {fat12_partition(1, fat12_volume(logical_sector_size, bytes / logical_sector_size))});
}

void add_sound(std::vector<CorpusRow>& rows) {
  const TwoVolumes two = pc98_two_volumes();
  const HardDiskGeometry g = geometry_of(kSmall, two.cylinders);
  rows.push_back({"sound-hdi-pc98-fat12-fat16",
                  testing::hdi_image(two.raw, g, {.data_size = static_cast<std::uint32_t>(g.bytes())})});
  rows.push_back({"sound-nhd-pc98-fat12-fat16", testing::nhd_image(two.raw, g)});
  rows.push_back({"sound-slh-pc98-fat12-fat16", testing::slh_image(two.raw, g)});
  rows.push_back({"sound-hdd-pc98-fat12-fat16", testing::virtual98_hdd_image(two.raw, g)});
  // The footer stands after the disk, so the disk is whole: two cylinders.
  rows.push_back({"sound-vhd-pc98-fat12", testing::vhd_image(pc98_one_volume(kSmall, 512), geometry_of(kSmall, 2))});
  // A plain dump records no geometry: one of 4 × 8 sectors is no usual one.
  rows.push_back({"raw-pc98-unusual-geometry", two.raw});
  // 256-byte sectors on the disk, 1024-byte ones in the volume.
  rows.push_back({"sound-thd-sasi-1024-byte-logical-sectors",
                  trimmed(testing::thd_image(pc98_one_volume({0, 8, 33, 256}, 1024), 2))});
  const Bytes sasi4 = trimmed(pc98_one_volume(kSasi4, 1024));
  rows.push_back({"sound-nhd-sasi-1024-byte-logical-sectors", testing::nhd_image(sasi4, geometry_of(kSasi4, 2))});
  rows.push_back({"sound-raw-sasi-1024-byte-logical-sectors", sasi4});
  {
    MbrDiskPlan plan;
    plan.primaries.push_back({fat12_volume(512, 32), 1, 32, 0x01, true});
    plan.logicals.push_back({fat12_volume(512, 32), 41, 32, 0x01, false});
    plan.logicals.push_back({fat16_volume().bytes(), 80, 4107, 0x06, false});
    const Bytes mbr = trimmed(testing::mbr_disk(plan).bytes);
    rows.push_back({"sound-raw-mbr-with-logical-partitions", mbr});
    rows.push_back({"sound-nhd-mbr-with-logical-partitions",
                    testing::nhd_image(mbr, geometry_of(kSmall, (80 + 4107) / kSmallCylinder + 1))});
  }
}

// --- PC-98 tables that do not hold together ----------------------------------

Pc98Entry entry_of(std::uint8_t sid, std::uint16_t first, std::uint16_t last, std::string name = "DOS") {
  Pc98Entry e;
  e.mid = 0xA0;
  e.sid = sid;
  e.start = {first, 0, 0};
  e.ipl = e.start;
  e.end = {last, 0, 0};
  e.name = std::move(name);
  return e;
}

// A disk of `cylinders` cylinders under kSmall, a FAT12 boot sector at the
// start of cylinders 1 to 3, the table's entries as given.
Bytes pc98_with_entries(std::uint32_t cylinders, const std::vector<Pc98Entry>& entries) {
  Bytes disk = testing::pc98_disk(kSmall, {});
  const Bytes volume = trimmed(fat12_volume(512, kSmallCylinder));
  disk.resize(std::uint64_t{cylinders} * kSmallCylinder * 512);
  for (std::uint32_t c = 1; c < 4 && c < cylinders; ++c)
    std::copy(volume.begin(), volume.end(), disk.begin() + static_cast<std::ptrdiff_t>(c * kSmallCylinder * 512));
  for (std::size_t i = 0; i < entries.size(); ++i) testing::put_pc98_entry(disk, kSmall, i, entries[i]);
  return disk;
}

void add_pc98_tables(std::vector<CorpusRow>& rows) {
  const auto in_nhd = [](const Bytes& raw, std::uint32_t cylinders) {
    return testing::nhd_image(trimmed(raw), geometry_of(kSmall, cylinders));
  };
  rows.push_back(
      {"pc98-entries-overlap", in_nhd(pc98_with_entries(4, {entry_of(0x81, 1, 2), entry_of(0x81, 2, 3)}), 4)});
  rows.push_back(
      {"pc98-entries-the-same", in_nhd(pc98_with_entries(4, {entry_of(0x81, 1, 1), entry_of(0x81, 1, 1)}), 4)});
  rows.push_back({"pc98-entry-starts-past-the-end",
                  in_nhd(pc98_with_entries(4, {entry_of(0x81, 1, 1), entry_of(0x81, 9, 12)}), 4)});
  rows.push_back({"pc98-entry-ends-past-the-end",
                  in_nhd(pc98_with_entries(4, {entry_of(0x81, 1, 1), entry_of(0x81, 2, 0xFFFF)}), 4)});
  rows.push_back({"pc98-entry-starts-after-its-end",
                  in_nhd(pc98_with_entries(4, {entry_of(0x81, 1, 1), entry_of(0x81, 3, 2)}), 4)});
  {
    // One defect each after a sound first entry: a start in cylinder 0, a
    // head and a sector outside the geometry; and an end naming its last
    // sector itself, which is sound.
    const auto with_second = [&](const std::string& name, auto change) {
      std::vector<Pc98Entry> entries = {entry_of(0x81, 1, 1), entry_of(0x81, 2, 3)};
      change(entries[1]);
      rows.push_back({name, in_nhd(pc98_with_entries(4, entries), 4)});
    };
    with_second("pc98-entry-in-cylinder-0", [](Pc98Entry& e) { e.start = {0, 0, 0}; });
    with_second("pc98-entry-head-outside-the-geometry", [](Pc98Entry& e) { e.start = {2, 4, 0}; });
    with_second("pc98-entry-sector-outside-the-geometry", [](Pc98Entry& e) { e.end = {3, 0, 8}; });
    with_second("pc98-entry-end-names-its-last-sector", [](Pc98Entry& e) { e.end = {3, 3, 7}; });
    with_second("pc98-entry-end-inside-its-first-cylinder", [](Pc98Entry& e) { e.end = {2, 0, 1}; });
  }
  {
    // The same table with no geometry recorded: the usual ones are tried.
    rows.push_back({"pc98-overlap-raw", trimmed(pc98_with_entries(4, {entry_of(0x81, 1, 2), entry_of(0x81, 2, 3)}))});
  }
  {
    // All 16 entries of a 512-byte sector used, each a one-cylinder FAT12.
    std::vector<Pc98Partition> parts;
    for (std::uint32_t i = 0; i < 16; ++i) {
      Pc98Partition p = fat12_partition(1 + i, tiny_volume("P" + std::to_string(i)));
      p.name = "PART" + std::to_string(i) + std::string(12, '\xFF');
      parts.push_back(p);
    }
    const Bytes raw = testing::pc98_disk(kTiny, parts);
    rows.push_back({"pc98-16-entries-all-used", testing::nhd_image(raw, geometry_of(kTiny, 17))});
    // The same, the table's sector filled with one FAT entry sixteen times.
    Bytes same = raw;
    for (std::size_t i = 1; i < 16; ++i)
      std::copy_n(same.begin() + 512, 32, same.begin() + 512 + static_cast<std::ptrdiff_t>(32 * i));
    rows.push_back({"pc98-16-entries-one-partition", testing::nhd_image(same, geometry_of(kTiny, 17))});
  }
  {
    // Every entry a different system, none FAT: nothing to open.
    constexpr std::array<std::pair<std::uint8_t, std::uint8_t>, 16> kSystems = {{
        {0xA0, 0x84},
        {0xA0, 0x86},
        {0xA0, 0xB1},
        {0xA0, 0xA8},
        {0xA0, 0xC1},
        {0xA0, 0xC8},
        {0xA0, 0xC4},
        {0xA0, 0xE2},
        {0x86, 0x80},
        {0x90, 0x80},
        {0x94, 0x80},
        {0xC0, 0x80},
        {0x20, 0x7F},
        {0x7F, 0x00},
        {0x00, 0x80},
        {0xFF, 0xFF},
    }};
    std::vector<Pc98Partition> parts;
    for (std::uint32_t i = 0; i < kSystems.size(); ++i) {
      Pc98Partition p = fat12_partition(1 + i, tiny_volume("S" + std::to_string(i)));
      p.mid = kSystems[i].first;
      p.sid = kSystems[i].second;
      p.name = "SYSTEM " + std::to_string(i);
      parts.push_back(p);
    }
    rows.push_back({"pc98-every-entry-another-system",
                    testing::nhd_image(trimmed(testing::pc98_disk(kTiny, parts)), geometry_of(kTiny, 17))});
  }
  {
    // Eight entries on a 256-byte sector; the bytes after them are not read.
    std::vector<Pc98Partition> parts;
    for (std::uint32_t i = 0; i < 8; ++i) {
      Pc98Partition p = fat12_partition(1 + i, {});
      p.sid = static_cast<std::uint8_t>(i % 2 == 0 ? 0x81 : 0xA1);
      parts.push_back(p);
    }
    Bytes raw = testing::pc98_disk({0, 1, 4, 256}, parts);
    for (std::size_t i = 256 + 256; i < 512 + 256; ++i) raw[i] = 0x81;
    rows.push_back({"pc98-256-byte-table-full", testing::nhd_image(raw, {9, 1, 4, 256})});
  }
}

// --- IBM boot records ----------------------------------------------------------

// A disk of `sectors` sectors whose MBR holds `entries` from slot 0.
Bytes mbr_with(std::uint32_t sectors, const std::vector<testing::MbrEntry>& entries) {
  Bytes disk(std::uint64_t{sectors} * 512, 0);
  for (std::size_t i = 0; i < entries.size(); ++i) testing::put_mbr_entry(disk, 512, 0, i, entries[i]);
  const Bytes volume = trimmed(fat12_volume(512, 32));
  for (const auto& e : entries)
    if (e.start != 0 && e.start < sectors && e.type != 0x05 &&
        std::uint64_t{e.start} * 512 + volume.size() <= disk.size())
      std::copy(volume.begin(), volume.end(), disk.begin() + static_cast<std::ptrdiff_t>(e.start * 512));
  return disk;
}

void add_mbr(std::vector<CorpusRow>& rows) {
  rows.push_back({"mbr-primaries-overlap", mbr_with(100, {{0x80, 0x01, 1, 40}, {0, 0x01, 30, 40}})});
  rows.push_back({"mbr-primary-starts-past-the-end", mbr_with(100, {{0x80, 0x01, 1, 40}, {0, 0x06, 1000, 40}})});
  rows.push_back({"mbr-primary-ends-past-the-end", mbr_with(100, {{0x80, 0x01, 1, 40}, {0, 0x06, 50, 0xFFFFFFFF}})});
  rows.push_back({"mbr-primary-count-0", mbr_with(100, {{0, 0x01, 1, 0}, {0, 0x01, 50, 40}})});
  rows.push_back({"mbr-boot-flag-bad", mbr_with(100, {{0x81, 0x01, 1, 40}})});
  rows.push_back({"mbr-four-primaries-start-wraps",
                  mbr_with(100, {{0, 0x01, 1, 10}, {0, 0x04, 11, 10}, {0, 0x0C, 21, 10}, {0, 0x0E, 0xFFFFFFFF, 10}})});

  MbrDiskPlan plan;
  plan.primaries.push_back({trimmed(fat12_volume(512, 32)), 1, 32, 0x01, true});
  for (std::uint32_t i = 0; i < 3; ++i)
    plan.logicals.push_back({tiny_volume("L" + std::to_string(i)), 34 + 10 * i, 8, 0x01, false});
  {
    // The third record links back to the second.
    testing::MbrDisk d = testing::mbr_disk(plan);
    testing::put_mbr_entry(d.bytes, 512, d.record_sectors[2], 1, {0, 0x05, d.record_sectors[1] - d.extended_first, 10});
    rows.push_back({"mbr-extended-chain-loops", d.bytes});
    // The second links to itself.
    testing::put_mbr_entry(d.bytes, 512, d.record_sectors[1], 1, {0, 0x05, d.record_sectors[1] - d.extended_first, 10});
    rows.push_back({"mbr-extended-chain-links-to-itself", d.bytes});
  }
  {
    // Logical partitions that overlap, and one whose start wraps past 32 bits.
    testing::MbrDisk d = testing::mbr_disk(plan);
    testing::put_mbr_entry(d.bytes, 512, d.record_sectors[1], 0, {0, 0x01, 1, 30});
    testing::put_mbr_entry(d.bytes, 512, d.record_sectors[2], 0, {0, 0x01, 0xFFFFFFFF, 30});
    rows.push_back({"mbr-logicals-overlap-and-wrap", d.bytes});
  }
  {
    // 100 logical partitions of one sector each, every one behind its own
    // record: more than the chain is followed for.
    MbrDiskPlan many;
    many.primaries.push_back({{}, 1, 4, 0x83, false});
    Bytes boot = tiny_volume("B");
    boot.resize(512);
    for (std::uint32_t i = 0; i < 100; ++i) many.logicals.push_back({boot, 6 + 2 * i, 1, 0x01, false});
    rows.push_back({"mbr-extended-chain-100-long", testing::mbr_disk(many).bytes});
    // A chain of 300 records holding no partition, each linking to the next.
    Bytes empty(512 * 302, 0);
    testing::put_mbr_entry(empty, 512, 0, 0, {0, 0x0F, 1, 301});
    for (std::uint32_t r = 1; r < 301; ++r) testing::put_mbr_entry(empty, 512, r, 1, {0, 0x05, r, 1});
    rows.push_back({"mbr-extended-chain-300-empty-records", empty});
  }
  {
    // A PC-98 table and an MBR on one disk, with and without the IPL mark.
    Bytes both = pc98_one_volume(kSmall, 512);
    testing::put_mbr_entry(both, 512, 0, 0, {0, 0x01, kSmallCylinder, kSmallCylinder});
    rows.push_back({"mbr-and-pc98-with-ipl-mark", testing::nhd_image(both, geometry_of(kSmall, 2))});
    std::fill_n(both.begin() + 4, 4, std::uint8_t{0});
    rows.push_back({"mbr-and-pc98-without-ipl-mark", testing::nhd_image(both, geometry_of(kSmall, 2))});
  }
}

// --- container headers -----------------------------------------------------------

void put_le64(Bytes& b, std::size_t at, std::uint64_t v) {
  testing::put_le32(b, at, v & 0xFFFFFFFF);
  testing::put_le32(b, at + 4, v >> 32);
}

void add_containers(std::vector<CorpusRow>& rows) {
  const Bytes raw = trimmed(pc98_one_volume(kSmall, 512));
  const HardDiskGeometry g = geometry_of(kSmall, 2);
  const std::uint32_t size = static_cast<std::uint32_t>(raw.size());

  // Headers that claim far more than the file holds.
  const HardDiskGeometry huge{0xFFFFFFFF, 0xFFFF, 0xFFFF, 2048};
  rows.push_back({"hdi-huge-geometry", testing::hdi_image(raw, huge, {.data_size = 0xFFFFFFFF})});
  rows.push_back({"hdi-huge-geometry-data-fits", testing::hdi_image(raw, huge)});
  {
    Bytes b = testing::hdi_image(raw, g);
    testing::put_le32(b, 0x08, 0xFFFFFC00);
    rows.push_back({"hdi-header-size-past-the-file", b});
  }
  rows.push_back({"nhd-huge-geometry", testing::nhd_image(raw, {0xFFFFFFFF, 0xFFFF, 0xFFFF, 0xFFFF})});
  rows.push_back({"nhd-huge-geometry-2048", testing::nhd_image(raw, {0xFFFFFFFF, 0xFFFF, 0xFFFF, 2048})});
  {
    Bytes b = testing::nhd_image(raw, g);
    testing::put_le32(b, 0x110, 0xFFFFFE00);
    rows.push_back({"nhd-header-size-wraps", b});
  }
  rows.push_back({"slh-huge-size", testing::slh_image(raw, {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 4096},
                                                      {.size = 0xFFFFFFFFFFFFFFFFull})});
  rows.push_back({"slh-size-not-the-geometry", testing::slh_image(raw, g, {.size = 12345})});
  rows.push_back(
      {"hdd-huge-geometry", testing::virtual98_hdd_image(raw, {65535, 255, 255, 4096}, {.total_sectors = 0xFFFFFFFF})});
  rows.push_back({"hdd-total-below-geometry", testing::virtual98_hdd_image(raw, g, {.total_sectors = 3})});
  rows.push_back({"vhd-huge-size", testing::vhd_image(raw, {65535, 255, 255, 512}, {.current_size = 1ull << 62})});
  rows.push_back({"vhd-size-wraps", testing::vhd_image(raw, g, {.current_size = 0xFFFFFFFFFFFFFE00ull})});
  const auto vhd = [&](std::uint32_t disk_type, bool bad_checksum) {
    testing::VhdOptions o;
    o.disk_type = disk_type;
    o.bad_checksum = bad_checksum;
    return testing::vhd_image(raw, g, o);
  };
  rows.push_back({"vhd-bad-checksum", vhd(2, true)});
  rows.push_back({"vhd-dynamic", vhd(3, false)});
  rows.push_back({"vhd-differencing-bad-checksum", vhd(4, true)});
  rows.push_back({"vhd-zero-geometry", testing::vhd_image(raw, {0, 0, 0, 512})});
  rows.push_back({"thd-most-cylinders", testing::thd_image(raw, 4096)});
  rows.push_back({"thd-cylinders-ffffffff", testing::thd_image(raw, 0xFFFFFFFF)});
  rows.push_back({"thd-zero-cylinders", testing::thd_image(raw, 0)});

  // HDI data sizes a little and a lot off the file's.
  for (const std::int64_t off : {-1, 1, -512, 512, -16383, 16384, 16385}) {
    const auto data_size = static_cast<std::uint32_t>(std::int64_t{size} + off);
    rows.push_back({"hdi-data-size-off-" + std::to_string(off), testing::hdi_image(raw, g, {.data_size = data_size})});
  }
  rows.push_back({"hdi-data-size-0", testing::hdi_image(raw, g, {.data_size = 0})});
  rows.push_back({"hdi-data-size-ffffffff", testing::hdi_image(raw, g, {.data_size = 0xFFFFFFFF})});
  rows.push_back({"hdi-sector-size-odd", testing::hdi_image(raw, {2, 4, 8, 300})});

  // THD files that stop short of their geometry: inside the header, at its
  // end, inside sector 0, inside the table.
  const Bytes sasi = trimmed(pc98_one_volume({0, 8, 33, 256}, 1024));
  const Bytes thd = testing::thd_image(sasi, 2);
  for (const std::size_t length :
       {std::size_t{100}, std::size_t{256}, std::size_t{300}, std::size_t{256 + 260}, std::size_t{256 + 67584 + 100}}) {
    rows.push_back({"thd-cut-at-" + std::to_string(length),
                    Bytes(thd.begin(), thd.begin() + static_cast<std::ptrdiff_t>(std::min(length, thd.size())))});
  }
  {
    // The largest size field and geometry an SLH header can hold, cut mid-header.
    Bytes b = testing::slh_image(raw, g);
    put_le64(b, 0x04, 0x8000000000000000ull);
    b.resize(0x1C);
    rows.push_back({"slh-header-cut-short", b});
  }
}

// --- long names ------------------------------------------------------------------

// Room in the root for runs of many slots: 224 entries.
FatBuilder tiny() { return FatBuilder({512, 1, 1, 2, 224, 1, 128, 0xF8}); }

std::u16string long_text(std::size_t length) {
  std::u16string s;
  for (std::size_t i = 0; i < length; ++i) s.push_back(static_cast<char16_t>(u'a' + i % 26));
  return s;
}

void add_long_names(std::vector<CorpusRow>& rows) {
  {
    FatBuilder disk = tiny();
    const std::uint16_t data = disk.allocate(1);
    disk.write_cluster(data, "data\r\n");
    add_named(disk, 0, long_text(20 * 13), make_entry("TWENTY~1.TXT", kFile, 0, 0, data, 6));
    add_named(disk, 0, long_text(20 * 13 - 5), make_entry("TWENTY~2.TXT", kFile, 0, 0, data, 6));
    add_named(disk, 0, long_text(21 * 13), make_entry("TWENTY~3.TXT", kFile, 0, 0, data, 6));
    add_named(disk, 0, long_text(63 * 13), make_entry("SIXTYT~1.TXT", kFile, 0, 0, data, 6));
    rows.push_back({"long-name-20-21-and-63-slots", trimmed(disk.image())});
  }
  {
    // Slots with no short entry after them: at the end of the root, before
    // an empty slot, a deleted entry, a volume label and a directory's end.
    FatBuilder disk = tiny();
    const Slot a = make_entry("ORPHAN.TXT", kFile, 0, 0, 0, 0);
    for (const Slot& s : long_name_slots(u"Orphan before empty.txt", a)) disk.add_raw_entry(0, s);
    disk.add_raw_entry(0, Slot{});
    const std::uint16_t dir = disk.add_dir(0, "SUB");
    for (const Slot& s : long_name_slots(u"Before a deleted entry.txt", a)) disk.add_raw_entry(dir, s);
    Slot deleted = a;
    deleted[0] = 0xE5;
    disk.add_raw_entry(dir, deleted);
    for (const Slot& s : long_name_slots(u"Before a label", a)) disk.add_raw_entry(dir, s);
    disk.add_raw_entry(dir, make_entry("LABEL", 0x08, 0, 0, 0, 0));
    for (const Slot& s : long_name_slots(u"Before a deleted slot of a long name.txt", a)) disk.add_raw_entry(dir, s);
    Slot deleted_slot = long_name_slots(u"x", a).front();
    deleted_slot[0] = 0xE5;
    disk.add_raw_entry(dir, deleted_slot);
    disk.add_raw_entry(dir, a);
    // The root ends with slots: they fill its last places.
    std::vector<Slot> tail = long_name_slots(long_text(60), a);
    for (std::size_t i = 0; i < tail.size(); ++i) disk.put_entry(0, 224 - tail.size() + i, tail[i]);
    rows.push_back({"long-name-slots-without-a-short-entry", trimmed(disk.image())});
  }
  {
    FatBuilder disk = tiny();
    const Slot a = make_entry("CHECK.TXT", kFile, 0, 0, 0, 0);
    std::vector<Slot> bad = long_name_slots(u"Checksum that does not hold.txt", a);
    bad.back()[13] ^= 0x01;
    for (const Slot& s : bad) disk.add_raw_entry(0, s);
    disk.add_raw_entry(0, a);
    std::vector<Slot> mixed = long_name_slots(u"One slot's checksum differs from the others.txt", a);
    mixed[1][13] ^= 0x80;
    for (const Slot& s : mixed) disk.add_raw_entry(0, s);
    disk.add_raw_entry(0, a);
    // A whole run for one name, then the short entry of another.
    for (const Slot& s : long_name_slots(u"Meant for another.txt", a)) disk.add_raw_entry(0, s);
    disk.add_raw_entry(0, make_entry("OTHER.TXT", kFile, 0, 0, 0, 0));
    rows.push_back({"long-name-checksum-mismatch", trimmed(disk.image())});
  }
  {
    // Runs out of order, numbered 0, begun twice, with a gap, and marked
    // last in the middle; names a host must not take as they stand.
    FatBuilder disk = tiny();
    const Slot a = make_entry("ODD.TXT", kFile, 0, 0, 0, 0);
    std::vector<Slot> s = long_name_slots(long_text(40), a);
    std::swap(s[1], s[2]);
    for (const Slot& x : s) disk.add_raw_entry(0, x);
    disk.add_raw_entry(0, a);
    s = long_name_slots(long_text(40), a);
    s.back()[0] = 0x00 | 0x40;
    for (const Slot& x : s) disk.add_raw_entry(0, x);
    disk.add_raw_entry(0, a);
    s = long_name_slots(long_text(40), a);
    s.erase(s.begin() + 1);
    for (const Slot& x : s) disk.add_raw_entry(0, x);
    disk.add_raw_entry(0, a);
    s = long_name_slots(long_text(40), a);
    s[2][0] |= 0x40;
    for (const Slot& x : s) disk.add_raw_entry(0, x);
    disk.add_raw_entry(0, a);
    const std::uint16_t data = disk.allocate(1);
    disk.write_cluster(data, "hostile\r\n");
    const std::u16string hostile[] = {u".",          u"..",     u"a/b",     u"/",      std::u16string(u"nul\0x", 5),
                                      u"\x1B[2J",    u"\xD800", u"\xDC00z", u"\xFFFF", u"   ",
                                      u"trailing. ", u"CON"};
    int k = 0;
    for (const std::u16string& name : hostile) {
      add_named(disk, 0, name, make_entry("HOST" + std::to_string(k++) + ".TXT", kFile, 0, 0, data, 9));
    }
    add_named(disk, 0, u"..", make_entry("DOTDOT", kDir, 0, 0, 0, 0));
    add_named(disk, 0, u"a/b", make_entry("SLASH", kDir, 0, 0, disk.add_dir(0, "REAL"), 0));
    rows.push_back({"long-name-runs-broken-and-hostile-names", trimmed(disk.image())});
  }
  {
    // A run that crosses from one cluster of a directory into the next, and
    // one that crosses a cluster whose next is beyond the FAT.
    FatBuilder disk = tiny();
    const std::uint16_t dir = disk.allocate(2);
    disk.add_raw_entry(0, make_entry("ACROSS", kDir, 0, 0, dir, 0));
    const Slot a = make_entry("ACROSS.TXT", kFile, 0, 0, 0, 0);
    const std::vector<Slot> s = named(u"A name whose slots stand in two clusters.txt", a);
    for (std::size_t i = 0; i < s.size(); ++i) disk.put_entry(dir, 14 + i, s[i]);
    const std::uint16_t broken = disk.allocate(1);
    disk.set_fat(broken, 0x155);
    disk.add_raw_entry(0, make_entry("BROKEN", kDir, 0, 0, broken, 0));
    const std::vector<Slot> t = long_name_slots(u"Cut at the end of its cluster.txt", a);
    for (std::size_t i = 0; i < t.size(); ++i) disk.put_entry(broken, 16 - t.size() + i, t[i]);
    rows.push_back({"long-name-across-clusters", trimmed(disk.image())});
  }
  {
    // A FAT16 root of long names, inside a PC-98 partition.
    WideFatBuilder fat = fat16_volume();
    for (int i = 0; i < 10; ++i)
      add_named(fat, 0, long_text(13 * 3 + static_cast<std::size_t>(i)),
                testing::make_wide_entry("LONG~" + std::to_string(i) + ".TXT", kFile, 0, 0));
    Pc98Partition p;
    p.bytes = fat.bytes();
    p.first_cylinder = 1;
    p.cylinders = fat16_cylinders(kSmall);
    p.sid = 0xA1;
    const Bytes raw = trimmed(testing::pc98_disk(kSmall, {p}));
    rows.push_back({"long-name-fat16-partition", testing::nhd_image(raw, geometry_of(kSmall, 1 + p.cylinders))});
  }
}

}  // namespace

void add_hard_disk_rows(std::vector<CorpusRow>& rows) {
  add_sound(rows);
  add_pc98_tables(rows);
  add_mbr(rows);
  add_containers(rows);
  add_long_names(rows);
}

}  // namespace brv::fuzz
