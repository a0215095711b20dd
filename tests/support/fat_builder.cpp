/*
 * Builds a FAT12 disk in memory for the tests. The constructor writes the boot sector and the
 * first two FAT entries; files and directories then take clusters from allocate(), which hands
 * them out in ascending order and never takes one back. Directory 0 means the fixed root, any
 * other number the first cluster of a directory whose chain grows on demand. Every write goes
 * straight into the one disk buffer, so set_fat(), put_entry() and write_cluster() can also damage
 * a finished disk on purpose.
 */
#include "tests/support/fat_builder.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

namespace brv::testing {
namespace {

// Low byte first, as FAT stores its numbers: 0x1234 becomes 34 12.
void put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

void put32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace

// Seven bits of year from 1980, four of month, five of day: 1995-03-03 gives 15 << 9 | 3 << 5 | 3
// = 0x1E63. Years outside 1980 to 2107 do not fit.
std::uint16_t dos_date(int year, int month, int day) {
  return static_cast<std::uint16_t>(((year - 1980) << 9) | (month << 5) | day);
}

// Seconds are kept in steps of two, so an odd one is rounded down. 12:34:00 gives 0x6440.
std::uint16_t dos_time(int hour, int minute, int second) {
  return static_cast<std::uint16_t>((hour << 11) | (minute << 5) | (second / 2));
}

std::vector<std::array<std::uint8_t, 32>> long_name_slots(std::u16string_view long_name,
                                                          const std::array<std::uint8_t, 32>& entry) {
  std::uint8_t sum = 0;
  // Rotates the sum right by one bit and adds the next byte of the short name, modulo 256. Each
  // slot carries the result, which ties it to `entry`.
  for (std::size_t i = 0; i < 11; ++i) sum = static_cast<std::uint8_t>((sum >> 1) + ((sum & 1) ? 0x80 : 0) + entry[i]);
  // 13 characters a slot; the name is ended by 0x0000 and padded with 0xFFFF
  // unless it fills its last slot.
  std::u16string chars(long_name);
  // A name of 5 characters gets one zero and seven 0xFFFF; one of 13 gets neither and still takes
  // a single slot.
  if (chars.size() % 13 != 0) chars.push_back(0);
  while (chars.size() % 13 != 0) chars.push_back(0xFFFF);
  const std::size_t count = chars.size() / 13;
  static constexpr std::size_t kAt[13] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};
  std::vector<std::array<std::uint8_t, 32>> slots;
  // The last piece comes first, as it lies on disk: 20 characters give slots numbered 0x42 and
  // 0x01. Add them in this order, directly before the short entry.
  for (std::size_t n = count; n >= 1; --n) {
    std::array<std::uint8_t, 32> slot{};
    slot[0] = static_cast<std::uint8_t>(n | (n == count ? 0x40 : 0));
    slot[11] = 0x0F;
    slot[13] = sum;
    for (std::size_t k = 0; k < 13; ++k) {
      const char16_t c = chars[(n - 1) * 13 + k];
      slot[kAt[k]] = static_cast<std::uint8_t>(c & 0xFF);
      slot[kAt[k] + 1] = static_cast<std::uint8_t>(c >> 8);
    }
    slots.push_back(slot);
  }
  return slots;
}

std::array<std::uint8_t, 32> make_entry(std::string_view name, std::uint8_t attribute, std::uint16_t date,
                                        std::uint16_t time, std::uint16_t first_cluster, std::uint32_t size) {
  std::array<std::uint8_t, 32> e{};
  std::fill(e.begin(), e.begin() + 11, std::uint8_t{' '});
  std::string_view base = name;
  std::string_view ext;
  // The dot entries are names in themselves; split at the last dot, "." would come out blank.
  if (name != "." && name != "..") {
    // Only the last dot splits: A.B.C becomes base A.B and extension C. Letters keep their case,
    // and excess characters are dropped.
    const auto dot = name.rfind('.');
    if (dot != std::string_view::npos) {
      base = name.substr(0, dot);
      ext = name.substr(dot + 1);
    }
  }
  std::copy_n(base.begin(), std::min<std::size_t>(base.size(), 8), e.begin());
  std::copy_n(ext.begin(), std::min<std::size_t>(ext.size(), 3), e.begin() + 8);
  e[11] = attribute;
  e[22] = static_cast<std::uint8_t>(time);
  e[23] = static_cast<std::uint8_t>(time >> 8);
  e[24] = static_cast<std::uint8_t>(date);
  e[25] = static_cast<std::uint8_t>(date >> 8);
  e[26] = static_cast<std::uint8_t>(first_cluster);
  e[27] = static_cast<std::uint8_t>(first_cluster >> 8);
  put32(&e[28], size);
  return e;
}

FatBuilder::FatBuilder(BuildGeometry g) : g_(g), disk_(std::size_t{g.total_sectors} * g.bytes_per_sector) {
  disk_[0] = 0xEB;
  disk_[1] = 0x3C;
  disk_[2] = 0x90;
  std::copy_n("BRVTEST ", 8, disk_.begin() + 3);
  put16(disk_, 11, g.bytes_per_sector);
  disk_[13] = g.sectors_per_cluster;
  put16(disk_, 14, g.reserved_sectors);
  disk_[16] = g.fat_count;
  put16(disk_, 17, g.root_entries);
  put16(disk_, 19, static_cast<std::uint16_t>(g.total_sectors));
  disk_[21] = g.media;
  put16(disk_, 22, g.sectors_per_fat);
  // Entry 0 repeats the media byte under four set bits. With media 0xF9 the two entries make each
  // FAT begin F9 FF FF.
  set_fat(0, static_cast<std::uint16_t>(0xF00 | g.media));
  set_fat(1, 0xFFF);
}

std::uint32_t FatBuilder::cluster_size() const { return std::uint32_t{g_.bytes_per_sector} * g_.sectors_per_cluster; }

std::uint64_t FatBuilder::cluster_offset(std::uint16_t cluster) const {
  const std::uint32_t per_sector = g_.bytes_per_sector / 32u;
  // Rounded up to whole sectors. With 1024-byte sectors, 1 reserved, 2 FATs of 2 and 192 root
  // entries, the root takes 6 sectors and cluster 2 starts at sector 11.
  const std::uint32_t root_sectors = (g_.root_entries + per_sector - 1) / per_sector;
  const std::uint64_t data =
      (std::uint64_t{g_.reserved_sectors} + std::uint64_t{g_.sectors_per_fat} * g_.fat_count + root_sectors) *
      g_.bytes_per_sector;
  return data + std::uint64_t{cluster - 2u} * cluster_size();
}

// Writes the entry to every FAT copy, so the copies stay alike. Two 12-bit entries share three
// bytes, and the nibble of the neighbour must survive: 0x123 for cluster 3 puts 3 in the high half
// of byte 4 and 0x12 in byte 5.
void FatBuilder::set_fat(std::uint16_t cluster, std::uint16_t value) {
  for (std::uint8_t copy = 0; copy < g_.fat_count; ++copy) {
    const std::size_t base = (g_.reserved_sectors + std::size_t{copy} * g_.sectors_per_fat) * g_.bytes_per_sector;
    const std::size_t at = base + 3u * cluster / 2u;
    if (at + 1 >= disk_.size()) throw std::out_of_range("set_fat: the FAT entry lies past the disk");
    if (cluster & 1u) {
      disk_[at] = static_cast<std::uint8_t>((disk_[at] & 0x0F) | ((value & 0x0F) << 4));
      disk_[at + 1] = static_cast<std::uint8_t>(value >> 4);
    } else {
      disk_[at] = static_cast<std::uint8_t>(value);
      disk_[at + 1] = static_cast<std::uint8_t>((disk_[at + 1] & 0xF0) | ((value >> 8) & 0x0F));
    }
  }
}

// Reads the first FAT copy only.
std::uint16_t FatBuilder::fat(std::uint16_t cluster) const {
  const std::size_t at = std::size_t{g_.reserved_sectors} * g_.bytes_per_sector + 3u * cluster / 2u;
  const std::uint16_t w = static_cast<std::uint16_t>(disk_[at] | (disk_[at + 1] << 8));
  return static_cast<std::uint16_t>((cluster & 1u) ? w >> 4 : w & 0x0FFF);
}

// Changes what the boot sector claims, not the buffer, so a disk can declare more or fewer sectors
// than it has. Above 0xFFFF the 16-bit field becomes 0 and the 32-bit one holds the count.
void FatBuilder::declare_total_sectors(std::uint32_t sectors) {
  put16(disk_, 19, sectors > 0xFFFF ? std::uint16_t{0} : static_cast<std::uint16_t>(sectors));
  put32(&disk_[32], sectors > 0xFFFF ? sectors : 0);
}

// Gives a chain of consecutive clusters ending in 0xFFF, and add_file() counts on their being
// consecutive. Zero clusters give 0, the first cluster of an empty file.
std::uint16_t FatBuilder::allocate(std::size_t clusters) {
  if (clusters == 0) return 0;
  const std::uint16_t first = next_free_;
  for (std::size_t i = 0; i < clusters; ++i) {
    const auto c = static_cast<std::uint16_t>(first + i);
    set_fat(c, i + 1 == clusters ? 0xFFF : static_cast<std::uint16_t>(c + 1));
  }
  next_free_ = static_cast<std::uint16_t>(first + clusters);
  // The start of the next free cluster is the end of the last one given out, so a disk filled
  // exactly to its end still passes.
  if (cluster_offset(next_free_) > disk_.size()) throw std::runtime_error("test disk full");
  return first;
}

void FatBuilder::write_cluster(std::uint16_t cluster, std::string_view bytes, std::size_t offset) {
  std::copy(bytes.begin(), bytes.end(), disk_.begin() + static_cast<std::ptrdiff_t>(cluster_offset(cluster) + offset));
}

std::size_t FatBuilder::slots_in(std::uint16_t dir) const {
  if (dir == 0) return g_.root_entries;
  std::size_t clusters = 0;
  // The cap of 4096, as many values as 12 bits have, ends the walk when a test has made the chain
  // loop.
  for (std::uint16_t c = dir; c >= 2 && c < 0xFF8 && clusters < 4096; c = fat(c)) ++clusters;
  return clusters * (cluster_size() / 32u);
}

// Not a plain lookup: an index past the end of a subdirectory's chain lengthens it. With 32 slots
// a cluster, index 70 follows two links and lands on slot 6, 192 bytes in.
std::uint64_t FatBuilder::slot_offset(std::uint16_t dir, std::size_t index) {
  if (dir == 0) {
    const std::uint64_t root =
        (std::uint64_t{g_.reserved_sectors} + std::uint64_t{g_.sectors_per_fat} * g_.fat_count) * g_.bytes_per_sector;
    return root + index * 32u;
  }
  const std::size_t per_cluster = cluster_size() / 32u;
  std::uint16_t c = dir;
  for (std::size_t k = 0; k < index / per_cluster; ++k) {
    if (fat(c) >= 0xFF8) {
      // Grow the directory by one cluster, as DOS does when it is full.
      const std::uint16_t more = allocate(1);
      // Zeros mark the new slots as free for add_raw_entry().
      std::fill_n(disk_.begin() + static_cast<std::ptrdiff_t>(cluster_offset(more)), cluster_size(), std::uint8_t{0});
      // allocate() has already ended the new cluster's chain, so this link is all that joining it
      // takes.
      set_fat(c, more);
    }
    c = fat(c);
  }
  return cluster_offset(c) + (index % per_cluster) * 32u;
}

void FatBuilder::put_entry(std::uint16_t dir, std::size_t index, const std::array<std::uint8_t, 32>& slot) {
  const std::uint64_t at = slot_offset(dir, index);
  std::copy(slot.begin(), slot.end(), disk_.begin() + static_cast<std::ptrdiff_t>(at));
}

// Takes the first slot whose first byte is 0; a slot marked deleted is not reused. A subdirectory
// cannot run out of slots before the disk is full, because slot_offset() extends it.
void FatBuilder::add_raw_entry(std::uint16_t dir, const std::array<std::uint8_t, 32>& slot) {
  for (std::size_t i = 0;; ++i) {
    // Checked before the offset is used, since the fixed root has data clusters right behind it.
    if (dir == 0 && i >= slots_in(0)) throw std::runtime_error("test root directory full");
    const std::uint64_t at = slot_offset(dir, i);
    if (disk_[at] == 0) {
      put_entry(dir, i, slot);
      return;
    }
  }
}

std::uint16_t FatBuilder::add_dir(std::uint16_t parent, std::string_view name, std::uint16_t date, std::uint16_t time) {
  const std::uint16_t c = allocate(1);
  add_raw_entry(parent, make_entry(name, 0x10, date, time, c, 0));
  put_entry(c, 0, make_entry(".", 0x10, date, time, c, 0));
  // A parent of 0 is stored as it is, which is how FAT names the root in a dot-dot entry.
  put_entry(c, 1, make_entry("..", 0x10, date, time, parent, 0));
  return c;
}

std::uint16_t FatBuilder::add_file(std::uint16_t parent, std::string_view name, std::string_view contents,
                                   std::uint16_t date, std::uint16_t time, std::uint8_t attribute) {
  // Rounds up: 1025 bytes in 1024-byte clusters take two. Empty contents take none, so the entry
  // gets first cluster 0.
  const std::size_t clusters = (contents.size() + cluster_size() - 1) / cluster_size();
  const std::uint16_t first = allocate(clusters);
  for (std::size_t k = 0; k < clusters; ++k) {
    write_cluster(static_cast<std::uint16_t>(first + k),
                  contents.substr(k * cluster_size(),
                                  std::min<std::size_t>(cluster_size(), contents.size() - k * cluster_size())));
  }
  add_raw_entry(parent, make_entry(name, attribute, date, time, first, static_cast<std::uint32_t>(contents.size())));
  return first;
}

void FatBuilder::add_volume_label(std::string_view label) {
  std::array<std::uint8_t, 32> e = make_entry("", 0x08, 0, 0, 0, 0);
  // Copied over name and extension as one field of 11, so a dot in the label is kept and splits
  // nothing.
  std::copy_n(label.begin(), std::min<std::size_t>(label.size(), 11), e.begin());
  add_raw_entry(0, e);
}

std::vector<std::uint8_t> FatBuilder::image(bool dcu) const {
  std::vector<std::uint8_t> out;
  // The 162 bytes of a DCU header are left zero, with no track map; dcu_image() writes a real one.
  if (dcu) out.assign(162, 0);
  out.insert(out.end(), disk_.begin(), disk_.end());
  return out;
}

void write_file(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // One test covers a failed open too, because writing to an unopened stream leaves it failed.
  if (!f) throw std::runtime_error("cannot write " + path);
}

}  // namespace brv::testing
