#pragma once
#include <cstdint>
#include <memory>
#include <span>

#include "disk/disk.h"

namespace brv {

// The part of a disk that one file system occupies: a run of its sectors,
// addressed by byte from the volume's first sector. Bytes past the run are
// not the volume's and read as not held.
class Volume {
 public:
  Volume() = default;
  Volume(std::shared_ptr<const Disk> disk, std::uint64_t first_sector, std::uint64_t sector_count);
  // Every sector of the disk.
  static Volume whole(std::shared_ptr<const Disk> disk);

  std::uint64_t size() const { return size_; }
  // Fills `out` from byte `offset`, zeros from the first byte the image does
  // not hold on; returns how many leading bytes it holds.
  std::size_t read(std::uint64_t offset, std::span<std::uint8_t> out) const;
  // How many leading bytes of [offset, offset + length) the image holds.
  std::uint64_t held(std::uint64_t offset, std::uint64_t length) const;
  // Whether some of [offset, offset + length) was stored with a read error.
  bool read_error_in(std::uint64_t offset, std::uint64_t length) const;

 private:
  std::shared_ptr<const Disk> disk_;
  std::uint64_t start_ = 0;  // byte offset of the first sector on the disk
  std::uint64_t size_ = 0;
};

}  // namespace brv
