#pragma once
#include <cstdint>
#include <memory>
#include <span>

#include "disk/disk.h"

namespace brv {

// The part of a disk that one file system occupies: a run of its bytes,
// addressed from the volume's first byte. A partition table counts in the
// disk's physical sectors while a plain dump's sector size is only assumed,
// so a volume is placed by bytes. Bytes past the run are not the volume's
// and read as not held.
class Volume {
 public:
  Volume() = default;
  // `length` bytes from byte `start` of the disk, cut at the disk's end.
  Volume(std::shared_ptr<const Disk> disk, std::uint64_t start, std::uint64_t length);
  // Every sector of the disk.
  static Volume whole(std::shared_ptr<const Disk> disk);

  std::uint64_t size() const { return size_; }
  // Where the volume starts on its disk, in bytes.
  std::uint64_t start() const { return start_; }
  // Fills `out` from byte `offset`, zeros from the first byte the image does
  // not hold on; returns how many leading bytes it holds.
  std::size_t read(std::uint64_t offset, std::span<std::uint8_t> out) const;
  // How many leading bytes of [offset, offset + length) the image holds.
  std::uint64_t held(std::uint64_t offset, std::uint64_t length) const;
  // Where the leading held bytes of [offset, offset + length) stand.
  Stretch locate(std::uint64_t offset, std::uint64_t length) const;
  // Whether some of [offset, offset + length) was stored with a read error.
  bool read_error_in(std::uint64_t offset, std::uint64_t length) const;

 private:
  std::shared_ptr<const Disk> disk_;
  std::uint64_t start_ = 0;  // byte offset on the disk
  std::uint64_t size_ = 0;
};

}  // namespace brv
