#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "disk/disk.h"

namespace brv {

// A disk put together in memory, sector by sector: a flat copy of every
// sector and the state of each, for a disk that is not an image file's
// (the tests build them). Containers map their sectors instead
// (disk/mapped_disk.h), so that memory follows what the file holds.
class AssembledDisk : public Disk {
 public:
  // `sector_count` sectors of `sector_size` bytes, every one missing.
  AssembledDisk(std::uint32_t sector_size, std::uint64_t sector_count);

  // Stores sector `lba`: `bytes` (at most a sector; the rest reads as
  // zeros) with `state`. A number past the disk is ignored.
  void put(std::uint64_t lba, std::span<const std::uint8_t> bytes, SectorState state = SectorState::present);

  std::uint32_t sector_size() const override { return sector_size_; }
  std::uint64_t sector_count() const override { return states_.size(); }
  SectorRead read(std::uint64_t lba, std::span<std::uint8_t> out) const override;
  SectorRead probe(std::uint64_t lba) const override;
  Stretch locate(std::uint64_t offset, std::uint64_t length) const override;

 private:
  std::uint32_t sector_size_;
  std::vector<std::uint8_t> bytes_;
  std::vector<SectorState> states_;
};

}  // namespace brv
