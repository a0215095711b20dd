// FAT16 and FAT32 volumes: the entry rule of each width, the width from the
// cluster count, hostile parameter blocks and FATs, and volumes made by
// mkfs.fat and filled by mcopy, which `brv -e` must give back as mcopy does.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/console.h"
#include "disk/bytes.h"
#include "disk/raw.h"
#include "disk/volume.h"
#include "extract/extract_files.h"
#include "host/image_file.h"
#include "image/dir_walk.h"
#include "image/fat_table.h"
#include "image/open_fat_volume.h"
#include "tests/support/expected_texts.h"
#include "tests/support/fat_builder.h"
#include "tests/support/harness.h"
#include "tests/support/host_trees.h"
#include "tests/support/test_data.h"
#include "tests/support/wide_fat_builder.h"

namespace brv::testing {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Low byte first, as FAT stores its numbers. There is no range check: `b` must already reach past
// `at + 1`.
void put16le(Bytes& b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

void put32le(Bytes& b, std::size_t at, std::uint32_t v) {
  for (std::size_t i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The bytes move into a shared in-memory file that the volume reads from, so the caller's vector
// may go away.
Volume volume_of(Bytes bytes) { return Volume::whole(open_raw(std::make_shared<MemoryImageFile>(std::move(bytes)))); }

// Gives the FAT state by value, so it doesn't depend on the file system opened here, or nothing
// when the volume is refused.
std::optional<ImageState> open_bytes(Bytes bytes) {
  Result<FatFileSystem> opened = open_fat_volume(volume_of(std::move(bytes)), false);
  if (!opened) return std::nullopt;
  return opened->fat();
}

// Turns the width into text, so that a failed comparison shows "FAT16" and not a bare number.
const char* width_name(FatWidth w) {
  switch (w) {
    case FatWidth::fat12: return "FAT12";
    case FatWidth::fat16: return "FAT16";
    case FatWidth::fat32: break;
  }
  return "FAT32";
}

// --- The entry rule of each width ---------------------------------------------

TEST(FatWidths, EntryRuleOfEachWidth) {
  const Bytes fat12 = {0xF8, 0xFF, 0xFF, 0x03, 0x70, 0xFF, 0xBC, 0xFA, 0xDE};
  const Bytes fat16 = {0xF8, 0xFF, 0xFF, 0xFF, 0x03, 0x00, 0xF7, 0xFF, 0xF8, 0xFF, 0x34, 0x12, 0x00};
  const Bytes fat32 = {0xF8, 0xFF, 0xFF, 0x0F, 0xFF, 0xFF, 0xFF, 0xFF, 0x03, 0x00, 0x00, 0xF0,
                       0xF7, 0xFF, 0xFF, 0x0F, 0x78, 0x56, 0x34, 0x12, 0x00, 0x00, 0x00};
  struct Row {
    const char* what;
    FatWidth width;
    // A reference to one of the three tables above, which outlive the rows.
    const Bytes& bytes;
    Cluster cluster;
    std::optional<Cluster> entry;
  };
  // An entry counts only when all its bytes are held. FAT12 entry 6 starts at byte 6 * 3 / 2 = 9,
  // just past nine bytes. FAT16 entry 6 needs bytes 12 and 13 of 13, and FAT32 entry 5 needs 20 to
  // 23 of 23. The top four bits of a FAT32 entry are not part of its value.
  const Row rows[] = {
      {"FAT12 even entry, low 12 bits", FatWidth::fat12, fat12, 2, 0x003},
      {"FAT12 odd entry, high 12 bits", FatWidth::fat12, fat12, 3, 0xFF7},
      {"FAT12 every nibble", FatWidth::fat12, fat12, 5, 0xDEF},
      {"FAT12 entry past the bytes", FatWidth::fat12, fat12, 6, std::nullopt},
      {"FAT16 media entry", FatWidth::fat16, fat16, 0, 0xFFF8},
      {"FAT16 link", FatWidth::fat16, fat16, 2, 0x0003},
      {"FAT16 bad mark", FatWidth::fat16, fat16, 3, 0xFFF7},
      {"FAT16 end mark", FatWidth::fat16, fat16, 4, 0xFFF8},
      {"FAT16 both bytes", FatWidth::fat16, fat16, 5, 0x1234},
      {"FAT16 entry with one byte held", FatWidth::fat16, fat16, 6, std::nullopt},
      {"FAT32 media entry", FatWidth::fat32, fat32, 0, 0x0FFFFFF8},
      {"FAT32 top 4 bits of an end mark", FatWidth::fat32, fat32, 1, 0x0FFFFFFF},
      {"FAT32 top 4 bits of a link", FatWidth::fat32, fat32, 2, 0x00000003},
      {"FAT32 bad mark", FatWidth::fat32, fat32, 3, 0x0FFFFFF7},
      {"FAT32 every byte", FatWidth::fat32, fat32, 4, 0x02345678},
      {"FAT32 entry with three bytes held", FatWidth::fat32, fat32, 5, std::nullopt},
      {"FAT32 far beyond the bytes", FatWidth::fat32, fat32, 0x0FFFFFF6, std::nullopt},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    // The last cluster is given as the highest possible, so the table's bytes alone decide whether
    // an entry can be read.
    const FatTable table(row.width, row.bytes, 0x0FFFFFFF);
    EXPECT_EQ(table.entry(row.cluster), row.entry);
  }
}

// A data cluster is 2 or above, inside the data area, described by the FAT
// and below the width's bad mark.
TEST(FatWidths, DataClustersOfEachWidth) {
  struct Row {
    const char* what;
    FatWidth width;
    std::size_t fat_bytes;
    Cluster last;  // of the data area
    Cluster cluster;
    bool data;
  };
  // The smallest bound wins. A FAT of 200 bytes describes 100 FAT16 entries, 0 to 99, so 100 is
  // out although the data area runs to 4100. In the last row the data area ends at 1, below the
  // first data cluster.
  const Row rows[] = {
      {"FAT12 below the bad mark", FatWidth::fat12, 6144, 0xFFF, 0xFF6, true},
      {"FAT12 bad mark", FatWidth::fat12, 6144, 0xFFF, 0xFF7, false},
      {"FAT16 below the bad mark", FatWidth::fat16, 0x20000, 0xFFFF, 0xFFF6, true},
      {"FAT16 bad mark", FatWidth::fat16, 0x20000, 0xFFFF, 0xFFF7, false},
      {"FAT16 end mark", FatWidth::fat16, 0x20000, 0xFFFF, 0xFFF8, false},
      {"FAT16 last of the data area", FatWidth::fat16, 0x20000, 4100, 4100, true},
      {"FAT16 past the data area", FatWidth::fat16, 0x20000, 4100, 4101, false},
      {"FAT16 last the FAT describes", FatWidth::fat16, 200, 4100, 99, true},
      {"FAT16 past the FAT", FatWidth::fat16, 200, 4100, 100, false},
      {"FAT32 cluster 0", FatWidth::fat32, 400, 70000, 0, false},
      {"FAT32 cluster 1", FatWidth::fat32, 400, 70000, 1, false},
      {"FAT32 cluster 2", FatWidth::fat32, 400, 70000, 2, true},
      {"FAT32 last the FAT describes", FatWidth::fat32, 400, 70000, 99, true},
      {"FAT32 past the FAT", FatWidth::fat32, 400, 70000, 100, false},
      {"FAT32 past the data area", FatWidth::fat32, 400, 50, 51, false},
      {"FAT32 far past everything", FatWidth::fat32, 400, 70000, 0x0FFFFFF6, false},
      {"FAT32 with no data area", FatWidth::fat32, 400, 1, 2, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    // The FAT is all zeros, so the answer comes from the cluster's number and the bounds, not from
    // what its entry says.
    const FatTable table(row.width, Bytes(row.fat_bytes, 0), row.last);
    EXPECT_EQ(table.is_data_cluster(row.cluster), row.data);
  }
}

// --- The width from the cluster count ------------------------------------------

// A boot sector of 512-byte sectors, one per cluster, one reserved, one FAT
// of `fat_sectors` and a one-sector root (none on FAT32), counting
// `clusters` data clusters; the image holds the boot sector and the FAT.
Bytes counted_volume(std::uint32_t clusters, bool fat32_form, bool count_in_boot_sector = true) {
  // Four sectors whatever the cluster count, far too few for 65525 clusters: the width has to come
  // from the count and not from the size of the FAT.
  const std::uint32_t fat_sectors = 4;
  const std::uint32_t root_sectors = fat32_form ? 0 : 1;
  // Sectors ahead of the data area: the boot sector, the FAT and the root, so six, or five in
  // FAT32's form.
  const std::uint32_t front = 1 + fat_sectors + root_sectors;
  Bytes b(std::size_t{front} * 512);
  put16le(b, 11, 512);
  b[13] = 1;
  put16le(b, 14, 1);
  b[16] = 1;
  // Sixteen entries of 32 bytes fill exactly the one root sector counted above.
  put16le(b, 17, fat32_form ? 0 : 16);
  b[21] = 0xF8;
  // FAT32's form leaves the 16-bit FAT size at 22 as zero and puts a 32-bit one at 36, with the
  // root's first cluster at 44.
  if (fat32_form) {
    put32le(b, 36, fat_sectors);
    put32le(b, 44, 2);
  } else {
    put16le(b, 22, static_cast<std::uint16_t>(fat_sectors));
  }
  if (count_in_boot_sector) {
    // Adding the sectors in front makes the data area come out at exactly `clusters`, which
    // matters when one cluster more changes the width.
    put32le(b, 32, front + clusters);
  } else {
    // With no count in the boot sector, the reader must work it out from the image's length: 4084
    // clusters need 4090 sectors here.
    b.resize(std::size_t{front + clusters} * 512);  // the data area ends with the image
  }
  return b;
}

TEST(FatWidths, WidthFollowsTheClusterCount) {
  struct Row {
    const char* what;
    Bytes bytes;
    FatWidth width;
  };
  // The rows stand on both sides of the two limits: 4085 is the first FAT16 count and 65525 the
  // first FAT32 one. The form of the boot sector doesn't matter, so 4085 clusters in FAT32's form
  // still read as FAT16.
  const Row rows[] = {
      {"4084 clusters", counted_volume(4084, false), FatWidth::fat12},
      {"4085 clusters", counted_volume(4085, false), FatWidth::fat16},
      {"65524 clusters", counted_volume(65524, false), FatWidth::fat16},
      {"65525 clusters", counted_volume(65525, false), FatWidth::fat32},
      {"65525 clusters in FAT32's form", counted_volume(65525, true), FatWidth::fat32},
      {"4085 clusters in FAT32's form", counted_volume(4085, true), FatWidth::fat16},
      {"no count: 4084 clusters to the image's end", counted_volume(4084, false, false), FatWidth::fat12},
      {"no count: 4085 clusters to the image's end", counted_volume(4085, false, false), FatWidth::fat16},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    const auto image = open_bytes(row.bytes);
    ASSERT_TRUE(image);
    EXPECT_STREQ(width_name(image->fat_width()), width_name(row.width));
  }
  // The extremes of the count: no clusters at all, and the largest 32-bit number.
  EXPECT_EQ(fat_width_for(0), FatWidth::fat12);
  EXPECT_EQ(fat_width_for(0xFFFFFFFF), FatWidth::fat32);
}

// --- Which boot sectors are FAT's ------------------------------------------------

TEST(FatWidths, HoldsFatVolume) {
  Bytes no_block = FatBuilder().image();
  // Clears bytes 11 to 35, where the parameter block lies, and leaves the rest of the floppy as it
  // was.
  std::fill(no_block.begin() + 11, no_block.begin() + 36, std::uint8_t{0});
  Bytes fat16_no_root = WideFatBuilder(WideLayout::fat16()).bytes();
  // FAT16 needs a fixed root with entries, whereas FAT32 keeps its root in a chain and has a zero
  // there. Each of these changes breaks what its own form requires.
  put16le(fat16_no_root, 17, 0);
  Bytes fat32_with_root = WideFatBuilder(WideLayout::fat32()).bytes();
  put16le(fat32_with_root, 17, 512);
  Bytes fat32_no_size = WideFatBuilder(WideLayout::fat32()).bytes();
  put32le(fat32_no_size, 36, 0);
  Bytes odd_sector = WideFatBuilder(WideLayout::fat16()).bytes();
  put16le(odd_sector, 11, 1000);
  Bytes huge_sector = WideFatBuilder(WideLayout::fat16()).bytes();
  put16le(huge_sector, 11, 32768);

  struct Row {
    const char* what;
    Bytes bytes;
    bool fat;
  };
  // The question is whether the boot sector looks like FAT's, not whether the volume can be
  // opened: a sector size of 1000 is recognised here although brv refuses it later, while 32768
  // isn't recognised at all.
  const Row rows[] = {
      {"2HD floppy", FatBuilder().image(), true},
      {"FAT16", WideFatBuilder(WideLayout::fat16()).bytes(), true},
      {"FAT32", WideFatBuilder(WideLayout::fat32()).bytes(), true},
      {"a sector size brv refuses", odd_sector, true},
      {"a floppy without a parameter block", no_block, false},
      {"nothing", {}, false},
      {"FAT16 with no root entries", fat16_no_root, false},
      {"FAT32 with root entries", fat32_with_root, false},
      {"FAT32 with no FAT size", fat32_no_size, false},
      {"sector size 32768", huge_sector, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(holds_fat_volume(volume_of(row.bytes)), row.fat);
  }
}

// --- Hostile volumes --------------------------------------------------------------

struct HostileRow {
  const char* what;
  // A function and not the bytes themselves, so each volume is built when its row runs and the
  // large ones aren't all held together.
  std::function<Bytes()> bytes;
  bool opens = true;
  FileDamage root_damage = FileDamage::none;
  std::vector<std::string> root_names = {};
  // The chain of the first file in the root, from its first cluster as the
  // image joins it, as far as the file's size needs it.
  std::vector<Cluster> first_file_chain = {};
  // Zero means that the full walk gives the same length as `first_file_chain`.
  std::size_t whole_chain = 0;  // the length of that chain walked to its end, when it runs past the size
};

// A FAT16 or FAT32 volume with one file of three clusters, changed by `hurt`.
std::function<Bytes()> hurt(WideLayout layout, std::function<void(WideFatBuilder&, std::uint32_t file)> change) {
  // Layout and change are captured by value, because the function is called long after hurt() has
  // returned.
  return [layout, change] {
    WideFatBuilder disk(layout);
    // Seven bytes short of three clusters, so the file still needs all three. Its first cluster is
    // 2 on FAT16 but 3 on FAT32, where the root takes cluster 2.
    const std::uint32_t file = disk.add_file(0, "A.DAT", std::string(3 * disk.cluster_size() - 7, 'a'));
    change(disk, file);
    return disk.bytes();
  };
}

// Sets the high word of the first root slot's first cluster.
void set_high_word(WideFatBuilder& disk, bool fat32, std::uint16_t high) {
  // The FAT16 root follows one reserved sector and two FATs of 512-byte sectors; the FAT32 root is
  // cluster 2. The high word lies 20 bytes into a slot.
  const std::uint64_t root = fat32 ? disk.cluster_offset(2) : (1 + 2 * std::uint64_t{disk.sectors_per_fat()}) * 512;
  put16le(disk.bytes(), static_cast<std::size_t>(root + 20), high);
}

TEST(FatWidths, HostileVolumesNeitherCrashNorHangNorOverspend) {
  const WideLayout f16 = WideLayout::fat16();
  const WideLayout f32 = WideLayout::fat32();
  const auto none = [](WideFatBuilder&, std::uint32_t) {};
  const std::vector<std::string> a = {"A.DAT"};
  // A link to a cluster that holds no data ends the chain without failing the walk: linking
  // FAT16's cluster 3 to 4102 leaves {2, 3}. A loop from the third cluster goes unnoticed, since
  // three clusters cover the size. The high word 0xABCD puts the first cluster outside the data
  // area on FAT32, which gives an empty chain; FAT16 ignores it.
  const HostileRow rows[] = {
      {"sound FAT16", hurt(f16, none), true, FileDamage::none, a, {2, 3, 4}},
      {"sound FAT32", hurt(f32, none), true, FileDamage::none, a, {3, 4, 5}},
      {"sector size 0", hurt(f16, [](WideFatBuilder& d, std::uint32_t) { d.set_bytes_per_sector(0); }), false},
      {"sector size 32768", hurt(f32, [](WideFatBuilder& d, std::uint32_t) { d.set_bytes_per_sector(32768); }), false},
      {"FAT32 root cluster 0", hurt(f32, [](WideFatBuilder& d, std::uint32_t) { d.set_root_cluster(0); }), true,
       FileDamage::directory_lost},
      {"FAT32 root cluster 1", hurt(f32, [](WideFatBuilder& d, std::uint32_t) { d.set_root_cluster(1); }), true,
       FileDamage::directory_lost},
      {"FAT32 root cluster past the data area",
       hurt(f32, [](WideFatBuilder& d, std::uint32_t) { d.set_root_cluster(65602); }), true,
       FileDamage::directory_lost},
      {"FAT32 root cluster of all ones",
       hurt(f32, [](WideFatBuilder& d, std::uint32_t) { d.set_root_cluster(0xFFFFFFFF); }), true,
       FileDamage::directory_lost},
      {"FAT16 chain loops",
       hurt(f16, [](WideFatBuilder& d, std::uint32_t f) { d.set_fat(f + 2, f); }),
       true,
       FileDamage::none,
       a,
       {2, 3, 4}},
      {"FAT32 chain loops",
       hurt(f32, [](WideFatBuilder& d, std::uint32_t f) { d.set_fat(f + 2, f + 1); }),
       true,
       FileDamage::none,
       a,
       {3, 4, 5}},
      {"FAT32 root chain loops onto itself",
       hurt(f32, [](WideFatBuilder& d, std::uint32_t) { d.set_fat(2, 2); }),
       true,
       FileDamage::none,
       a,
       {3, 4, 5}},
      {"FAT16 chain runs past the data area",
       hurt(f16, [](WideFatBuilder& d, std::uint32_t f) { d.set_fat(f + 1, 4102); }),
       true,
       FileDamage::none,
       a,
       {2, 3}},
      {"FAT32 chain runs past the data area",
       hurt(f32, [](WideFatBuilder& d, std::uint32_t f) { d.set_fat(f + 1, 65602); }),
       true,
       FileDamage::none,
       a,
       {3, 4}},
      {"FAT32 link with its top 4 bits set",
       hurt(f32, [](WideFatBuilder& d, std::uint32_t f) { d.set_fat(f, 0xF0000000u | (f + 1)); }),
       true,
       FileDamage::none,
       a,
       {3, 4, 5}},
      {"FAT32 bad mark in the chain",
       hurt(f32, [](WideFatBuilder& d, std::uint32_t f) { d.set_fat(f, 0x0FFFFFF7); }),
       true,
       FileDamage::none,
       a,
       {3}},
      {"FAT16 high word of the first cluster is ignored",
       hurt(f16, [](WideFatBuilder& d, std::uint32_t) { set_high_word(d, false, 0xABCD); }),
       true,
       FileDamage::none,
       a,
       {2, 3, 4}},
      {"FAT32 high word of the first cluster counts",
       hurt(f32, [](WideFatBuilder& d, std::uint32_t) { set_high_word(d, true, 0xABCD); }),
       true,
       FileDamage::none,
       a,
       {}},
      // FATs that end past the sectors the boot sector counts: no FAT at all.
      {"FAT32 sectors per FAT huge against a tiny file",
       hurt(f32, [](WideFatBuilder& d, std::uint32_t) { d.set_sectors_per_fat(0xFFFFFFFF); }), false},
      {"FAT16 sectors per FAT huge against a tiny file",
       hurt(f16, [](WideFatBuilder& d, std::uint32_t) { d.set_sectors_per_fat(0xFFFF); }), false},
      {"FAT32 total sectors huge",
       hurt(f32, [](WideFatBuilder& d, std::uint32_t) { d.set_total_sectors(0xFFFFFFFF); }),
       true,
       FileDamage::none,
       a,
       {3, 4, 5}},
      {"FAT16 FAT and total huge: read as FAT32",
       hurt(f16,
            [](WideFatBuilder& d, std::uint32_t) {
              // With the huge FAT size alone the FATs would end past the volume and it would be
              // refused, as in the row further up. Raising the total as well makes them fit, and
              // the cluster count that follows makes it FAT32, whose root then can't be found.
              d.set_sectors_per_fat(0xFFFF);
              d.set_total_sectors(0xFFFFFFFF);
            }),
       true, FileDamage::directory_lost},
      {"FAT32 every entry links to the next, to the end of the FAT",
       hurt(f32,
            [](WideFatBuilder& d, std::uint32_t f) {
              // The links lead from 3 through 65601, the last data cluster, which is 65599
              // clusters in all, while the file still needs only three of them.
              for (std::uint32_t c = f; c < 65601; ++c) d.set_fat(c, c + 1);
            }),
       true,
       FileDamage::none,
       a,
       {3, 4, 5},
       65601 - 3 + 1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    const Bytes bytes = row.bytes();
    auto image = open_bytes(bytes);
    ASSERT_EQ(image.has_value(), row.opens);
    // A refused volume has nothing more to check; the assertion above already made sure that the
    // refusal was expected.
    if (!image) continue;

    // What the image keeps per cluster (the FAT, the walk's marks, the
    // copy's claims) is sized by the clusters the FAT it read describes,
    // and that FAT by what the file holds.
    const unsigned bits = image->fat_width() == FatWidth::fat32 ? 32 : 16;
    // For 65601 clusters of 32 bits this comes to 262404 bytes, which must be covered by the
    // file's length plus 64 KiB. A boot sector that claims a huge FAT would break the bound if its
    // claim were believed.
    EXPECT_LE(std::uint64_t{image->highest_data_cluster()} * bits / 8, bytes.size() + 64 * 1024);

    std::vector<std::string> names;
    std::optional<DirEntry> first_file;
    const FileDamage damage = walk_directory(*image, kRootCluster, [&](const DirEntry& e) {
      names.push_back(e.short_name.up_to_spaces());
      if (!first_file && !e.is_directory() && !e.is_volume()) first_file = e;
      // Stops a walk that goes round in a directory from running for ever; the names gathered so
      // far then fail the comparison.
      return names.size() > 1000 ? WalkStep::stop : WalkStep::next;
    });
    EXPECT_EQ(damage, row.root_damage);
    EXPECT_EQ(names, row.root_names);
    if (first_file) {
      // The first chain stops where the size is covered, the second runs on to its own end or to a
      // repeated cluster, so the two differ when the FAT links more than the file needs.
      EXPECT_EQ(*image->file_chain(*first_file), row.first_file_chain);
      const auto whole = image->chain(image->first_cluster(*first_file));
      EXPECT_EQ(whole->size(), row.whole_chain != 0 ? row.whole_chain : row.first_file_chain.size());
    }

    MemoryTree tree;
    auto dest = memory_destination(tree, "./");
    StringSink out;
    ScriptInput in;
    Console console(out, in, false);
    // The result is not checked: what counts is that the copy returns for each volume that opens,
    // damaged or not.
    extract_files(FatFileSystem(*image), console, "*", kRootDirectory, *dest);
    console.finish();
  }
}

// A chain walked for a file stops where its size is covered, so a file
// costs what it holds however far its chain runs; walked whole, the same
// chain is longer. A directory is read up to the 65536 entries FAT allows.
TEST(FatWidths, WalksStopAtWhatTheEntryCanHold) {
  WideLayout layout = WideLayout::fat16();
  // Keeps the bytes of the clusters in the builder, so that a directory this long can really be
  // read.
  layout.held_clusters = 4100;
  WideFatBuilder disk(layout);
  const std::uint32_t dir = disk.add_dir(0, "HUGE");
  for (std::uint32_t c = dir; c < 4101; ++c) disk.set_fat(c, c + 1);  // the directory's chain runs to the end
  disk.add_entry(0, make_wide_entry("TAIL.DAT", 0x20, 100, 1000));    // two clusters of that chain
  auto image = open_bytes(disk.bytes());
  ASSERT_TRUE(image);
  std::optional<DirEntry> tail;
  walk_directory(*image, kRootCluster, [&](const DirEntry& e) {
    if (e.short_name.up_to_spaces() == "TAIL.DAT") tail = e;
    return WalkStep::next;
  });
  ASSERT_TRUE(tail);
  // 1000 bytes take two clusters of 512, so the walk ends after 101 although the FAT links on to
  // 4101.
  EXPECT_EQ(*image->file_chain(*tail), (std::vector<Cluster>{100, 101}));
  // The same start without a size: 100 to 4101 inclusive are 4002 clusters.
  EXPECT_EQ(image->chain(100)->size(), 4101u - 100u + 1u);

  // Counts the blocks that can be read before the directory's end. The limit of 10000 keeps the
  // loop finite should the bound ever fail; the expected count is 65536 * 32 / 512 = 4096.
  std::uint32_t blocks = 0;
  while (image->read_block(dir, blocks) && blocks < 10000) ++blocks;
  EXPECT_EQ(blocks, 65536u * 32 / 512);
  EXPECT_EQ(image->directory_clusters(dir)->size(), 4096u);
}

// A directory is read up to the 65536 entries FAT allows, 4096 clusters of
// 512 bytes; a chain that runs on past them is damage, said by the walk, by
// dir and by a copy. A chain that ends at the bound, or turns back into
// itself there, is whole.
struct BoundRow {
  // A directory whose chain ends at, just past or well past the largest allowed length, with the
  // damage expected of it.
  const char* what;
  int bits;
  std::uint32_t clusters;  // of the directory's chain, from its first
  int after;               // what the last one's FAT entry holds: -1 the end, -2 the first cluster, else a cluster
  FileDamage damage;
};

TEST(FatWidths, ADirectoryPastItsBoundIsDamaged) {
  // The damage needs a further data cluster behind the 4096th. At the bound itself, an end mark, a
  // link back to the start and a number that is no data cluster all count as an end.
  const BoundRow rows[] = {
      {"FAT16, ends at the bound", 16, 4096, -1, FileDamage::none},
      {"FAT16, turns back at the bound", 16, 4096, -2, FileDamage::none},
      {"FAT16, a cluster past the bound", 16, 4097, -1, FileDamage::directory_too_long},
      {"FAT16, runs to the end of the disk", 16, 4098, -1, FileDamage::directory_too_long},
      {"FAT16, points past the FAT at the bound", 16, 4096, 0xFFF0, FileDamage::none},
      {"FAT32 root, a cluster past the bound", 32, 4097, -1, FileDamage::directory_too_long},
      {"FAT32 root, ends at the bound", 32, 4096, -1, FileDamage::none},
  };
  const std::string too_long = note_text(damage_message(FileDamage::directory_too_long));
  for (const BoundRow& row : rows) {
    SCOPED_TRACE(row.what);
    WideLayout layout = row.bits == 16 ? WideLayout::fat16() : WideLayout::fat32();
    layout.held_clusters = 4100;
    WideFatBuilder disk(layout);
    // FAT16 has a fixed root, so a sub-directory takes the long chain. On FAT32 the root is itself
    // a chain and starts at cluster 2.
    const std::uint32_t dir = row.bits == 16 ? disk.add_dir(0, "HUGE") : 2;
    // Added before the links are laid, which then run over FIRST.TXT's own cluster too, so its
    // text can be read as a slot. That is why the names are counted one by one below and not
    // compared as a list.
    disk.add_file(dir, "FIRST.TXT", "first");
    // Last cluster of the chain, counting `dir` as the first: a chain of 4096 that starts at 2
    // ends at 4097.
    const std::uint32_t last = dir + row.clusters - 1;
    for (std::uint32_t c = dir; c < last; ++c) disk.set_fat(c, c + 1);
    const std::uint32_t end = row.bits == 16 ? 0xFFFF : 0x0FFFFFFF;
    disk.set_fat(last, row.after == -1 ? end : row.after == -2 ? dir : static_cast<std::uint32_t>(row.after));
    // A slot in the first cluster past the bound, never read.
    const auto slot = make_wide_entry("PAST.TXT", 0x20, 0, 0);
    // Indexes in the chain start at 0, so `dir + 4096` is the 4097th cluster. The slot is written
    // in every row, also where the chain doesn't reach it.
    std::copy(slot.begin(), slot.end(),
              disk.bytes().begin() + static_cast<std::ptrdiff_t>(disk.cluster_offset(dir + 4096)));
    const Bytes bytes = disk.bytes();

    auto image = open_bytes(bytes);
    ASSERT_TRUE(image);
    std::vector<std::string> names;
    const FileDamage damage = walk_directory(*image, row.bits == 16 ? dir : kRootCluster, [&](const DirEntry& e) {
      names.push_back(e.short_name.up_to_spaces());
      return WalkStep::next;
    });
    EXPECT_EQ(damage, row.damage);
    EXPECT_EQ(std::count(names.begin(), names.end(), "PAST.TXT"), 0);
    EXPECT_EQ(std::count(names.begin(), names.end(), "FIRST.TXT"), 1);

    ShellRig rig;
    rig.host.images["X.IMG"] = bytes;
    // The FAT16 directory has to be entered first; the FAT32 one is the root, where the shell
    // starts.
    const std::string cd = row.bits == 16 ? "cd HUGE\n" : "";
    const std::string out = rig.run("X.IMG", cd + "dir\ncopy * out\nend\n");
    const bool damaged = row.damage != FileDamage::none;
    // Twice, because `dir` and `copy` each walk the directory and each must report it once. The
    // damage doesn't keep the files within the bound from being copied.
    EXPECT_EQ(count_of(out, "-- " + too_long + " --\n"), damaged ? 2u : 0u) << out;
    EXPECT_EQ(rig.host.tree.files.count("out/FIRST.TXT"), 1u);
    if (row.bits == 16) {
      // -e copies the tree from the root: the directory is named.
      ShellRig whole;
      whole.host.images["X.IMG"] = bytes;
      const std::string copied = whole.run("X.IMG", "copy * out\nend\n");
      // Here the long directory is met as an entry, so the note follows its name, and it must come
      // only once.
      EXPECT_EQ(count_of(copied, "\"HUGE\" " + too_long + "\n"), damaged ? 1u : 0u) << copied;
      EXPECT_EQ(whole.host.tree.files.count("out/HUGE/FIRST.TXT"), 1u);
    }
  }
}

// A FAT16 sub-directory whose ".." holds 0 leads back to the root, and so
// does one on FAT32; an entry that names the FAT32 root's own cluster is a
// directory copied before, never copied again.
TEST(FatWidths, DotDotAndTheFat32RootCluster) {
  WideFatBuilder disk(WideLayout::fat32());
  const std::uint32_t sub = disk.add_dir(0, "SUB");
  disk.add_file(sub, "IN.TXT", "in");
  // An entry inside SUB that points at cluster 2, where the root itself begins. Following it would
  // copy the whole tree again inside itself.
  disk.add_entry(sub, make_wide_entry("ROOT", 0x10, 2, 0));
  auto image = open_bytes(disk.bytes());
  ASSERT_TRUE(image);
  std::vector<Cluster> dotdot;
  walk_directory(*image, sub, [&](const DirEntry& e) {
    if (e.short_name.up_to_spaces() == "..") dotdot.push_back(image->first_cluster(e));
    return WalkStep::next;
  });
  // Comparing the whole list also makes sure that ".." was seen exactly once. The stored 0 must
  // come out as the root's own identifier.
  EXPECT_EQ(dotdot, std::vector<Cluster>{kRootCluster});

  MemoryTree tree;
  auto dest = memory_destination(tree, "./");
  StringSink out;
  ScriptInput in;
  Console console(out, in, false);
  // True is expected even though ROOT is left out: an entry refused for sharing clusters is
  // reported but isn't a failure of the copy.
  EXPECT_TRUE(extract_files(FatFileSystem(*image), console, "*", kRootDirectory, *dest));
  console.finish();
  EXPECT_EQ(tree.files.count("./SUB/IN.TXT"), 1u);
  EXPECT_EQ(tree.dirs.count("./SUB/ROOT"), 0u);
  EXPECT_NE(out.text.find("\"ROOT\" shares its clusters with a directory copied before it; not copied."),
            std::string::npos)
      << out.text;
}

// --- Volumes made by mkfs.fat -------------------------------------------------------

// A host tree of 8.3 names: files of one and of many clusters, an empty
// one, sub-directories, a directory of more entries than a cluster holds,
// and times of their own.
std::string make_source_tree(const std::string& dir) {
  const std::string src = dir + "/src";
  fs::create_directories(src + "/DOCS/SUB");
  fs::create_directories(src + "/MANY");
  write_text(src + "/README.TXT", "read me\r\n");
  write_text(src + "/BIG.DAT", contents_of(300 * 1024 + 5, 7));
  write_text(src + "/EMPTY.DAT", "");
  write_text(src + "/DOCS/NOTE.DOC", contents_of(5000, 3));
  write_text(src + "/DOCS/SUB/DEEP.TXT", "deep");
  // Forty entries with "." and ".." take 42 * 32 = 1344 bytes, more than a cluster of 512 or 1024
  // holds. Starting at 100 keeps all the names equally long.
  for (int i = 0; i < 40; ++i) write_text(src + "/MANY/F" + std::to_string(100 + i) + ".TXT", std::to_string(i));
  // Converts a UTC date to the file clock. The seconds used are all even, so FAT's two-second
  // steps keep them exactly.
  const auto at = [](int y, int mo, int d, int h, int mi, int s) {
    return fs::file_time_type::clock::from_sys(std::chrono::sys_seconds{std::chrono::seconds{utc(y, mo, d, h, mi, s)}});
  };
  // The times are set after all the writing, since a later write would replace them. The files in
  // MANY keep the time they were written.
  fs::last_write_time(src + "/README.TXT", at(1994, 4, 4, 4, 4, 4));
  fs::last_write_time(src + "/BIG.DAT", at(1998, 12, 31, 23, 59, 58));
  fs::last_write_time(src + "/EMPTY.DAT", at(1990, 1, 1, 0, 0, 0));
  fs::last_write_time(src + "/DOCS/NOTE.DOC", at(2001, 2, 3, 4, 5, 6));
  fs::last_write_time(src + "/DOCS/SUB/DEEP.TXT", at(2007, 7, 7, 7, 7, 8));
  return src;
}

struct MadeVolume {
  const char* what;
  int bits;
  int sector_size;
  int sectors_per_cluster;
  int megabytes;
};

TEST(FatWidths, ExtractGivesWhatMcopyTakesFromMkfsVolumes) {
  if (!have_mtools()) GTEST_SKIP() << "mtools or dosfstools is not installed";
  const std::string dir = make_temp_dir();
  const std::string src = make_source_tree(dir);
  // The sizes have to suit the width, which follows the cluster count: 16 MiB in clusters of 2048
  // bytes gives about 8192, well inside FAT16, and 48 MiB in clusters of 512 about 98304, above
  // the FAT32 limit.
  const MadeVolume volumes[] = {
      {"FAT16, 512-byte sectors", 16, 512, 4, 16},   {"FAT16, 1024-byte sectors", 16, 1024, 2, 32},
      {"FAT16, 2048-byte sectors", 16, 2048, 1, 32}, {"FAT32, 512-byte sectors", 32, 512, 1, 48},
      {"FAT32, 1024-byte sectors", 32, 1024, 1, 96},
  };
  for (const auto& v : volumes) {
    SCOPED_TRACE(v.what);
    const std::string name = "V" + std::to_string(v.bits) + "_" + std::to_string(v.sector_size);
    const std::string image = dir + "/" + name + ".IMG";
    { std::ofstream(image, std::ios::binary); }
    // Shifting by 20 turns megabytes into bytes. Growing the empty file leaves it filled with
    // zeros for mkfs.fat to write on.
    fs::resize_file(image, std::uintmax_t{static_cast<unsigned>(v.megabytes)} << 20);
    ASSERT_EQ(run_quiet({"/usr/sbin/mkfs.fat", "-F", std::to_string(v.bits), "-S", std::to_string(v.sector_size), "-s",
                         std::to_string(v.sectors_per_cluster), image}),
              0);
    // Copies the tree with its sub-directories (-s) and its times (-m) into the image's root; `-D
    // o` overwrites on a name clash instead of asking.
    ASSERT_EQ(run_mcopy({"-s", "-m", "-D", "o", "-i", image, src + "/README.TXT", src + "/BIG.DAT", src + "/EMPTY.DAT",
                         src + "/DOCS", src + "/MANY", "::/"},
                        dir),
              0);
    // The reference is what mcopy reads back from the same image, not the source tree, so anything
    // the image itself can't hold affects both sides alike.
    const std::string reference = dir + "/mcopy-" + name;
    fs::create_directories(reference);
    ASSERT_EQ(run_mcopy({"-s", "-m", "-i", image, "::*", reference + "/"}, dir), 0);
    // Guards the comparison below: two empty trees would be equal as well.
    ASSERT_EQ(tree_of(reference).count("DOCS/SUB/DEEP.TXT"), 1u);

    const std::string out = dir + "/brv-" + name;
    // FAT times carry no zone, so TZ is fixed for brv to give the host files definite times.
    const ProcessResult r = run_brv({"-e" + out, image}, "", {"LC_ALL=C.UTF-8", "LANGUAGE=ja_JP.UTF-8", "TZ=UTC"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(tree_of(out), tree_of(reference));

    // The report gives the boot sector's own values: FAT32's 32-bit FAT
    // size and no root entries.
    const std::string boot = read_all(image).substr(0, 64);
    const Bytes b(boot.begin(), boot.end());
    // A zero in the 16-bit field at 22 means that the size is in the 32-bit field at 36, as on
    // FAT32.
    const std::uint32_t fat_size = read_le16(b, 22) != 0 ? read_le16(b, 22) : read_le32(b, 36);
    EXPECT_NE(r.out.find(geometry_report(v.sector_size, v.sectors_per_cluster, read_le16(b, 14), b[16],
                                         static_cast<int>(fat_size), v.bits == 32 ? 0 : read_le16(b, 17))),
              std::string::npos)
        << r.out;
  }
}

// Files past cluster 65535 of a FAT32 volume need the high word of their
// first cluster: a sparse image whose data lies there, read by brv as
// mcopy reads it.
TEST(FatWidths, Fat32FilesBeyondCluster65535) {
  WideLayout layout = WideLayout::fat32();
  // Data clusters are numbered from 2, so 0x20010 of them end at 0x20011; the file is later cut at
  // the offset of 0x20012, one past the last.
  layout.clusters = 0x20010;
  WideFatBuilder disk(layout);
  // Without its high word this would be cluster 4, a valid but wrong place, so the file's contents
  // show whether the word was used.
  const std::uint32_t late = 0x10004;
  const std::uint32_t sub = 0x1FFF0;
  const std::string text = contents_of(1300, 9);  // three clusters
  // The chain goes 0x10004, 0x1FFFE, 0x10005: far forward and then back, so the three clusters
  // can't be read as one stretch and the full 32-bit links are needed.
  disk.set_fat(late, 0x1FFFE);
  disk.set_fat(0x1FFFE, 0x10005);
  disk.set_fat(0x10005, 0x0FFFFFFF);
  disk.set_fat(sub, 0x0FFFFFFF);
  disk.add_entry(0, make_wide_entry("LATE.TXT", 0x20, late, static_cast<std::uint32_t>(text.size()),
                                    dos_date(1999, 9, 9), dos_time(9, 9, 8)));
  disk.add_entry(0, make_wide_entry("FAR", 0x10, sub, 0, dos_date(1998, 8, 8), dos_time(8, 8, 8)));

  const std::string dir = make_temp_dir();
  const std::string image = dir + "/FAR32.IMG";
  write_file(image, disk.bytes());
  // Writes into the existing image without cutting it. Going past its end lengthens it and leaves
  // a hole, which keeps a volume of over 64 MiB cheap. A failed assertion leaves only this lambda,
  // not the test.
  const auto put = [&](std::uint32_t cluster, const std::string& bytes) {
    const int fd = ::open(image.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(disk.cluster_offset(cluster))),
              static_cast<ssize_t>(bytes.size()));
    ::close(fd);
  };
  put(late, text.substr(0, 512));
  put(0x1FFFE, text.substr(512, 512));
  // The last 276 of the 1300 bytes; the rest of that cluster is never written.
  put(0x10005, text.substr(1024));
  // Three raw slots make up the directory FAR. The ".." holds 0 for the root, and IN.TXT is empty,
  // so it needs no cluster.
  std::string slots;
  for (const auto& slot : {make_wide_entry(".", 0x10, sub, 0), make_wide_entry("..", 0x10, 0, 0),
                           make_wide_entry("IN.TXT", 0x20, 0, 0, dos_date(2000, 1, 2), dos_time(3, 4, 6))})
    slots.append(reinterpret_cast<const char*>(slot.data()), slot.size());
  put(sub, slots);
  // The volume ends where the boot sector says, past the last cluster.
  fs::resize_file(image, disk.cluster_offset(0x20012));

  const std::string out = dir + "/out";
  const ProcessResult r = run_brv({"-e" + out, image}, "", {"LC_ALL=C.UTF-8", "LANGUAGE=ja_JP.UTF-8", "TZ=UTC"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(read_all(out + "/LATE.TXT"), text);
  EXPECT_TRUE(fs::exists(out + "/FAR/IN.TXT"));
  // Without mtools the checks above still count, so the test ends here as passed and isn't
  // skipped.
  if (!have_mtools()) return;
  const std::string reference = dir + "/mcopy";
  fs::create_directories(reference);
  ASSERT_EQ(run_mcopy({"-s", "-m", "-i", image, "::*", reference + "/"}, dir), 0);
  EXPECT_EQ(tree_of(out), tree_of(reference));
}

}  // namespace
}  // namespace brv::testing
