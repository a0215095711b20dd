/*
 * Builds FAT16 and FAT32 images in memory, for volumes that may declare more clusters than the
 * buffer holds. The constructor fixes the layout, writes the boot record and starts the FATs;
 * add_file and add_dir then take clusters from allocate and record them through add_entry.
 * Clusters are handed out in rising order from next_free_ and never given back. The setters at the
 * end overwrite boot record fields only, so the builder keeps working with the layout it began
 * with.
 */
#include "tests/support/wide_fat_builder.h"

#include "tests/support/fat_builder.h"

#include <algorithm>
#include <stdexcept>

namespace brv::testing {
namespace {

// Little-endian; bits above the low 16 are dropped.
void put16(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}

void put32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// FAT32 entries use 28 bits, so the top four stay clear.
std::uint32_t end_mark(int bits) { return bits == 16 ? 0xFFFFu : 0x0FFFFFFFu; }

}  // namespace

std::array<std::uint8_t, 32> make_wide_entry(std::string_view name, std::uint8_t attribute, std::uint32_t first_cluster,
                                             std::uint32_t size, std::uint16_t date, std::uint16_t time) {
  std::array<std::uint8_t, 32> e =
      make_entry(name, attribute, date, time, static_cast<std::uint16_t>(first_cluster & 0xFFFFu), size);
  // The cluster number is split: 0x00012345 puts 0x2345 in the usual field and 0x0001 at offset
  // 20.
  put16(&e[20], first_cluster >> 16);
  return e;
}

WideFatBuilder::WideFatBuilder(WideLayout layout) : l_(layout) {
  if (l_.bits != 16 && l_.bits != 32) throw std::invalid_argument("a FAT of 16 or 32 bits");
  // Two more entries than clusters, as entries 0 and 1 stand for none. With 32 bits, 70000
  // clusters need 280008 bytes, or 547 sectors of 512.
  const std::uint64_t fat_bytes = (std::uint64_t{l_.clusters} + 2) * static_cast<unsigned>(l_.bits / 8);
  sectors_per_fat_ = l_.fat_sectors != 0
                         ? l_.fat_sectors
                         : static_cast<std::uint32_t>((fat_bytes + l_.bytes_per_sector - 1) / l_.bytes_per_sector);
  // The offset one past the last FAT copy; it depends on sectors_per_fat_, so that is set first.
  root_area_ = fat_offset(l_.fat_count);
  // Rounded up to whole sectors: 500 entries take 16000 bytes, so 16384 with 512-byte sectors.
  const std::uint64_t root_bytes =
      (std::uint64_t{l_.root_entries} * 32 + l_.bytes_per_sector - 1) / l_.bytes_per_sector * l_.bytes_per_sector;
  // Only held_clusters get space, while the boot record declares all of `clusters`. The zero fill
  // matters: it marks FAT entries and directory slots as free.
  disk_.resize(static_cast<std::size_t>(root_area_ + root_bytes + std::uint64_t{l_.held_clusters} * cluster_size()));

  std::uint8_t* boot = disk_.data();
  boot[0] = 0xEB;
  boot[1] = 0x58;
  boot[2] = 0x90;
  std::copy_n("BRVTEST ", 8, boot + 3);
  put16(boot + 11, l_.bytes_per_sector);
  boot[13] = l_.sectors_per_cluster;
  put16(boot + 14, l_.reserved_sectors);
  boot[16] = l_.fat_count;
  put16(boot + 17, l_.root_entries);
  boot[21] = 0xF8;
  const std::uint64_t total = root_area_ / l_.bytes_per_sector + root_bytes / l_.bytes_per_sector +
                              std::uint64_t{l_.clusters} * l_.sectors_per_cluster;
  // The 16-bit field is used when the total fits; otherwise it stays 0 and the 32-bit field holds
  // the total.
  if (total < 0x10000) {
    put16(boot + 19, static_cast<std::uint32_t>(total));
  } else {
    put32(boot + 32, static_cast<std::uint32_t>(total));
  }
  if (l_.bits == 16) {
    put16(boot + 22, sectors_per_fat_);
  } else {
    put32(boot + 36, sectors_per_fat_);
    put32(boot + 44, 2);
  }
  // A smaller first sector ends before offset 510, so it gets no signature.
  if (l_.bytes_per_sector >= 512) {
    boot[510] = 0x55;
    boot[511] = 0xAA;
  }
  set_fat(0, l_.bits == 16 ? 0xFFF8u : 0x0FFFFFF8u);
  set_fat(1, end_mark(l_.bits));
  // Must be the first allocation: the boot record and add_entry both take cluster 2 as the root.
  if (l_.bits == 32) allocate(1);  // the root's cluster
}

std::uint64_t WideFatBuilder::fat_offset(int copy) const {
  return (std::uint64_t{l_.reserved_sectors} + std::uint64_t{sectors_per_fat_} * static_cast<unsigned>(copy)) *
         l_.bytes_per_sector;
}

std::uint32_t WideFatBuilder::cluster_size() const {
  return std::uint32_t{l_.bytes_per_sector} * l_.sectors_per_cluster;
}

// Clusters count from 2, so a lower number is not valid here. With 4096-byte clusters, cluster 5
// begins 12288 bytes after the data area's start.
std::uint64_t WideFatBuilder::cluster_offset(std::uint32_t cluster) const {
  const std::uint64_t root_bytes =
      (std::uint64_t{l_.root_entries} * 32 + l_.bytes_per_sector - 1) / l_.bytes_per_sector * l_.bytes_per_sector;
  return root_area_ + root_bytes + std::uint64_t{cluster - 2} * cluster_size();
}

// Writes every FAT copy, keeping them equal. The entry must fit both the FAT's size and the
// buffer, so a write cannot run on into the next copy or the data.
void WideFatBuilder::set_fat(std::uint32_t cluster, std::uint32_t value) {
  const unsigned width = static_cast<unsigned>(l_.bits / 8);
  if ((std::uint64_t{cluster} + 1) * width > std::uint64_t{sectors_per_fat_} * l_.bytes_per_sector)
    throw std::out_of_range("FAT entry outside the FAT");
  for (int copy = 0; copy < l_.fat_count; ++copy) {
    const std::uint64_t at = fat_offset(copy) + std::uint64_t{cluster} * width;
    if (at + width > disk_.size()) throw std::out_of_range("FAT entry outside the image");
    if (width == 2) {
      put16(&disk_[static_cast<std::size_t>(at)], value);
    } else {
      put32(&disk_[static_cast<std::size_t>(at)], value);
    }
  }
}

std::uint32_t WideFatBuilder::allocate(std::size_t clusters) {
  const std::uint32_t first = next_free_;
  // Checked before any entry is written, so a request for too many clusters leaves the FAT
  // unchanged.
  if (first - 2 + clusters > l_.held_clusters) throw std::length_error("the image holds too few clusters");
  for (std::size_t i = 0; i < clusters; ++i) {
    const std::uint32_t c = first + static_cast<std::uint32_t>(i);
    // Each cluster points to the next: three clusters from 5 give 5→6, 6→7, and 7 the end mark.
    set_fat(c, i + 1 == clusters ? end_mark(l_.bits) : c + 1);
  }
  next_free_ = first + static_cast<std::uint32_t>(clusters);
  return first;
}

std::uint32_t WideFatBuilder::add_file(std::uint32_t dir, std::string_view name, std::string_view contents,
                                       std::uint16_t date, std::uint16_t time) {
  const std::size_t clusters = (contents.size() + cluster_size() - 1) / cluster_size();
  // An empty file takes no cluster and has first cluster 0, which is also what the caller gets
  // back.
  const std::uint32_t first = clusters == 0 ? 0 : allocate(clusters);
  if (clusters != 0)
    std::copy(contents.begin(), contents.end(), disk_.begin() + static_cast<std::ptrdiff_t>(cluster_offset(first)));
  add_entry(dir, make_wide_entry(name, 0x20, first, static_cast<std::uint32_t>(contents.size()), date, time));
  return first;
}

std::uint32_t WideFatBuilder::add_dir(std::uint32_t dir, std::string_view name) {
  const std::uint32_t first = allocate(1);
  add_entry(dir, make_wide_entry(name, 0x10, first, 0));
  add_entry(first, make_wide_entry(".", 0x10, first, 0));
  // For a directory in the root, pass `dir` as 0 on FAT32 too: ".." then holds 0, the usual mark
  // for the root.
  add_entry(first, make_wide_entry("..", 0x10, dir, 0));
  return first;
}

// `dir` 0 means the root: the fixed area on FAT16, cluster 2 on FAT32. Only the directory's first
// cluster is searched, without following its chain, so 4096-byte clusters give 128 slots.
void WideFatBuilder::add_entry(std::uint32_t dir, const std::array<std::uint8_t, 32>& slot) {
  const bool root_area = dir == 0 && l_.bits == 16;
  const std::uint32_t cluster = dir == 0 ? 2 : dir;
  const std::uint64_t base = root_area ? root_area_ : cluster_offset(cluster);
  const std::size_t slots = root_area ? l_.root_entries : cluster_size() / 32;
  for (std::size_t i = 0; i < slots; ++i) {
    std::uint8_t* at = &disk_[static_cast<std::size_t>(base + i * 32)];
    // A slot is free only if its first byte is 0; one marked deleted is not reused.
    if (at[0] != 0) continue;
    std::copy(slot.begin(), slot.end(), at);
    return;
  }
  throw std::length_error("the directory is full");
}

// Changes the declared root only; add_entry still puts root entries in cluster 2.
void WideFatBuilder::set_root_cluster(std::uint32_t cluster) { put32(&disk_[44], cluster); }

// The FATs keep their place and size; just the declared length changes.
void WideFatBuilder::set_sectors_per_fat(std::uint32_t sectors) {
  if (l_.bits == 16) {
    put16(&disk_[22], sectors);
  } else {
    put32(&disk_[36], sectors);
  }
}

void WideFatBuilder::set_bytes_per_sector(std::uint16_t size) { put16(&disk_[11], size); }

void WideFatBuilder::set_total_sectors(std::uint32_t sectors) {
  // The 16-bit total is cleared so that the 32-bit one counts, even for small values.
  put16(&disk_[19], 0);
  put32(&disk_[32], sectors);
}

}  // namespace brv::testing
