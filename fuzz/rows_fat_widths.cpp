/*
 * Appends small FAT16 and FAT32 volumes to the caller's rows as named byte images. Each row builds
 * the same directory tree afresh; the two plain rows keep it as built, while the others alter the
 * root cluster, FAT links or directory entries before taking the bytes.
 */
#include <string>

#include "fuzz/corpus_rows.h"
#include "tests/support/wide_fat_builder.h"

namespace brv::fuzz {
namespace {

using testing::make_wide_entry;
using testing::WideFatBuilder;
using testing::WideLayout;
using Bytes = std::vector<std::uint8_t>;

// Small FAT16 and FAT32 volumes: the boot sector counts clusters enough
// for the width, while a one-sector FAT describes only the first of them.
WideLayout small(int bits) {
  WideLayout l = bits == 16 ? WideLayout::fat16() : WideLayout::fat32();
  l.reserved_sectors = 1;
  // FAT32 keeps its root in a cluster chain, so only FAT16 gets fixed root entries.
  l.root_entries = bits == 16 ? 64 : 0;
  l.fat_sectors = 1;
  return l;
}

WideFatBuilder tree(int bits) {
  WideFatBuilder disk(small(bits));
  disk.add_file(0, "README.TXT", "read me\r\n");
  const std::uint32_t dir = disk.add_dir(0, "SUB");
  disk.add_file(dir, "LONG.DAT", std::string(1800, 'l'));
  const std::uint32_t deep = disk.add_dir(dir, "DEEP");
  disk.add_file(deep, "END.TXT", "end");
  return disk;
}

}  // namespace

void add_fat_width_rows(std::vector<CorpusRow>& rows) {
  rows.push_back({"fat16-tree", tree(16).bytes()});
  rows.push_back({"fat32-tree", tree(32).bytes()});
  {
    WideFatBuilder disk = tree(32);
    disk.set_root_cluster(0);
    rows.push_back({"fat32-root-cluster-0", disk.bytes()});
  }
  {
    WideFatBuilder disk = tree(32);
    disk.set_fat(2, 2);
    disk.set_fat(4, 3);
    rows.push_back({"fat32-root-and-chain-loop", disk.bytes()});
  }
  {
    WideFatBuilder disk = tree(32);
    // 0x10003 and 3 differ only in the high word; a reader that drops it lands on cluster 3.
    disk.add_entry(0, make_wide_entry("HIGH.DAT", 0x20, 0x10003, 100));
    disk.add_entry(0, make_wide_entry("UP", 0x10, 2, 0));
    rows.push_back({"fat32-high-word-and-root-cluster", disk.bytes()});
  }
  {
    WideFatBuilder disk = tree(16);
    // FAT16 uses only the low word, here 3, and that cluster then gets the bad-cluster mark.
    disk.add_entry(0, make_wide_entry("GARBAGE.DAT", 0x20, 0xABCD0003, 20));
    disk.set_fat(3, 0xFFF7);
    rows.push_back({"fat16-high-word-garbage-bad-mark", disk.bytes()});
  }
}

}  // namespace brv::fuzz
