#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace brv::testing {

std::uint16_t dos_date(int year, int month, int day);
std::uint16_t dos_time(int hour, int minute, int second);

struct BuildGeometry {
  std::uint16_t bytes_per_sector = 1024;
  std::uint8_t sectors_per_cluster = 1;
  std::uint16_t reserved_sectors = 1;
  std::uint8_t fat_count = 2;
  std::uint16_t root_entries = 192;
  std::uint16_t sectors_per_fat = 2;
  std::uint32_t total_sectors = 1232;
  std::uint8_t media = 0xFE;

  static BuildGeometry pc98_2hd() { return {}; }
  static BuildGeometry dd_720k() { return {512, 2, 1, 2, 112, 3, 1440, 0xF9}; }
  static BuildGeometry hd_144m() { return {512, 1, 1, 2, 224, 9, 2880, 0xF0}; }
};

// A 32-byte directory slot; `name` is "NAME.EXT" in the image's own bytes.
std::array<std::uint8_t, 32> make_entry(std::string_view name, std::uint8_t attribute, std::uint16_t date,
                                        std::uint16_t time, std::uint16_t first_cluster, std::uint32_t size);

// The long-name slots that give `long_name` to the short entry `entry`, in
// the order a directory stores them (the last part first, marked 0x40),
// each with the checksum of the entry's 11 name bytes as stored.
std::vector<std::array<std::uint8_t, 32>> long_name_slots(std::u16string_view long_name,
                                                          const std::array<std::uint8_t, 32>& entry);

// Builds FAT12 disk images for tests and the bundled samples: a boot sector
// with its parameter block, the FAT copies, the root directory, and files and
// sub-directories laid out in clusters. Directories are named by their first
// cluster, 0 for the root. Every helper writes what a real DOS would; the raw
// setters make one defect at a time.
class FatBuilder {
 public:
  explicit FatBuilder(BuildGeometry g = BuildGeometry::pc98_2hd());

  std::uint16_t add_dir(std::uint16_t parent, std::string_view name, std::uint16_t date = 0, std::uint16_t time = 0);
  std::uint16_t add_file(std::uint16_t parent, std::string_view name, std::string_view contents, std::uint16_t date = 0,
                         std::uint16_t time = 0, std::uint8_t attribute = 0x20);
  void add_volume_label(std::string_view label);
  // Puts a slot into the next free place of a directory.
  void add_raw_entry(std::uint16_t dir, const std::array<std::uint8_t, 32>& slot);
  // Puts a slot at a fixed place: slot `index` of the directory's chain.
  void put_entry(std::uint16_t dir, std::size_t index, const std::array<std::uint8_t, 32>& slot);

  // Says in the boot sector that the disk has `sectors` sectors, whatever
  // the image holds: more than it holds makes a truncated image. Counts past
  // 16 bits take the 32-bit field.
  void declare_total_sectors(std::uint32_t sectors);

  std::uint16_t allocate(std::size_t clusters);              // a contiguous chain, ended with 0xFFF
  void set_fat(std::uint16_t cluster, std::uint16_t value);  // in every FAT copy
  std::uint16_t fat(std::uint16_t cluster) const;
  void write_cluster(std::uint16_t cluster, std::string_view bytes, std::size_t offset = 0);
  std::uint64_t cluster_offset(std::uint16_t cluster) const;
  std::uint32_t cluster_size() const;

  std::vector<std::uint8_t>& bytes() { return disk_; }
  // The disk as a plain image, or as a DCU image behind a 162-byte header.
  std::vector<std::uint8_t> image(bool dcu = false) const;

 private:
  std::size_t slots_in(std::uint16_t dir) const;
  std::uint64_t slot_offset(std::uint16_t dir, std::size_t index);

  BuildGeometry g_;
  std::vector<std::uint8_t> disk_;
  std::uint16_t next_free_ = 2;
};

void write_file(const std::string& path, const std::vector<std::uint8_t>& bytes);

}  // namespace brv::testing
