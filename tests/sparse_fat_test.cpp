// A huge FAT32 costs what its walks touch: the FAT is read in pieces as
// entries are asked for, and the per-cluster marks are pages made on use.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "disk/raw.h"
#include "disk/volume.h"
#include "host/image_file.h"
#include "image/fat_table.h"
#include "image/image_state.h"
#include "image/open_fat_volume.h"
#include "image/unit_set.h"
#include "tests/support/wide_fat_builder.h"

namespace brv {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::WideFatBuilder;
using testing::WideLayout;

Volume volume_of(Bytes bytes) { return Volume::whole(open_raw(std::make_shared<MemoryImageFile>(std::move(bytes)))); }

TEST(UnitSet, HoldsWhatIsInsertedAndNothingPastItsBound) {
  struct Row {
    const char* what;
    std::vector<std::uint64_t> inserted;
    std::vector<std::uint64_t> erased;
    std::uint64_t asked;
    bool held;
  };
  constexpr std::uint64_t kBound = 3 * 32768 + 5;
  const Row rows[] = {
      {"empty", {}, {}, 7, false},
      {"inserted", {7}, {}, 7, true},
      {"its neighbour", {7}, {}, 8, false},
      {"the same bit of another page", {7}, {}, 32768 + 7, false},
      {"a page never touched", {40000}, {}, 70000, false},
      {"the last below the bound", {kBound - 1}, {}, kBound - 1, true},
      {"the bound itself", {kBound}, {}, kBound, false},
      {"far past the bound", {UINT64_MAX}, {}, UINT64_MAX, false},
      {"erased", {7, 9}, {7}, 7, false},
      {"kept beside one erased", {7, 9}, {7}, 9, true},
      {"erased from a page never made", {}, {70000}, 70000, false},
      {"inserted again after erased", {5, 5}, {}, 5, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    UnitSet set(kBound);
    for (const std::uint64_t u : row.inserted) set.insert(u);
    for (const std::uint64_t u : row.erased) set.erase(u);
    EXPECT_EQ(set.contains(row.asked), row.held);
    const UnitSet copy = set;
    EXPECT_EQ(copy.contains(row.asked), row.held);
  }
}

// The same FAT bytes give the same entries read whole and read in pieces,
// in any order of asking, however many pieces come and go.
TEST(LargeFat, ReadInPiecesAsReadWhole) {
  constexpr std::size_t kLead = 512;      // the FAT starts one sector in
  constexpr std::size_t kFat = 0x500006;  // 5 MiB and a bit: its last entry is cut
  Bytes image(kLead + kFat);
  std::uint32_t x = 12345;
  for (std::size_t i = kLead; i < image.size(); ++i) {
    x = x * 1103515245u + 12345u;
    image[i] = static_cast<std::uint8_t>(x >> 24);
  }
  struct Row {
    const char* what;
    std::size_t image_bytes;  // the image holds this much of itself
    Cluster last;             // of the data area
  };
  const Row rows[] = {
      {"the image holds the whole FAT", image.size(), 0x0FFFFFF5},
      {"the image ends inside the FAT", kLead + 3 * 1024 * 1024 + 100, 0x0FFFFFF5},
      {"the data area ends before the FAT", image.size(), 100000},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    Bytes held(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(row.image_bytes));
    Bytes whole_bytes(image.begin() + kLead, image.end());
    std::fill(whole_bytes.begin() + static_cast<std::ptrdiff_t>(std::min(row.image_bytes, image.size()) - kLead),
              whole_bytes.end(), std::uint8_t{0});
    const FatTable whole(FatWidth::fat32, whole_bytes, row.last);
    const FatTable pieces(volume_of(held), kLead, kFat, row.last);
    EXPECT_EQ(pieces.width(), FatWidth::fat32);
    EXPECT_EQ(pieces.highest_data_cluster(), whole.highest_data_cluster());
    std::vector<Cluster> asked;
    for (Cluster c = 0; c < kFat / 4 + 3; c += 4099) asked.push_back(c);
    for (Cluster c = kFat / 4 + 3; c > 4099; c -= 4099) asked.push_back(c);
    for (const Cluster c : {Cluster{0}, Cluster{kFat / 4 - 1}, Cluster{kFat / 4}, Cluster{0x0FFFFFFF}})
      asked.push_back(c);
    for (const Cluster c : asked) {
      SCOPED_TRACE(c);
      EXPECT_EQ(pieces.entry(c), whole.entry(c));
    }
  }
}

// A FAT32 whose FAT is too large to read whole: chains that leap across it
// are walked as the FAT says, a loop stopped at its first repeat, and an
// entry in a FAT sector the image lacks reads as free and is told.
TEST(LargeFat, ChainsAcrossAHugeFat32) {
  WideLayout layout = WideLayout::fat32();
  layout.clusters = 1u << 21;  // 8 MiB of FAT
  layout.fat_count = 1;
  struct Row {
    const char* what;
    std::uint64_t cut;  // the image's bytes after the FAT's start; 0: all of it
    std::vector<Cluster> chain;
    FileDamage last_damage;  // of the last cluster's entry
  };
  const Row rows[] = {
      {"a loop across the FAT", 0, {2000000, 900000, 1500000}, FileDamage::none},
      // Cluster 1573120's entry is at byte 6 MiB + 1024: past the cut, yet in
      // the last piece the image holds part of, so inside the FAT.
      {"a link into a FAT sector the image lacks", 6u * 1024 * 1024 + 256, {300000, 1573120}, FileDamage::not_in_image},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    WideFatBuilder disk(layout);
    const std::uint32_t file = disk.add_file(0, "FILE    BIN", "x");
    Cluster at = file;
    for (const Cluster next : row.chain) {
      disk.set_fat(at, next);
      at = next;
    }
    if (row.cut == 0) disk.set_fat(at, row.chain.front());
    Bytes bytes = disk.bytes();
    const std::uint64_t fat_start = std::uint64_t{layout.reserved_sectors} * layout.bytes_per_sector;
    if (row.cut != 0) bytes.resize(static_cast<std::size_t>(fat_start + row.cut));
    Result<FatFileSystem> opened = open_fat_volume(volume_of(bytes), false);
    ASSERT_TRUE(opened);
    const ImageState& fat = opened->fat();
    std::vector<Cluster> expected = {file};
    expected.insert(expected.end(), row.chain.begin(), row.chain.end());
    EXPECT_EQ(*fat.chain(file), expected);
    EXPECT_EQ(fat.entry_damage(file), FileDamage::none);
    EXPECT_EQ(fat.entry_damage(row.chain.back()), row.last_damage);
  }
}

}  // namespace
}  // namespace brv
