#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <vector>

#include "disk/disk.h"
#include "host/image_file.h"

namespace brv {

// Where one stored sector of a MappedDisk stands.
struct SectorPlace {
  std::uint64_t lba = 0;
  std::uint64_t offset = 0;  // its data in the image file
  std::uint32_t length = 0;  // bytes of it the file holds there, at most a sector; the rest reads as zeros
  SectorState state = SectorState::present;
  bool filled = false;  // not in the file: `fill` throughout (a container that stores such sectors by one byte)
  std::uint8_t fill = 0;
};

// A disk whose sectors are scattered over its image file (a track table,
// sectors out of order, some not stored at all): a map from each stored
// sector to where its bytes stand, read with pread when asked. A sector
// the file does not store costs nothing, so what the disk holds in memory
// follows what the file holds, whatever its headers declare.
class MappedDisk : public Disk {
 public:
  // `sector_count` sectors of `sector_size` bytes; those of `places` are
  // stored, the others missing. A place past the disk, or a second place of
  // one sector, is left out.
  MappedDisk(std::shared_ptr<const ImageFile> file, std::uint32_t sector_size, std::uint64_t sector_count,
             std::vector<SectorPlace> places);

  std::uint32_t sector_size() const override { return sector_size_; }
  std::uint64_t sector_count() const override { return sector_count_; }
  SectorRead read(std::uint64_t lba, std::span<std::uint8_t> out) const override;
  SectorRead probe(std::uint64_t lba) const override;
  std::uint64_t read_bytes(std::uint64_t offset, std::span<std::uint8_t> out) const override;
  // Sectors that follow each other on the disk and stand whole one after
  // another in the file are one stretch of the file.
  Stretch locate(std::uint64_t offset, std::uint64_t length) const override;

  std::size_t stored_sectors() const { return places_.size(); }

 private:
  const SectorPlace* place_of(std::uint64_t lba) const;

  std::shared_ptr<const ImageFile> file_;
  std::uint32_t sector_size_;
  std::uint64_t sector_count_;
  std::vector<SectorPlace> places_;  // by LBA
  // One sector of each fill byte other than 0 that some sector uses.
  std::map<std::uint8_t, std::vector<std::uint8_t>> fills_;
};

}  // namespace brv
