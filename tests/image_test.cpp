#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/console.h"
#include "disk/dcu.h"
#include "driver/options.h"
#include "host/image_file.h"
#include "image/dir_entry.h"
#include "image/dir_walk.h"
#include "image/fat_file_system.h"
#include "image/fat_table.h"
#include "image/geometry.h"
#include "image/image_state.h"
#include "shell/session.h"
#include "tests/support/expected_texts.h"
#include "tests/support/fat_builder.h"
#include "tests/support/harness.h"

namespace brv::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kDcuHeader = 162;

const std::string kDcuNote = "This file is DCUfile\n";

// What the command line may force on an image.
struct Forced {
  bool force_2hd = false;
  bool force_dcu = false;
};

// Opens images the way the prompt does, from memory, on a UTF-8 console.
struct ImageRig {
  bool open(const std::string& path, Bytes bytes, Forced forced = {}) {
    host.images[path] = std::move(bytes);
    return open_path(path, forced);
  }
  // Opens what the host serves at `path`, if anything.
  bool open_path(const std::string& path, Forced forced = {}) {
    options.opt_force_2hd = forced.force_2hd;
    options.opt_force_dcu = forced.force_dcu;
    out.text.clear();
    open_new_image(session, path, 0);
    return is_open();
  }
  bool is_open() const { return session.file_system != nullptr; }
  // The open FAT behind the session's file system.
  const ImageState& image() const { return dynamic_cast<const FatFileSystem&>(*session.file_system).fat(); }

  StringSink out;
  ScriptInput in;
  Console console{out, in, false};
  FakeHost host;
  Options options;
  Session session{options, console, host};
};

std::vector<std::string> walk_names(const ImageState& image, std::uint16_t dir) {
  std::vector<std::string> names;
  walk_directory(image, dir, [&](const DirEntry& e) {
    names.push_back(e.short_name.up_to_spaces_with_dot());
    return names.size() > 5000 ? WalkStep::stop : WalkStep::next;
  });
  return names;
}

std::string text_of(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

void put16(Bytes& b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

// Every cluster that the disk holds starts with its own number, so a block
// tells which cluster it came from.
std::string marker(unsigned cluster) { return "C" + std::to_string(cluster) + ";"; }

void mark_clusters(FatBuilder& disk) {
  for (unsigned c = 2; c < 0xFF0; ++c) {
    const auto cluster = static_cast<std::uint16_t>(c);
    if (disk.cluster_offset(cluster) + disk.cluster_size() > disk.bytes().size()) break;
    disk.write_cluster(cluster, marker(c));
  }
}

int marked_cluster(const Block& block) {
  const std::string text = text_of(std::span(block.bytes).subspan(0, std::min<std::size_t>(block.bytes.size(), 8)));
  if (text.empty() || text[0] != 'C' || text.find(';') == std::string::npos) return -1;
  return std::stoi(text.substr(1, text.find(';') - 1));
}

// The clusters that block 0, 1, 2, ... of a chain come from, read until the
// reader has no more.
std::vector<int> chain_blocks(const ImageState& image, std::uint16_t start) {
  std::vector<int> clusters;
  for (std::uint32_t i = 0;; ++i) {
    const auto block = image.read_block(start, i);
    if (!block) break;
    if (i >= 5000) {
      ADD_FAILURE() << "the chain from " << start << " never ends";
      break;
    }
    clusters.push_back(marked_cluster(*block));
  }
  return clusters;
}

// --- Geometry -------------------------------------------------------------

// The parameter block's words are little-endian and its one-byte fields are
// widened with zeros; no other byte of the boot sector counts.
TEST(Geometry, ReadsTheValuesOfTheParameterBlock) {
  std::array<std::uint8_t, kBootRecordSize> boot{};
  boot.fill(0xEE);
  boot[11] = 0x00;
  boot[12] = 0x82;  // 0x8200
  boot[13] = 0x80;  // 128, not -128
  boot[14] = 0x34;
  boot[15] = 0x12;
  boot[16] = 0xFF;  // 255
  boot[17] = 0xCD;
  boot[18] = 0xAB;
  boot[19] = 0x00;
  boot[20] = 0x00;  // no 16-bit total: the 32-bit one counts
  boot[22] = 0x01;
  boot[23] = 0x80;
  boot[32] = 0x78;
  boot[33] = 0x56;
  boot[34] = 0x34;
  boot[35] = 0x12;
  const DiskGeometry g = DiskGeometry::from_boot_record(boot);
  EXPECT_EQ(g.bytes_per_sector, 0x8200);
  EXPECT_EQ(g.sectors_per_cluster, 128);
  EXPECT_EQ(g.reserved_sectors, 0x1234);
  EXPECT_EQ(g.fat_count, 255);
  EXPECT_EQ(g.root_entries, 0xABCD);
  EXPECT_EQ(g.sectors_per_fat, 0x8001);
  EXPECT_EQ(g.total_sectors, 0x12345678u);
  boot[19] = 0xD0;
  boot[20] = 0x04;  // 1232: the 32-bit total is not read
  EXPECT_EQ(DiskGeometry::from_boot_record(boot).total_sectors, 1232u);
  EXPECT_FALSE(g.fat_size_32);
  EXPECT_EQ(g.root_cluster, 0xEEEEEEEEu);
}

// FAT32 keeps its FAT size in 32 bits at 0x24 where the 16-bit one is 0,
// and its root's first cluster at 0x2C.
TEST(Geometry, ReadsFat32sFatSizeAndRootCluster) {
  std::array<std::uint8_t, kBootRecordSize> boot{};
  boot[11] = 0x00;
  boot[12] = 0x02;
  boot[14] = 32;  // reserved sectors
  boot[16] = 2;   // FAT copies
  boot[36] = 0x21;
  boot[37] = 0x43;
  boot[38] = 0x65;
  boot[39] = 0x87;
  boot[44] = 0x05;
  boot[47] = 0x10;
  const DiskGeometry g = DiskGeometry::from_boot_record(boot);
  EXPECT_TRUE(g.fat_size_32);
  EXPECT_EQ(g.sectors_per_fat, 0x87654321u);
  EXPECT_EQ(g.root_cluster, 0x10000005u);
  EXPECT_EQ(g.fat_bytes(), 0x87654321ull * 512);
  EXPECT_EQ(g.root_sector_count(), 0u);
  // Past 32 bits: two such FATs behind 32 reserved sectors.
  EXPECT_EQ(g.data_offset(), 32u * 512 + 2 * 0x87654321ull * 512);
}

// Where the areas of the disk begin, worked out by hand for the common
// floppies, and for values whose products do not fit 16 or 32 bits.
TEST(Geometry, LayoutOfTheDisk) {
  struct Case {
    const char* name;
    DiskGeometry g;
    std::uint16_t cluster;
    std::uint32_t cluster_size, root_sectors, fat_bytes;
    std::uint64_t fat, root, data, cluster_at;
  };
  const Case cases[] = {
      {"PC-98 2HD", DiskGeometry::fixed_2hd(), 0x100, 1024, 6, 2048, 1024, 5120, 11264, 271360},
      {"2DD 720K", {512, 2, 1, 2, 112, 3}, 2, 1024, 7, 1536, 512, 3584, 7168, 7168},
      {"2HD 1.44M", {512, 1, 1, 2, 224, 9}, 2, 512, 14, 4608, 512, 9728, 16896, 16896},
      {"64 KiB clusters", {32768, 2, 2, 2, 1024, 1}, 3, 65536, 1, 32768, 65536, 131072, 163840, 229376},
      {"every value at its top",
       {512, 255, 65535, 255, 65535, 65535},
       0xFF6,
       130560,
       4096,
       33553920,
       33553920,
       8589803520ull,
       8591900672ull,
       9125107712ull},
      {"100 root entries round up", {512, 1, 1, 2, 100, 9}, 2, 512, 7, 4608, 512, 9728, 13312, 13312},
      {"no root entries", {1024, 1, 1, 2, 0, 2}, 2, 1024, 0, 2048, 1024, 5120, 5120, 5120},
      {"no sector size", {0, 1, 1, 2, 192, 2}, 2, 0, 0, 0, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.g.cluster_size(), c.cluster_size);
    EXPECT_EQ(c.g.root_sector_count(), c.root_sectors);
    EXPECT_EQ(c.g.fat_bytes(), c.fat_bytes);
    EXPECT_EQ(c.g.fat_offset(), c.fat);
    EXPECT_EQ(c.g.root_offset(), c.root);
    EXPECT_EQ(c.g.data_offset(), c.data);
    EXPECT_EQ(c.g.cluster_offset(c.cluster), c.cluster_at);
  }
}

// --- Opening --------------------------------------------------------------

// A DCU image is the plain dump behind 162 bytes whose content is never
// read; -2 fixes the geometry but still skips the header.
TEST(ImageOpen, DcuHeaderIsSkipped) {
  FatBuilder disk;
  disk.add_file(0, "README.TXT", "hello");
  const Bytes plain = disk.image(false);
  Bytes dcu = disk.image(true);
  std::fill_n(dcu.begin(), kDcuHeader, std::uint8_t{0xFF});
  // The worked example of the 2HD layout: root sector 0 at byte 5282 of a
  // DCU file, cluster 2 at byte 11426.
  ASSERT_EQ(dcu[5282], 'R');
  ASSERT_EQ(text_of(std::span(dcu).subspan(11426, 5)), "hello");

  struct Case {
    const char* path;
    bool dcu_bytes;
    Forced forced;
    bool dcu;
  };
  const Case cases[] = {
      {"DISK.DCU", true, {}, true},
      {"disk.dcp", true, {}, true},
      {"OLDDCU", true, {}, true},
      {"DISK.FDI", true, {false, true}, true},
      {"DISK.DCU", true, {true, false}, true},
      {"DISK.IMG", false, {}, false},
      {"DISK.IMG", false, {true, false}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    ImageRig rig;
    ASSERT_TRUE(rig.open(c.path, c.dcu_bytes ? dcu : plain, c.forced));
    EXPECT_EQ(rig.out.text, (c.dcu ? kDcuNote : "") + geometry_report(1024, 1, 1, 2, 2, 192));
    EXPECT_TRUE(rig.is_open());
    EXPECT_EQ(walk_names(rig.image(), 0), std::vector<std::string>{"README.TXT"});
    const auto block = rig.image().read_block(2, 0);
    ASSERT_TRUE(block);
    EXPECT_EQ(text_of(std::span(block->bytes).subspan(0, 5)), "hello");
  }
}

// With -2 nothing of the parameter block is used, so a disk whose block is
// damaged still opens with the 2HD layout. Without it the disk is read as
// the standard 2HD disk its size and first FAT byte name; with that byte
// gone too it is no FAT disk.
TEST(ImageOpen, Forced2hdOverDamagedBootSector) {
  FatBuilder disk;
  disk.add_file(0, "README.TXT", "hello");
  Bytes bytes = disk.image();
  std::fill(bytes.begin() + 11, bytes.begin() + 24, std::uint8_t{0xFF});
  Bytes no_media = bytes;
  no_media[1024] = 0;
  const std::string note =
      "No parameter block in the boot sector: read as a 2HD disk (1024-byte sectors, 8 per track, 77 cylinders)\n";

  struct Row {
    const char* what;
    Bytes bytes;
    bool force_2hd;
    std::string out;
  };
  const Row rows[] = {
      {"standard 2HD", bytes, false, geometry_report(1024, 1, 1, 2, 2, 192) + note},
      {"no FAT byte", no_media, false, "DISK.IMG: not a FAT disk image\n"},
      {"-2", bytes, true, geometry_report(1024, 1, 1, 2, 2, 192)},
      {"-2, no FAT byte", no_media, true, geometry_report(1024, 1, 1, 2, 2, 192)},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    ImageRig rig;
    const bool opens = row.out.starts_with("\n");
    EXPECT_EQ(rig.open("DISK.IMG", row.bytes, {row.force_2hd, false}), opens);
    EXPECT_EQ(rig.out.text, row.out);
    if (opens) {
      EXPECT_EQ(walk_names(rig.image(), 0), std::vector<std::string>{"README.TXT"});
    }
  }
}

// Only whole multiples of 512 pass as a sector size; nothing else is
// checked, and a rejected image is not left open.
TEST(ImageOpen, SectorSizeMustBeAMultipleOf512) {
  struct Case {
    const char* path;
    std::uint16_t bps;
    bool opens;
  };
  const Case cases[] = {
      {"A.IMG", 256, false},  {"A.IMG", 1000, false}, {"A.IMG", 513, false}, {"A.IMG", 0x8001, false},
      {"A.DCU", 1000, false}, {"A.IMG", 512, true},   {"A.IMG", 1024, true}, {"A.IMG", 2048, true},
      {"A.IMG", 4096, true},  {"A.DCU", 2048, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " " + std::to_string(c.bps));
    const bool dcu = std::string(c.path).ends_with("DCU");
    const std::size_t boot = dcu ? kDcuHeader : 0;
    Bytes bytes(boot + 16384);
    put16(bytes, boot + 11, c.bps);
    bytes[boot + 13] = 1;
    put16(bytes, boot + 14, 1);
    bytes[boot + 16] = 2;
    put16(bytes, boot + 17, 16);
    put16(bytes, boot + 22, 1);

    ImageRig rig;
    FatBuilder good;
    ASSERT_TRUE(rig.open("GOOD.IMG", good.image()));
    EXPECT_EQ(rig.open(c.path, bytes), c.opens);
    EXPECT_EQ(rig.is_open(), c.opens);
    const std::string note = dcu ? kDcuNote : "";
    const std::string refusal =
        "error\nthe boot sector's sector size, " + std::to_string(c.bps) + " bytes, is not a multiple of 512\n";
    EXPECT_EQ(rig.out.text, note + (c.opens ? geometry_report(c.bps, 1, 1, 2, 1, 16) : refusal));
  }
}

// A file that ends before its boot record is complete is no FAT disk and
// is not opened. Under -2 it opens with the fixed geometry; the disk then
// holds nothing, and no read divides by zero or loops.
TEST(ImageOpen, EmptyAndShortFiles) {
  Bytes short_boot(13, 0x20);
  short_boot[11] = 0x00;
  short_boot[12] = 0x04;  // 1024-byte sectors; the file ends before byte 13
  Bytes short_dcu(kDcuHeader + short_boot.size(), 0xFF);
  std::copy(short_boot.begin(), short_boot.end(), short_dcu.end() - 13);

  struct Case {
    const char* path;
    Bytes bytes;
    std::string out;
  };
  const Case cases[] = {
      {"EMPTY.IMG", {}, ""},
      {"EMPTY.DCU", {}, kDcuNote},
      {"HEADER.DCU", Bytes(100, 0x55), kDcuNote},
      {"HEADER.DCU", Bytes(kDcuHeader, 0x55), kDcuNote},
      {"SHORT.IMG", short_boot, ""},
      {"SHORT.DCU", short_dcu, kDcuNote},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    ImageRig rig;
    EXPECT_FALSE(rig.open(c.path, c.bytes));
    EXPECT_EQ(rig.out.text, c.out + c.path + ": not a FAT disk image\n");
    EXPECT_FALSE(rig.is_open());

    ASSERT_TRUE(rig.open(c.path, c.bytes, {true, false}));
    EXPECT_EQ(rig.out.text, c.out + geometry_report(1024, 1, 1, 2, 2, 192));
    for (const std::uint16_t cluster : {std::uint16_t{0}, std::uint16_t{2}}) {
      const auto block = rig.image().read_block(cluster, 0);
      ASSERT_TRUE(block) << cluster;
      EXPECT_EQ(block->size, 1024u) << cluster;
      EXPECT_TRUE(block->bytes.empty()) << cluster;
    }
    EXPECT_FALSE(rig.image().read_block(0, 6));
    EXPECT_TRUE(walk_names(rig.image(), 0).empty());
  }
}

TEST(ImageOpen, MissingFileIsReportedAndLeavesNoImageOpen) {
  ImageRig rig;
  FatBuilder disk;
  ASSERT_TRUE(rig.open("A.IMG", disk.image()));
  rig.out.text.clear();
  EXPECT_FALSE(rig.open_path("NOPE.DCU"));
  EXPECT_EQ(rig.out.text, "can't open NOPE.DCU\n");
  EXPECT_FALSE(rig.is_open());
}

// The report prints the six values in its own order: the FAT size comes
// before the root entries.
TEST(ImageOpen, ReportOfTheBootRecord) {
  struct Case {
    const char* name;
    BuildGeometry g;
    std::string out;
  };
  const Case cases[] = {
      {"PC-98 2HD", BuildGeometry::pc98_2hd(), geometry_report(1024, 1, 1, 2, 2, 192)},
      {"2DD 720K", BuildGeometry::dd_720k(), geometry_report(512, 2, 1, 2, 3, 112)},
      {"2HD 1.44M", BuildGeometry::hd_144m(), geometry_report(512, 1, 1, 2, 9, 224)},
      {"all different", {512, 4, 3, 2, 64, 5, 2000, 0xF8}, geometry_report(512, 4, 3, 2, 5, 64)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FatBuilder disk(c.g);
    ImageRig rig;
    ASSERT_TRUE(rig.open("D.IMG", disk.image()));
    EXPECT_EQ(rig.out.text, c.out);
  }
}

// --- Root directory blocks ------------------------------------------------

// The root has as many one-sector blocks as its entries fill, rounded up;
// cluster 0 and cluster 1 both name it.
TEST(RootBlock, OneBlockPerRootSector) {
  struct Case {
    const char* name;
    BuildGeometry g;
    std::uint32_t blocks;
  };
  const Case cases[] = {
      {"2HD, 192 entries", BuildGeometry::pc98_2hd(), 6},
      {"224 entries of 512-byte sectors", BuildGeometry::hd_144m(), 14},
      {"100 entries of 512-byte sectors", {512, 1, 1, 2, 100, 9, 2880, 0xF0}, 7},
      {"16 entries fill one sector", {512, 1, 1, 2, 16, 9, 2880, 0xF0}, 1},
      {"17 entries need two", {512, 1, 1, 2, 17, 9, 2880, 0xF0}, 2},
      {"2048-byte sectors", {2048, 1, 1, 2, 192, 1, 600, 0xF8}, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FatBuilder disk(c.g);
    const std::size_t per_sector = c.g.bytes_per_sector / 32u;
    for (std::uint32_t i = 0; i < c.blocks; ++i)
      disk.put_entry(0, i * per_sector, make_entry("ROOT" + std::to_string(i), 0x20, 0, 0, 0, i));
    ImageRig rig;
    ASSERT_TRUE(rig.open("D.IMG", disk.image()));
    for (const std::uint16_t cluster : {std::uint16_t{0}, std::uint16_t{1}}) {
      for (std::uint32_t i = 0; i < c.blocks; ++i) {
        const auto block = rig.image().read_block(cluster, i);
        ASSERT_TRUE(block) << "cluster " << cluster << " index " << i;
        EXPECT_EQ(block->size, c.g.bytes_per_sector);
        EXPECT_EQ(block->bytes.size(), block->size);
        EXPECT_EQ(text_of(std::span(block->bytes).subspan(0, 8)),
                  "ROOT" + std::to_string(i) + std::string(4 - std::to_string(i).size(), ' '));
      }
      EXPECT_FALSE(rig.image().read_block(cluster, c.blocks)) << "cluster " << cluster;
      EXPECT_FALSE(rig.image().read_block(cluster, c.blocks + 1000)) << "cluster " << cluster;
    }
  }
}

// --- FAT12 entries and chains ---------------------------------------------

TEST(FatTable, TwelveBitEntries) {
  // Entries 0 and 1 are the media marks; 2 = 0x003, 3 = 0x004 from the bytes
  // 0x03 0x40 0x00; 4 = 0xABC, 5 = 0xDEF use every nibble.
  const Bytes bytes = {0xF0, 0xFF, 0xFF, 0x03, 0x40, 0x00, 0xBC, 0xFA, 0xDE};
  const FatTable fat(FatWidth::fat12, bytes, 0xFF6);
  EXPECT_EQ(fat.entry(0), 0xFF0);
  EXPECT_EQ(fat.entry(1), 0xFFF);
  EXPECT_EQ(fat.entry(2), 0x003);
  EXPECT_EQ(fat.entry(3), 0x004);
  EXPECT_EQ(fat.entry(4), 0xABC);
  EXPECT_EQ(fat.entry(5), 0xDEF);
  EXPECT_FALSE(fat.entry(6));
  EXPECT_FALSE(fat.entry(0xFFF));

  // An entry needs both of its bytes inside the FAT.
  const FatTable cut(FatWidth::fat12, Bytes(bytes.begin(), bytes.begin() + 8), 0xFF6);
  EXPECT_EQ(cut.entry(4), 0xABC);
  EXPECT_FALSE(cut.entry(5));

  EXPECT_FALSE(fat.is_data_cluster(0));
  EXPECT_FALSE(fat.is_data_cluster(1));
  EXPECT_TRUE(fat.is_data_cluster(2));
  EXPECT_TRUE(fat.is_data_cluster(5));
  EXPECT_FALSE(fat.is_data_cluster(6));

  const FatTable big(FatWidth::fat12, Bytes(6144, 0), 0xFFF);
  EXPECT_TRUE(big.is_data_cluster(0xFF6));
  EXPECT_FALSE(big.is_data_cluster(0xFF7));
  EXPECT_FALSE(big.is_data_cluster(0xFF8));
  EXPECT_FALSE(big.is_data_cluster(0xFFF));

  // Nor is a cluster past the end of the data area, whatever the FAT holds.
  const FatTable small(FatWidth::fat12, Bytes(6144, 0), 1221);
  EXPECT_TRUE(small.is_data_cluster(1221));
  EXPECT_FALSE(small.is_data_cluster(1222));
  EXPECT_FALSE(FatTable(FatWidth::fat12, Bytes(6144, 0), 1).is_data_cluster(2));
}

// A chain ends where FAT12 says it does: at a free entry, at 1, at the bad
// mark 0xFF7, at any end mark 0xFF8 to 0xFFF, at a cluster the FAT does not
// describe, and before a cluster it has already passed. A start cluster
// that can hold no data gives no block.
TEST(Chain, EndsWhereFat12SaysItEnds) {
  using Fat = std::vector<std::pair<std::uint16_t, std::uint16_t>>;
  struct Case {
    std::string name;
    std::function<void(FatBuilder&)> setup;
    std::uint16_t start;
    std::vector<int> clusters;
  };
  auto links = [](Fat fat) {
    return [fat](FatBuilder& d) {
      for (const auto& [c, v] : fat) d.set_fat(c, v);
    };
  };
  std::vector<Case> cases = {
      {"5 -> 6 -> end", links({{5, 6}, {6, 0xFFF}}), 5, {5, 6}},
      {"from the middle", links({{5, 6}, {6, 0xFFF}}), 6, {6}},
      {"next entry free", links({{5, 6}, {6, 0}}), 5, {5, 6}},
      {"own entry free", links({}), 9, {9}},
      {"next is 1", links({{5, 1}}), 5, {5}},
      {"bad cluster mark", links({{5, 0xFF7}}), 5, {5}},
      {"last cluster the 2048-byte FAT describes", links({{5, 1364}, {1364, 0xFFF}}), 5, {5, 1364}},
      {"first cluster beyond the FAT", links({{5, 1365}}), 5, {5}},
      {"reserved number beyond the FAT", links({{5, 0xFF0}}), 5, {5}},
      {"loop back to the start", links({{5, 6}, {6, 7}, {7, 5}}), 5, {5, 6, 7}},
      {"loop onto itself", links({{5, 5}}), 5, {5}},
      {"loop inside the chain", links({{5, 6}, {6, 7}, {7, 6}}), 5, {5, 6, 7}},
      {"FAT bytes 03 40 00 at offsets 3 to 5",
       [](FatBuilder& d) {
         const Bytes::iterator fat = d.bytes().begin() + 1024;
         fat[3] = 0x03;
         fat[4] = 0x40;
         fat[5] = 0x00;
       },
       2,
       {2, 3, 4}},
      {"start is the bad mark", links({}), 0xFF7, {}},
      {"start beyond the FAT", links({}), 1365, {}},
  };
  for (std::uint16_t end = 0xFF8; end <= 0xFFF; ++end) {
    cases.push_back({"end mark " + std::to_string(end), links({{5, 6}, {6, end}}), 5, {5, 6}});
    cases.push_back({"start " + std::to_string(end), links({}), end, {}});
  }

  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BuildGeometry g = BuildGeometry::pc98_2hd();
    g.total_sectors = 1400;  // room for cluster 1364
    FatBuilder disk(g);
    c.setup(disk);
    mark_clusters(disk);
    ImageRig rig;
    ASSERT_TRUE(rig.open("D.IMG", disk.image()));

    EXPECT_EQ(chain_blocks(rig.image(), c.start), c.clusters);
    const auto chain = rig.image().chain(c.start);
    EXPECT_EQ(std::vector<int>(chain->begin(), chain->end()), c.clusters);
    // Blocks asked for out of order are the same blocks.
    for (std::size_t i = c.clusters.size(); i-- > 0;) {
      const auto block = rig.image().read_block(c.start, static_cast<std::uint32_t>(i));
      ASSERT_TRUE(block);
      EXPECT_EQ(marked_cluster(*block), c.clusters[i]);
    }
  }
}

// Cluster 0 and 1 name the root for a directory, never a file's data: an
// empty file's first cluster is 0.
// The data area ends where the boot sector's sector count says: bytes the
// image file holds after the disk belong to no cluster. Without a count it
// ends with the image; -2 gives the 2HD disk's 1232 sectors.
TEST(Chain, EndsAtTheLastClusterOfTheDisk) {
  struct Row {
    const char* what;
    std::uint32_t declared;  // the boot sector's total; 0: none
    bool in_32bit_field;     // the 16-bit count 0 and the total in the 32-bit one
    bool force_2hd;
    std::uint16_t start;
    std::vector<int> blocks;
  };
  // 1232 sectors hold clusters 2 to 1222; the file goes on for 200 more
  // sectors, each cluster marked with its number.
  const Row rows[] = {
      {"start past the disk", 1232, false, false, 1300, {}},
      {"start at the last cluster", 1232, false, false, 1222, {1222}},
      {"next past the disk", 1232, false, false, 1220, {1220, 1221, 1222}},
      {"32-bit count", 1432, true, false, 1300, {1300, 1301, 1302}},
      {"32-bit count short of the image", 1232, true, false, 1300, {}},
      {"no count: the image's end", 0, false, false, 1300, {1300, 1301, 1302}},
      {"-2 over a larger count", 70000, false, true, 1300, {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    FatBuilder disk(BuildGeometry{1024, 1, 1, 2, 192, 2, 1432, 0xFE});
    mark_clusters(disk);
    for (std::uint16_t c = 1220; c < 1302; ++c) disk.set_fat(c, static_cast<std::uint16_t>(c + 1));
    disk.set_fat(1302, 0xFFF);
    disk.declare_total_sectors(row.declared);
    if (row.in_32bit_field) {
      put16(disk.bytes(), 19, 0);
      put16(disk.bytes(), 32, static_cast<std::uint16_t>(row.declared));
      put16(disk.bytes(), 34, static_cast<std::uint16_t>(row.declared >> 16));
    }

    ImageRig rig;
    ASSERT_TRUE(rig.open("A.IMG", disk.image(), {row.force_2hd, false}));
    EXPECT_EQ(chain_blocks(rig.image(), row.start), row.blocks);
  }
}

TEST(Chain, NoChainStartsAtZeroOrOne) {
  FatBuilder disk;
  disk.add_file(0, "A.TXT", "data");
  ImageRig rig;
  ASSERT_TRUE(rig.open("D.IMG", disk.image()));
  EXPECT_TRUE(rig.image().chain(0)->empty());
  EXPECT_TRUE(rig.image().chain(1)->empty());
  EXPECT_EQ(rig.image().chain(2)->size(), 1u);
}

// Opening another image in the same state reads that image's FAT: nothing
// of the earlier image's chains is kept.
TEST(Chain, NextImageHasItsOwnChains) {
  FatBuilder first;
  first.add_file(0, "LONG.TXT", std::string(3000, 'x'));  // clusters 2, 3, 4
  FatBuilder second;
  second.add_file(0, "SHORT.TXT", "y");  // cluster 2 alone
  ImageRig rig;
  ASSERT_TRUE(rig.open("A.IMG", first.image()));
  ASSERT_EQ(rig.image().chain(2)->size(), 3u);
  ASSERT_TRUE(rig.image().read_block(2, 2));
  ASSERT_TRUE(rig.open("B.IMG", second.image()));
  EXPECT_EQ(rig.image().chain(2)->size(), 1u);
  EXPECT_FALSE(rig.image().read_block(2, 1));
  const auto block = rig.image().read_block(2, 0);
  ASSERT_TRUE(block);
  EXPECT_EQ(block->bytes[0], 'y');
}

// A 1.44M disk has a FAT of 4608 bytes: clusters above 2730 have their
// entries beyond its first 4096 bytes.
TEST(Chain, EntriesBeyondTheFirst4096BytesOfTheFat) {
  FatBuilder disk(BuildGeometry::hd_144m());
  disk.set_fat(2, 2800);
  disk.set_fat(2800, 2801);
  disk.set_fat(2801, 2846);
  disk.set_fat(2846, 0xFFF);
  mark_clusters(disk);
  ImageRig rig;
  ASSERT_TRUE(rig.open("D.IMG", disk.image()));
  EXPECT_EQ(chain_blocks(rig.image(), 2), (std::vector<int>{2, 2800, 2801, 2846}));
  EXPECT_EQ(chain_blocks(rig.image(), 2801), (std::vector<int>{2801, 2846}));
}

// Sectors and clusters above 2048 bytes, and clusters whose size does not
// fit 16 bits: files read whole, and every slot of a directory cluster is
// seen.
TEST(Chain, LargeSectorsAndClusters) {
  struct Case {
    const char* name;
    BuildGeometry g;
  };
  const Case cases[] = {
      {"2HD 1.44M", BuildGeometry::hd_144m()},
      {"4 KiB clusters of 512-byte sectors", {512, 8, 1, 2, 112, 1, 2048, 0xF8}},
      {"4 KiB clusters of 2048-byte sectors", {2048, 2, 1, 2, 128, 1, 400, 0xF8}},
      {"4 KiB sectors", {4096, 1, 1, 2, 128, 1, 200, 0xF8}},
      {"64 KiB clusters", {4096, 16, 1, 2, 1024, 1, 160, 0xF8}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FatBuilder disk(c.g);
    const std::uint32_t cs = disk.cluster_size();
    std::string contents(cs * 2 + cs / 2, '\0');
    for (std::size_t i = 0; i < contents.size(); ++i) contents[i] = static_cast<char>('A' + (i * 7 + i / 251) % 26);
    const std::uint16_t file = disk.add_file(0, "BIG.DAT", contents);
    const std::uint16_t sub = disk.add_dir(0, "SUB");
    disk.put_entry(sub, cs / 32 - 1, make_entry("LAST.TXT", 0x20, 0, 0, 0, 0));

    ImageRig rig;
    ASSERT_TRUE(rig.open("D.IMG", disk.image()));
    EXPECT_EQ(walk_names(rig.image(), 0), (std::vector<std::string>{"BIG.DAT", "SUB."}));
    EXPECT_EQ(walk_names(rig.image(), sub), (std::vector<std::string>{"..", "...", "LAST.TXT"}));

    std::string read;
    for (std::uint32_t i = 0;; ++i) {
      const auto block = rig.image().read_block(file, i);
      if (!block || i > 3) break;
      EXPECT_EQ(block->size, cs);
      EXPECT_EQ(block->bytes.size(), block->size);
      read += text_of(block->bytes);
    }
    ASSERT_EQ(read.size(), std::size_t{cs} * 3);
    EXPECT_TRUE(read.starts_with(contents));
  }
}

// --- Blocks at the image's end and odd geometry values ----------------------

// A block that lies partly beyond the end of the image file has the bytes
// the file holds, and reads as zeros beyond them; one wholly beyond has none.
TEST(Block, TruncatedImage) {
  for (const bool dcu : {false, true}) {
    SCOPED_TRACE(dcu ? "DCU" : "plain");
    FatBuilder disk;
    const std::string a(1500, 'a');
    const std::uint16_t first = disk.add_file(0, "A.TXT", a);  // clusters 2 and 3
    const std::uint16_t second = disk.add_file(0, "B.TXT", "bbb");
    ASSERT_EQ(first, 2);
    ASSERT_EQ(second, 4);
    Bytes bytes = disk.image(dcu);
    bytes.resize((dcu ? kDcuHeader : 0) + disk.cluster_offset(3) + 200);

    ImageRig rig;
    ASSERT_TRUE(rig.open(dcu ? "T.DCU" : "T.IMG", bytes));
    const auto whole = rig.image().read_block(first, 0);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->bytes.size(), whole->size);
    EXPECT_EQ(text_of(whole->bytes), std::string(1024, 'a'));

    const auto part = rig.image().read_block(first, 1);
    ASSERT_TRUE(part);
    EXPECT_EQ(part->size, 1024u);
    EXPECT_LT(part->bytes.size(), part->size);
    EXPECT_EQ(text_of(part->bytes), std::string(200, 'a'));

    const auto beyond = rig.image().read_block(second, 0);
    ASSERT_TRUE(beyond);
    EXPECT_EQ(beyond->size, 1024u);
    EXPECT_TRUE(beyond->bytes.empty());
    EXPECT_FALSE(rig.image().read_block(first, 2));

    // Read into a buffer, the missing part is zeros, never what the buffer
    // held before.
    Bytes buffer(1024, 0xAA);
    EXPECT_EQ(rig.image().volume().read(disk.cluster_offset(3), buffer), 200u);
    EXPECT_EQ(std::count(buffer.begin(), buffer.begin() + 200, 'a'), 200);
    EXPECT_EQ(std::count(buffer.begin() + 200, buffer.end(), 0), 824);
    buffer.assign(1024, 0xAA);
    EXPECT_EQ(rig.image().volume().read(disk.cluster_offset(4), buffer), 0u);
    EXPECT_EQ(std::count(buffer.begin(), buffer.end(), 0), 1024);
  }
}

// --- Directory walks --------------------------------------------------------

// Empty slots do not end a directory; deleted ones are skipped whatever
// they still hold; a stored 0x05 is the Shift-JIS lead byte 0xE5.
TEST(DirWalk, SkipsEmptyAndDeletedSlotsOnly) {
  FatBuilder disk;
  const std::uint16_t sub = disk.add_dir(0, "SUB");  // root slot 0
  auto deleted = make_entry("DELETED.TXT", 0x20, 0, 0, sub, 100);
  deleted[0] = 0xE5;
  disk.put_entry(0, 1, make_entry("A.TXT", 0x20, 0, 0, 0, 0));
  disk.put_entry(0, 3, deleted);
  disk.put_entry(0, 4, make_entry("B.TXT", 0x20, 0, 0, 0, 0));
  disk.put_entry(0, 6, make_entry("\x05\x9F.TXT", 0x20, 0, 0, 0, 0));
  disk.put_entry(0, 32, make_entry("C.TXT", 0x20, 0, 0, 0, 0));   // block 1
  disk.put_entry(0, 100, make_entry("D.TXT", 0x20, 0, 0, 0, 0));  // block 3
  disk.put_entry(0, 191, make_entry("E.TXT", 0x20, 0, 0, 0, 0));  // the last slot
  disk.put_entry(sub, 5, make_entry("F.TXT", 0x20, 0, 0, 0, 0));
  disk.put_entry(sub, 6, deleted);
  disk.put_entry(sub, 31, make_entry("G.TXT", 0x20, 0, 0, 0, 0));

  ImageRig rig;
  ASSERT_TRUE(rig.open("D.IMG", disk.image()));
  EXPECT_EQ(walk_names(rig.image(), 0),
            (std::vector<std::string>{"SUB.", "A.TXT", "B.TXT", "\xE5\x9F.TXT", "C.TXT", "D.TXT", "E.TXT"}));
  EXPECT_EQ(walk_names(rig.image(), sub), (std::vector<std::string>{"..", "...", "F.TXT", "G.TXT"}));

  // A walk stops as soon as its visitor asks.
  int seen = 0;
  walk_directory(rig.image(), 0, [&](const DirEntry&) { return ++seen == 3 ? WalkStep::stop : WalkStep::next; });
  EXPECT_EQ(seen, 3);
}

// A 2DD disk has two 512-byte sectors per cluster: a sub-directory block is
// the whole cluster, 32 slots, and the slots of its second sector count.
TEST(DirWalk, TwoSectorClusterSubdirectory) {
  FatBuilder disk(BuildGeometry::dd_720k());
  const std::uint16_t sub = disk.add_dir(0, "SUB");
  std::vector<std::string> expected = {"..", "..."};
  for (int i = 0; i < 40; ++i) {
    const std::string name = "F" + std::to_string(100 + i) + ".TXT";
    disk.add_raw_entry(sub, make_entry(name, 0x20, 0, 0, 0, 0));
    expected.push_back(name);
  }
  ASSERT_NE(disk.fat(sub), 0xFFF) << "the directory should fill more than one cluster";
  disk.put_entry(0, 15, make_entry("R15.TXT", 0x20, 0, 0, 0, 0));
  disk.put_entry(0, 16, make_entry("R16.TXT", 0x20, 0, 0, 0, 0));
  disk.put_entry(0, 111, make_entry("R111.TXT", 0x20, 0, 0, 0, 0));

  ImageRig rig;
  ASSERT_TRUE(rig.open("DD.IMG", disk.image()));
  const auto block = rig.image().read_block(sub, 0);
  ASSERT_TRUE(block);
  EXPECT_EQ(block->size, 1024u);
  EXPECT_EQ(walk_names(rig.image(), sub), expected);
  EXPECT_EQ(walk_names(rig.image(), 0), (std::vector<std::string>{"SUB.", "R15.TXT", "R16.TXT", "R111.TXT"}));
}

// Slots that the image file does not hold read as empty; a slot cut short
// keeps the bytes the file has, with zeros after them.
TEST(DirWalk, SlotsBeyondTheImageEndReadAsEmpty) {
  FatBuilder disk;
  for (const char* name : {"A.TXT", "B.TXT", "C.TXT", "D.TXT"})
    disk.add_raw_entry(0, make_entry(name, 0x20, 0x1234, 0x5678, 9, 0x01020304));
  Bytes bytes = disk.image();
  const std::size_t root = 5120;
  ASSERT_EQ(bytes[root + 3 * 32], 'D');
  bytes.resize(root + 2 * 32 + 12);  // slot 2 keeps its name and attribute

  ImageRig rig;
  ASSERT_TRUE(rig.open("T.IMG", bytes));
  std::vector<DirEntry> seen;
  walk_directory(rig.image(), 0, [&](const DirEntry& e) {
    seen.push_back(e);
    return WalkStep::next;
  });
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[1].short_name.up_to_spaces_with_dot(), "B.TXT");
  EXPECT_EQ(seen[1].size, 0x01020304u);
  EXPECT_EQ(seen[2].short_name.up_to_spaces_with_dot(), "C.TXT");
  EXPECT_EQ(seen[2].size, 0u);
  EXPECT_EQ(seen[2].cluster_low, 0);
  EXPECT_EQ(seen[2].date, 0);

  // A sub-directory whose cluster the file does not hold at all.
  FatBuilder other;
  const std::uint16_t sub = other.add_dir(0, "SUB");
  Bytes cut = other.image();
  cut.resize(other.cluster_offset(sub));
  ASSERT_TRUE(rig.open("CUT.IMG", cut));
  EXPECT_EQ(walk_names(rig.image(), 0), std::vector<std::string>{"SUB."});
  EXPECT_TRUE(walk_names(rig.image(), sub).empty());
}

// --- Directory entries ------------------------------------------------------

TEST(DirEntry, DecodesTheSlot) {
  const auto slot = make_entry("README.TXT", 0x21, 0xABCD, 0x8765, 0xFEDC, 0x89ABCDEF);
  const auto e = decode_dir_entry(slot);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->attribute, 0x21);
  EXPECT_EQ(e->date, 0xABCD);
  EXPECT_EQ(e->time, 0x8765);
  EXPECT_EQ(e->cluster_low, 0xFEDC);
  EXPECT_EQ(e->cluster_high, 0);
  EXPECT_EQ(e->size, 0x89ABCDEFu);
  EXPECT_FALSE(e->is_directory());
  EXPECT_FALSE(e->is_dot_entry());

  auto both = make_entry("BOTH", 0x18, 0, 0, 0, 0);
  EXPECT_TRUE(decode_dir_entry(both)->is_directory());
  EXPECT_TRUE(decode_dir_entry(both)->is_volume());
  EXPECT_TRUE(decode_dir_entry(make_entry("..", 0x10, 0, 0, 0, 0))->is_dot_entry());

  auto empty = slot;
  empty[0] = 0x00;
  EXPECT_FALSE(decode_dir_entry(empty));
  auto deleted = slot;
  deleted[0] = 0xE5;
  EXPECT_FALSE(decode_dir_entry(deleted));

  // 0x05 stands for a first byte 0xE5, in every form of the name.
  auto stored = make_entry("\x05\x9F\x83\x5C.TXT", 0x20, 0, 0, 0, 0);
  const auto kanji = decode_dir_entry(stored);
  ASSERT_TRUE(kanji);
  EXPECT_EQ(static_cast<unsigned char>(kanji->short_name.name[0]), 0xE5);
  EXPECT_EQ(kanji->bytes[0], 0xE5);
  EXPECT_EQ(kanji->short_name.up_to_spaces_with_dot(), "\xE5\x9F\x83\x5C.TXT");
  EXPECT_EQ(kanji->short_name.up_to_spaces(), "\xE5\x9F\x83\x5C.TXT");
  EXPECT_EQ(kanji->short_name.without_trailing_spaces(), "\xE5\x9F\x83\x5C.TXT");
  EXPECT_EQ(stored[0], 0x05) << "the slot itself is not changed";
}

// NAME.EXT from the two fields, each up to its first space: the display
// name keeps the dot of a blank extension, the host name does not. The
// prompt's form drops only the trailing spaces of each field.
TEST(DirEntry, DottedAndCopyNames) {
  struct Case {
    const char* raw;  // the 11 bytes of name and extension
    const char* dotted;
    const char* copy;
    const char* trimmed;
  };
  const Case cases[] = {
      {"README  TXT", "README.TXT", "README.TXT", "README.TXT"},
      {"MAKEFILE   ", "MAKEFILE.", "MAKEFILE", "MAKEFILE"},
      {"AB CD   X Y", "AB.X", "AB.X", "AB CD.X Y"},
      {"ABCDEFGHIJK", "ABCDEFGH.IJK", "ABCDEFGH.IJK", "ABCDEFGH.IJK"},
      {"readme  txt", "readme.txt", "readme.txt", "readme.txt"},
      {"A        XY", "A.", "A", "A. XY"},
      {"\x83\x5C\x83\x74\x83\x67  \x95\x5C ", "\x83\x5C\x83\x74\x83\x67.\x95\x5C", "\x83\x5C\x83\x74\x83\x67.\x95\x5C",
       "\x83\x5C\x83\x74\x83\x67.\x95\x5C"},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(std::string_view(c.raw).size(), 11u) << c.raw;
    std::array<std::uint8_t, 32> slot{};
    std::copy_n(c.raw, 11, slot.begin());
    const auto e = decode_dir_entry(slot);
    ASSERT_TRUE(e) << c.raw;
    EXPECT_EQ(e->short_name.up_to_spaces_with_dot(), c.dotted) << c.raw;
    EXPECT_EQ(e->short_name.up_to_spaces(), c.copy) << c.raw;
    EXPECT_EQ(e->short_name.without_trailing_spaces(), c.trimmed) << c.raw;
  }
}

}  // namespace
}  // namespace brv::testing
