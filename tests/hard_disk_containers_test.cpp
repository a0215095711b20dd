// HDI, NHD, THD, SLH, Virtual98 HDD and fixed VHD images: each builder wraps
// a raw hard disk in its container, and brv's reader gives back every
// sector with its state, the header's geometry and a line naming it; headers
// that do not add up are not taken for the container.
#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "disk/hard_disk.h"
#include "disk/linear_disk.h"
#include "tests/support/fat_builder.h"
#include "tests/support/fdi_builder.h"
#include "tests/support/hard_disk_builder.h"
#include "tests/support/harness.h"
#include "tests/support/host_trees.h"
#include "tests/support/opened_container.h"
#include "tests/support/test_data.h"

namespace brv::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A raw disk whose every sector tells where it came from, with a few
// sectors of one byte throughout (as formatted, never written, sectors are).
Bytes patterned(const HardDiskGeometry& g) {
  Bytes b(static_cast<std::size_t>(g.bytes()));
  for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>((i / g.sector_size) * 7 + i % 251);
  for (const std::uint64_t lba : {2u, 17u, 33u}) {
    const auto from = b.begin() + static_cast<std::ptrdiff_t>(lba * g.sector_size);
    std::fill(from, from + g.sector_size, static_cast<std::uint8_t>(lba == 2 ? 0xE5 : lba == 17 ? 0x00 : 0xF6));
  }
  return b;
}

Bytes first_bytes(const Bytes& raw, std::uint64_t n) {
  return Bytes(raw.begin(), raw.begin() + static_cast<std::ptrdiff_t>(n));
}

// What the image holds of the disk: its first `held` bytes from `raw`, and
// after them either nothing (missing sectors) or zeros that are present.
struct Held {
  std::uint64_t bytes;
  PastTheFile past = PastTheFile::missing;
};

// The disk has `count` sectors; each reads as `raw` where the image holds
// it, zeros elsewhere, with the state and held bytes that follow from
// `held`; read and probe agree; the sector after the last is missing.
void expect_disk(const Disk& disk, const Bytes& raw, std::uint32_t size, std::uint64_t count, Held held) {
  ASSERT_EQ(disk.sector_size(), size);
  ASSERT_EQ(disk.sector_count(), count);
  Bytes sector(size), expected(size);
  std::size_t wrong = 0;
  for (std::uint64_t lba = 0; lba < count && wrong < 5; ++lba) {
    const std::uint64_t at = lba * size;
    const std::uint64_t in_file = held.bytes > at ? std::min<std::uint64_t>(size, held.bytes - at) : 0;
    const std::uint32_t want_held = held.past == PastTheFile::zeros ? size : static_cast<std::uint32_t>(in_file);
    const SectorState want_state = want_held == 0 ? SectorState::missing : SectorState::present;
    std::fill(expected.begin(), expected.end(), std::uint8_t{0});
    std::copy_n(raw.begin() + static_cast<std::ptrdiff_t>(at), in_file, expected.begin());
    const SectorRead got = disk.read(lba, sector);
    const SectorRead probed = disk.probe(lba);
    if (got.state != want_state || got.held != want_held || sector != expected || probed.state != got.state ||
        probed.held != got.held) {
      ADD_FAILURE() << "sector " << lba << ": state " << static_cast<int>(got.state) << " held " << got.held
                    << ", wanted " << static_cast<int>(want_state) << " held " << want_held
                    << (sector != expected ? "; bytes differ" : "");
      ++wrong;
    }
  }
  sector.assign(size, 0xAA);
  const SectorRead after = disk.read(count, sector);
  EXPECT_EQ(after.state, SectorState::missing);
  EXPECT_EQ(sector, Bytes(size, 0));
}

OpenedContainer open_bytes(const Bytes& image) { return open_container_of(image); }

const HardDiskGeometry kSasi = HardDiskGeometry::sasi(12);  // 3168 sectors of 256 bytes
const HardDiskGeometry kIde = HardDiskGeometry::ide(6);     // 816 sectors of 512 bytes
constexpr std::uint32_t kIdeCylinder = 8 * 17 * 512;

using Build = Bytes (*)(const Bytes&, const HardDiskGeometry&);

struct ContainerRow {
  const char* name;
  const ContainerFormat* container;
  Build build;
};

const ContainerRow kContainers[] = {
    {"HDI", &kHdiFormat, [](const Bytes& r, const HardDiskGeometry& g) { return hdi_image(r, g); }},
    {"NHD", &kNhdFormat, [](const Bytes& r, const HardDiskGeometry& g) { return nhd_image(r, g); }},
    {"SLH", &kSlhFormat, [](const Bytes& r, const HardDiskGeometry& g) { return slh_image(r, g); }},
    {"HDD", &kVirtual98HddFormat, [](const Bytes& r, const HardDiskGeometry& g) { return virtual98_hdd_image(r, g); }},
    {"VHD", &kVhdFormat, [](const Bytes& r, const HardDiskGeometry& g) { return vhd_image(r, g); }},
    {"THD", &kThdFormat, [](const Bytes& r, const HardDiskGeometry& g) { return thd_image(r, g.cylinders); }},
};

// Which geometries a container can hold: VHD sectors are 512 bytes, THD's
// are always 8 × 33 × 256.
bool holds(const ContainerRow& row, const HardDiskGeometry& g) {
  if (row.container == &kVhdFormat) return g.sector_size == 512;
  if (row.container == &kThdFormat) return g.sector_size == 256 && g.heads == 8 && g.sectors == 33;
  return true;
}

// --- every container, byte for byte ------------------------------------------

TEST(HardDiskContainers, EachGivesBackEverySectorWithItsGeometry) {
  const struct {
    HardDiskGeometry geometry;
    const char* text;
  } geometries[] = {
      {kSasi, " image, 12 cylinders × 8 heads × 33 sectors of 256 bytes"},
      {kIde, " image, 6 cylinders × 8 heads × 17 sectors of 512 bytes"},
      {{3, 16, 63, 512}, " image, 3 cylinders × 16 heads × 63 sectors of 512 bytes"},
      {{2, 4, 8, 1024}, " image, 2 cylinders × 4 heads × 8 sectors of 1024 bytes"},
  };
  for (const ContainerRow& row : kContainers) {
    for (const auto& [g, text] : geometries) {
      if (!holds(row, g)) continue;
      SCOPED_TRACE(std::string(row.name) + text);
      const Bytes raw = patterned(g);
      const OpenedContainer opened = open_bytes(row.build(raw, g));
      EXPECT_EQ(opened.format, row.container);
      ASSERT_EQ(opened.disks.size(), 1u);
      const DiskInImage& d = opened.disks[0];
      EXPECT_EQ(english_description(d), row.name + std::string(text));
      EXPECT_EQ(d.kind, DiskKind::hard_disk);
      EXPECT_EQ(d.layout.cylinders, g.cylinders);
      EXPECT_EQ(d.layout.heads, g.heads);
      EXPECT_EQ(d.layout.sectors_per_track, g.sectors);
      EXPECT_EQ(d.layout.sector_size, g.sector_size);
      EXPECT_EQ(english_notes(d), "");
      EXPECT_EQ(d.name, "");
      expect_disk(*d.disk, raw, g.sector_size, g.sector_count(), {raw.size()});
    }
  }
}

// 7-Zip reads a fixed VHD (and refuses one whose footer checksum is wrong):
// it takes the builder's file back to the raw disk.
TEST(Vhd, SevenZipReadsTheBuilderBackToTheRawDisk) {
  constexpr const char* k7z = "/usr/bin/7z";
  if (access(k7z, X_OK) != 0) GTEST_SKIP() << "7-Zip is not installed";
  for (const HardDiskGeometry& g : {kIde, HardDiskGeometry{3, 16, 63, 512}}) {
    const Bytes raw = patterned(g);
    const std::string dir = make_temp_dir();
    write_file(dir + "/disk.vhd", vhd_image(raw, g));
    ASSERT_EQ(run_quiet({k7z, "x", "-y", "-o" + dir + "/out", dir + "/disk.vhd"}), 0);
    const std::string out = read_all(dir + "/out/disk.img");
    EXPECT_TRUE(Bytes(out.begin(), out.end()) == raw);
  }
}

// --- headers that do not quite add up ----------------------------------------

// Writers differ over the HDI data size: one off the file's by at most a
// cylinder is read as the geometry says, and said. One further off is no
// HDI header (HostileHeadersFallThroughOrAreRefused).
TEST(Hdi, DataSizeALittleOffIsReadWithANote) {
  const Bytes raw = patterned(kIde);
  const auto size = static_cast<std::uint32_t>(raw.size());
  Bytes longer = raw;
  longer.resize(raw.size() + 700, 0xAA);
  const struct {
    const char* what;
    Bytes file_data;
    std::uint32_t data_size;
    std::string note;
    std::uint64_t held;
  } rows[] = {
      {"data size a sector more", raw, size + 512,
       "the header gives 418304 bytes of data, the file holds 417792; read as its geometry says", raw.size()},
      {"data size a sector less", raw, size - 512,
       "the header gives 417280 bytes of data, the file holds 417792; read as its geometry says", raw.size()},
      {"data size a cylinder more", raw, size + kIdeCylinder,
       "the header gives 487424 bytes of data, the file holds 417792; read as its geometry says", raw.size()},
      {"data size a cylinder less", raw, size - kIdeCylinder,
       "the header gives 348160 bytes of data, the file holds 417792; read as its geometry says", raw.size()},
      {"bytes after the disk", longer, size,
       "the header gives 417792 bytes of data, the file holds 418492; read as its geometry says", raw.size()},
      {"a file a sector short with the geometry's data size", first_bytes(raw, size - 512), size,
       "the header gives 417792 bytes of data, the file holds 417280; read as its geometry says; "
       "the file holds 815 of the disk's 816 sectors; the rest is not in the image",
       raw.size() - 512},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    const OpenedContainer opened = open_bytes(hdi_image(row.file_data, kIde, {.data_size = row.data_size}));
    EXPECT_EQ(opened.format, &kHdiFormat);
    ASSERT_EQ(opened.disks.size(), 1u);
    EXPECT_EQ(english_notes(opened.disks[0]), row.note);
    expect_disk(*opened.disks[0].disk, raw, 512, kIde.sector_count(), {row.held});
  }
}

// T98 leaves a blank tail out of a THD: what the file lacks reads as zeros,
// present, and nothing is said.
TEST(Thd, ShorterThanItsGeometryReadsAsZerosThatArePresent) {
  const Bytes raw = patterned(kSasi);
  for (const std::uint64_t kept : {std::uint64_t{256}, std::uint64_t{100 * 256 + 128}, raw.size() - 256}) {
    SCOPED_TRACE(kept);
    Bytes expected = first_bytes(raw, kept);
    expected.resize(raw.size(), 0);
    const OpenedContainer opened = open_bytes(thd_image(first_bytes(raw, kept), kSasi.cylinders));
    EXPECT_EQ(opened.format, &kThdFormat);
    ASSERT_EQ(opened.disks.size(), 1u);
    EXPECT_EQ(english_notes(opened.disks[0]), "");
    expect_disk(*opened.disks[0].disk, expected, 256, kSasi.sector_count(), {expected.size(), PastTheFile::zeros});
    Bytes tail(1000, 0xAA);
    EXPECT_EQ(opened.disks[0].disk->read_bytes(kept - 10, tail), std::min<std::uint64_t>(1000, raw.size() - kept + 10));
    EXPECT_EQ(Bytes(tail.begin() + 10, tail.end()), Bytes(990, 0));
    EXPECT_EQ(opened.disks[0].disk->held_bytes(raw.size() - 10, 1000), 10u);
  }
}

// A file that ends before the disk its header states: the sectors it lacks
// are missing, the one it ends inside is held in part, and the note says so.
TEST(HardDiskContainers, FileCutShortLeavesTheRestMissing) {
  const Bytes raw = patterned(kIde);
  const std::uint64_t kept = 500 * 512 + 128;
  const std::string note =
      "the file holds 500 of the disk's 816 sectors and part of sector 500; the rest is not in "
      "the image";
  const struct {
    const char* what;
    Bytes image;
    const ContainerFormat* container;
  } rows[] = {
      {"HDI", hdi_image(first_bytes(raw, kept), kIde, {.data_size = static_cast<std::uint32_t>(raw.size())}),
       &kHdiFormat},
      {"NHD", nhd_image(first_bytes(raw, kept), kIde), &kNhdFormat},
      {"SLH", slh_image(first_bytes(raw, kept), kIde), &kSlhFormat},
      {"HDD", virtual98_hdd_image(first_bytes(raw, kept), kIde), &kVirtual98HddFormat},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    const OpenedContainer opened = open_bytes(row.image);
    EXPECT_EQ(opened.format, row.container);
    ASSERT_EQ(opened.disks.size(), 1u);
    const DiskInImage& d = opened.disks[0];
    EXPECT_NE(english_notes(d).find(note), std::string::npos) << english_notes(d);
    expect_disk(*d.disk, raw, 512, kIde.sector_count(), {kept});
    Bytes across(1000, 0xAA);
    EXPECT_EQ(d.disk->read_bytes(kept - 10, across), 10u);
    EXPECT_EQ(Bytes(across.begin(), across.begin() + 10), Bytes(raw.begin() + kept - 10, raw.begin() + kept));
    EXPECT_EQ(Bytes(across.begin() + 10, across.end()), Bytes(990, 0)) << "bytes not held read as zeros";
    EXPECT_EQ(d.disk->held_bytes(kept - 10, 1000), 10u);
    EXPECT_FALSE(d.disk->read_error_in(0, raw.size()));
  }
}

// Bytes after the disk the header states are not the disk's.
TEST(HardDiskContainers, BytesAfterTheDiskAreNotItsOwn) {
  const Bytes raw = patterned(kIde);
  Bytes longer = raw;
  longer.resize(raw.size() + 3 * 512, 0xAA);
  const struct {
    const char* what;
    Bytes image;
  } rows[] = {
      {"NHD", nhd_image(longer, kIde)},
      {"SLH", slh_image(longer, kIde)},
      {"HDD", virtual98_hdd_image(longer, kIde)},
      {"VHD", vhd_image(longer, kIde, {.current_size = raw.size()})},
      {"HDD whose total is below its geometry's", virtual98_hdd_image(raw, kIde, {.total_sectors = 800})},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    const OpenedContainer opened = open_bytes(row.image);
    ASSERT_EQ(opened.disks.size(), 1u);
    const Disk& disk = *opened.disks[0].disk;
    const std::uint64_t count = disk.sector_count();
    EXPECT_EQ(english_notes(opened.disks[0]), "");
    expect_disk(disk, raw, 512, count == 800 ? 800 : kIde.sector_count(), {count * 512});
    Bytes across(1024, 0x55);
    EXPECT_EQ(disk.read_bytes(count * 512 - 512, across), 512u);
    EXPECT_EQ(Bytes(across.begin() + 512, across.end()), Bytes(512, 0));
    EXPECT_EQ(disk.held_bytes(count * 512 - 512, 1024), 512u);
  }
}

TEST(Vhd, ABadFooterChecksumIsReadWithANote) {
  const Bytes raw = patterned(kIde);
  VhdOptions bad;
  bad.bad_checksum = true;
  const OpenedContainer opened = open_bytes(vhd_image(raw, kIde, bad));
  EXPECT_EQ(opened.format, &kVhdFormat);
  ASSERT_EQ(opened.disks.size(), 1u);
  EXPECT_EQ(english_notes(opened.disks[0]), "the footer's checksum does not add up");
  expect_disk(*opened.disks[0].disk, raw, 512, kIde.sector_count(), {raw.size()});
}

TEST(Slh, ASizeThatIsNotTheGeometrysIsSaid) {
  const Bytes raw = patterned(kIde);
  const struct {
    std::uint64_t size;
    std::string note;
  } rows[] = {
      {raw.size(), ""},
      {raw.size() + 512, ""},
      {raw.size() - 512 * 17,
       "the header gives a size of 409088 bytes, its geometry 417792; read as the geometry says"},
  };
  for (const auto& row : rows) {
    const OpenedContainer opened = open_bytes(slh_image(raw, kIde, {.size = row.size}));
    ASSERT_EQ(opened.disks.size(), 1u);
    EXPECT_EQ(english_notes(opened.disks[0]), row.note);
    EXPECT_EQ(opened.disks[0].disk->sector_count(), kIde.sector_count());
  }
}

// --- hostile headers ---------------------------------------------------------

Bytes with_le(Bytes b, std::size_t at, std::size_t width, std::uint64_t v) {
  for (std::size_t i = 0; i < width; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  return b;
}

Bytes with_be(Bytes b, std::size_t at, std::size_t width, std::uint64_t v) {
  for (std::size_t i = 0; i < width; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * (width - 1 - i)));
  return b;
}

// A footer edited after the builder made it, its checksum made right again.
Bytes vhd_with(const Bytes& vhd, std::size_t at, std::size_t width, std::uint64_t v) {
  Bytes b = with_be(vhd, vhd.size() - 512 + at, width, v);
  std::uint32_t sum = 0;
  for (std::size_t i = b.size() - 512; i < b.size(); ++i)
    if (i < b.size() - 512 + 64 || i >= b.size() - 512 + 68) sum += b[i];
  return with_be(b, b.size() - 512 + 64, 4, ~sum);
}

Bytes footer_of(const Bytes& vhd) { return Bytes(vhd.end() - 512, vhd.end()); }

// Each header with one field out of line: none crashes, none makes a disk
// past the largest believed, and each is either not taken by its container
// (the file falls through to a plain dump) or, for a VHD whose sectors brv
// cannot place, known and refused with its disk type, and read as the plain
// dump with a note that says so.
TEST(HardDiskContainers, HostileHeadersFallThroughOrAreRefused) {
  const Bytes raw = patterned(kIde);
  const Bytes hdi = hdi_image(raw, kIde);
  const Bytes nhd = nhd_image(raw, kIde);
  const Bytes thd = thd_image(patterned(kSasi), kSasi.cylinders);
  const Bytes slh = slh_image(raw, kIde);
  const Bytes hdd = virtual98_hdd_image(raw, kIde);
  const Bytes vhd = vhd_image(raw, kIde);
  struct Row {
    const char* what;
    Bytes bytes;
    const ContainerFormat* container = &kRawFormat;  // the candidate tried first
    std::uint32_t vhd_type_refused = 0;              // the VHD disk type its refusal names
  };
  const Row rows[] = {
      {"hdi sector size 0", with_le(hdi, 0x10, 4, 0)},
      {"hdi sector size 128", with_le(hdi, 0x10, 4, 128)},
      {"hdi sector size 4096", with_le(hdi, 0x10, 4, 4096)},
      {"hdi sector size 32768", with_le(hdi, 0x10, 4, 32768)},
      {"hdi sector size 768", with_le(hdi, 0x10, 4, 768)},
      {"hdi no sectors", with_le(hdi, 0x14, 4, 0)},
      {"hdi no heads", with_le(hdi, 0x18, 4, 0)},
      {"hdi no cylinders", with_le(hdi, 0x1C, 4, 0)},
      {"hdi cylinders 2^32 - 1", with_le(hdi, 0x1C, 4, 0xFFFFFFFF)},
      {"hdi every count at its largest", with_le(with_le(hdi, 0x14, 4, 0xFFFFFFFF), 0x18, 4, 0xFFFFFFFF)},
      {"hdi past 2 TiB",
       with_le(with_le(with_le(with_le(hdi, 0x1C, 4, 0xFFFFFF), 0x18, 4, 255), 0x14, 4, 255), 0x10, 4, 2048)},
      {"hdi header size past the file", with_le(hdi, 0x08, 4, 0x7FFFF000)},
      {"hdi header size 0", with_le(hdi, 0x08, 4, 0)},
      {"hdi header size not a multiple of 1024", with_le(hdi, 0x08, 4, 4000)},
      {"hdi data size far off", with_le(hdi, 0x0C, 4, 0xFFFFFFFF)},
      {"hdi data size a cylinder and a byte more", with_le(hdi, 0x0C, 4, raw.size() + kIdeCylinder + 1)},
      {"hdi data size a cylinder and a byte less", with_le(hdi, 0x0C, 4, raw.size() - kIdeCylinder - 1)},
      {"hdi first field set", with_le(hdi, 0x00, 4, 1)},
      {"hdi too short for a header", first_bytes(hdi, 20)},
      {"hdi header alone", first_bytes(hdi, 4096)},

      {"nhd header size past the file", with_le(nhd, 0x110, 4, 0xFFFFFFFF)},
      {"nhd header size inside its fields", with_le(nhd, 0x110, 4, 0x100)},
      {"nhd sector size 0", with_le(nhd, 0x11C, 2, 0)},
      {"nhd sector size 32768", with_le(nhd, 0x11C, 2, 32768)},
      {"nhd sector size 300", with_le(nhd, 0x11C, 2, 300)},
      {"nhd no heads", with_le(nhd, 0x118, 2, 0)},
      {"nhd 65535 heads", with_le(nhd, 0x118, 2, 0xFFFF)},
      {"nhd huge counts", with_le(with_le(nhd, 0x114, 4, 0xFFFFFFFF), 0x11A, 2, 0xFFFF)},
      {"nhd other revision", with_le(nhd, 0x0D, 1, '1')},
      {"nhd cut inside its header", first_bytes(nhd, 0x118)},

      {"thd no cylinders", with_le(thd, 0, 4, 0)},
      {"thd cylinders 2^32 - 1", with_le(thd, 0, 4, 0xFFFFFFFF)},
      {"thd 5000 cylinders of zeros", with_le(thd, 0, 4, 5000)},
      {"thd fewer cylinders than the file holds", with_le(thd, 0, 4, 11)},
      {"thd a byte set in its header", with_le(thd, 200, 1, 1)},
      {"thd header alone", first_bytes(thd, 256)},

      {"slh sector size 0", with_le(slh, 0x0C, 4, 0)},
      {"slh sector size 32768", with_le(slh, 0x0C, 4, 32768)},
      {"slh no cylinders", with_le(slh, 0x10, 4, 0)},
      {"slh size 2^63", with_le(slh, 0x04, 8, std::uint64_t{1} << 63)},
      {"slh huge counts",
       with_le(with_le(with_le(slh, 0x10, 4, 0xFFFFFFFF), 0x14, 4, 0xFFFFFFFF), 0x18, 4, 0xFFFFFFFF)},
      {"slh header alone", first_bytes(slh, 512)},

      {"hdd sector size 0", with_le(hdd, 0x8E, 2, 0)},
      {"hdd sector size 32768", with_le(hdd, 0x8E, 2, 32768)},
      {"hdd no heads", with_le(hdd, 0x91, 1, 0)},
      {"hdd no cylinders", with_le(hdd, 0x92, 2, 0)},
      {"hdd no sectors in all", with_le(hdd, 0x94, 4, 0)},
      {"hdd 16 TiB of 4096-byte sectors", with_le(with_le(hdd, 0x8E, 2, 4096), 0x94, 4, 0xFFFFFFFF)},
      {"hdd cut inside its header", first_bytes(hdd, 0xD0)},

      {"vhd size past the file", vhd_with(vhd, 48, 8, raw.size() + 512)},
      {"vhd size 2^63", vhd_with(vhd, 48, 8, std::uint64_t{1} << 63)},
      {"vhd size 0", vhd_with(vhd, 48, 8, 0)},
      {"vhd size not whole sectors", vhd_with(vhd, 48, 8, raw.size() - 100)},
      {"vhd no heads", vhd_with(vhd, 58, 1, 0)},
      {"vhd disk type 5", vhd_with(vhd, 60, 4, 5)},
      {"vhd dynamic", vhd_with(vhd, 60, 4, 3), &kVhdFormat, 3},
      {"vhd differencing", vhd_with(vhd, 60, 4, 4), &kVhdFormat, 4},
      {"vhd footer alone, dynamic", footer_of(vhd_with(vhd, 60, 4, 3)), &kVhdFormat, 3},
      {"vhd footer alone, fixed", footer_of(vhd)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    auto file = std::make_shared<MemoryImageFile>(row.bytes);
    EXPECT_EQ(detect(*file, "DISK.IMG", {}), row.container);
    const OpenedContainer opened = open_bytes(row.bytes);
    EXPECT_EQ(opened.format, &kRawFormat);
    EXPECT_EQ(opened.disks.size(), 1u);  // a plain dump is one disk
    if (row.vhd_type_refused != 0) {
      ASSERT_EQ(opened.notes.size(), 1u);
      EXPECT_EQ(opened.notes[0].id, MessageId::container_vhd_not_fixed);
      EXPECT_EQ(opened.notes[0].numbers[0], row.vhd_type_refused);
      EXPECT_EQ(opened.notes[0].subject, "VHD");
      EXPECT_EQ(english_notes(opened)[0], row.vhd_type_refused == 3
                                              ? "VHD image not read: a dynamic disk, which brv does not read"
                                              : "VHD image not read: a differencing disk, which brv does not read");
    } else {
      EXPECT_TRUE(opened.notes.empty());
    }
    // Each container that claims the file, opened directly, refuses or stays bounded.
    for (const Recognised& r : candidates(*file, "DISK.IMG", {})) {
      const Result<ContainerContents> contents = r.candidate.open(file);
      if (!contents) continue;
      for (const ContainerDisk& d : contents->disks) {
        EXPECT_LE(d.disk->sector_count() * d.disk->sector_size(), kLargestHardDisk) << r.format->name;
        Bytes sector(d.disk->sector_size());
        d.disk->read(d.disk->sector_count() - 1, sector);
      }
    }
  }
}

// --- FDI and HDI share a header's shape --------------------------------------

// A type of 0 and a hard disk's geometry make an HDI; a media type, or a
// floppy's geometry, make an FDI; neither is taken for the other.
TEST(FdiHdi, EachHeaderIsTakenOnlyByItsOwnReader) {
  const FloppyGeometry hd = FloppyGeometry::pc98_2hd();
  const Bytes floppy(static_cast<std::size_t>(hd.bytes()), 0x4E);
  const HardDiskGeometry two_heads{300, 2, 17, 512};
  const HardDiskGeometry floppy_shaped{20, 2, 17, 512};
  const HardDiskGeometry eight_heads = kIde;
  const struct {
    const char* what;
    Bytes bytes;
    const ContainerFormat* container;
  } rows[] = {
      {"an FDI 2HD", fdi_image(floppy), &kFdiFormat},
      {"an FDI with media type 0", fdi_image(floppy, {hd, 0, 4096}), &kFdiFormat},
      {"an HDI of 8 heads", hdi_image(patterned(eight_heads), eight_heads), &kHdiFormat},
      {"an HDI of 2 heads and 300 cylinders", hdi_image(patterned(two_heads), two_heads), &kHdiFormat},
      {"an HDI shaped like a floppy", hdi_image(patterned(floppy_shaped), floppy_shaped), &kFdiFormat},
      {"an HDI of 2 heads and 255 cylinders, a floppy's most", hdi_image(patterned({255, 2, 8, 512}), {255, 2, 8, 512}),
       &kFdiFormat},
      {"an HDI of 2 heads and 256 cylinders", hdi_image(patterned({256, 2, 8, 512}), {256, 2, 8, 512}), &kHdiFormat},
      {"an HDI of 2 heads and 64 sectors, a floppy's most", hdi_image(patterned({20, 2, 64, 512}), {20, 2, 64, 512}),
       &kFdiFormat},
      {"an HDI of 2 heads and 65 sectors", hdi_image(patterned({20, 2, 65, 512}), {20, 2, 65, 512}), &kHdiFormat},
      {"an HDI with a floppy's media type", hdi_image(patterned(eight_heads), eight_heads, {0x90, 4096, {}}),
       &kRawFormat},
      {"an FDI of 8 heads", fdi_image(Bytes(static_cast<std::size_t>(kIde.bytes())), {{6, 8, 17, 512}, 0x90, 4096}),
       &kRawFormat},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(detect(MemoryImageFile(row.bytes), "DISK.IMG", {}), row.container);
    EXPECT_EQ(claims(kFdiFormat, row.bytes), row.container == &kFdiFormat);
    EXPECT_EQ(claims(kHdiFormat, row.bytes), row.container == &kHdiFormat);
  }
}

// --- the order of detection --------------------------------------------------

// A file that carries the signs of two containers goes to the one whose
// signs are the stronger: a signature at the start before a footer, a
// footer before a header that adds up.
TEST(HardDiskContainers, TwoSignaturesGoToTheStronger) {
  const Bytes raw = patterned(kIde);
  Bytes dim_sign_in_comment = virtual98_hdd_image(raw, kIde);
  const std::string difc = "DIFC HEADER  ";
  std::copy(difc.begin(), difc.end(), dim_sign_in_comment.begin() + 0xAB);
  Bytes slh_with_dim_sign = slh_image(raw, kIde);
  std::copy(difc.begin(), difc.end(), slh_with_dim_sign.begin() + 0xAB);
  const struct {
    const char* what;
    Bytes bytes;
    const ContainerFormat* container;
  } rows[] = {
      {"an NHD with a VHD footer after it", vhd_image(nhd_image(raw, kIde), kIde), &kNhdFormat},
      {"a Virtual98 HDD with a DIM signature in its comment", dim_sign_in_comment, &kVirtual98HddFormat},
      {"an SLH with a DIM signature in its header", slh_with_dim_sign, &kSlhFormat},
      {"a VHD of a disk that begins with an HDI header", vhd_image(hdi_image(raw, kIde), kIde), &kVhdFormat},
      {"an NHD whose comment holds the SLH signature",
       [&] {
         Bytes b = nhd_image(raw, kIde);
         std::copy_n("HDIM", 4, b.begin() + 0x10);
         return b;
       }(),
       &kNhdFormat},
      {"an HDI of a disk that begins like a THD", hdi_image(thd_image(raw, 12), kIde), &kHdiFormat},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    const OpenedContainer opened = open_bytes(row.bytes);
    EXPECT_EQ(opened.format, row.container);
    EXPECT_EQ(opened.disks.size(), 1u);
  }
}

// --- the binary --------------------------------------------------------------

// A FAT volume that fills the whole hard disk: each container gives the
// same host tree as its raw disk, and names itself on the line after the
// geometry report.
TEST(HardDiskContainersEndToEnd, SameTreeAsTheRawDisk) {
  FatBuilder fat;
  fat.add_file(0, "README.TXT", "read me\r\n", dos_date(1995, 5, 6), dos_time(7, 8, 10));
  const std::uint16_t docs = fat.add_dir(0, "DOCS", dos_date(1995, 5, 6), dos_time(7, 8, 10));
  fat.add_file(docs, sjis("日本語.TXT"), contents_of(3000, 5), dos_date(1996, 1, 2), dos_time(3, 4, 6));
  const Bytes raw = fat.image();
  const HardDiskGeometry kilo{14, 8, 11, 1024};  // the 2HD volume's 1232 sectors exactly
  const HardDiskGeometry half{14, 8, 22, 512};
  ASSERT_EQ(kilo.bytes(), raw.size());
  expect_extracts_as_the_raw_disk(
      raw,
      {
          {"DISK.HDI", hdi_image(raw, kilo), "HDI image, 14 cylinders × 8 heads × 11 sectors of 1024 bytes"},
          {"DISK.NHD", nhd_image(raw, kilo), "NHD image, 14 cylinders × 8 heads × 11 sectors of 1024 bytes"},
          {"DISK.SLH", slh_image(raw, kilo), "SLH image, 14 cylinders × 8 heads × 11 sectors of 1024 bytes"},
          {"DISK.HDD", virtual98_hdd_image(raw, kilo), "HDD image, 14 cylinders × 8 heads × 11 sectors of 1024 bytes"},
          {"DISK.VHD", vhd_image(raw, half), "VHD image, 14 cylinders × 8 heads × 22 sectors of 512 bytes"},
          {"DISK.THD", thd_image(raw, 19), "THD image, 19 cylinders × 8 heads × 33 sectors of 256 bytes"},
      });
}

// --- the linear disk ---------------------------------------------------------

// Without a declared size a linear disk is as long as its file, as every
// floppy container and the plain dump have it.
TEST(LinearDisk, WithoutADeclaredSizeIsAsLongAsTheFile) {
  auto file = std::make_shared<MemoryImageFile>(Bytes(16 + 3 * 512 + 100, 0x77));
  const LinearDisk disk(file, 16, 512);
  EXPECT_EQ(disk.sector_count(), 4u);
  Bytes sector(512);
  EXPECT_EQ(disk.read(3, sector).held, 100u);
  EXPECT_EQ(disk.read(3, sector).state, SectorState::present);
  EXPECT_EQ(disk.read(4, sector).state, SectorState::missing);
  EXPECT_EQ(disk.held_bytes(0, 10000), 3u * 512 + 100);
  const LinearDisk zero_size(file, 16, 0, 10);
  EXPECT_EQ(zero_size.sector_count(), 0u);
  EXPECT_EQ(zero_size.held_bytes(0, 100), 0u);
}

}  // namespace
}  // namespace brv::testing
