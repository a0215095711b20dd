#pragma once
#include <cstdint>
#include <memory>

#include "disk/disk.h"
#include "host/image_file.h"

namespace brv {

// A disk whose sectors stand in order in the image file from `data_offset`:
// a plain dump, or a dump behind a header. Sectors are read from the file
// when asked for; a sector the file ends inside is held in part, and the
// sectors after it are missing.
class LinearDisk : public Disk {
 public:
  LinearDisk(std::shared_ptr<const ImageFile> file, std::uint64_t data_offset, std::uint32_t sector_size);

  std::uint32_t sector_size() const override { return sector_size_; }
  std::uint64_t sector_count() const override;
  SectorRead read(std::uint64_t lba, std::span<std::uint8_t> out) const override;
  SectorRead probe(std::uint64_t lba) const override;
  std::uint64_t read_bytes(std::uint64_t offset, std::span<std::uint8_t> out) const override;
  std::uint64_t held_bytes(std::uint64_t offset, std::uint64_t length) const override;
  // A dump records no read errors.
  bool read_error_in(std::uint64_t, std::uint64_t) const override { return false; }

 private:
  // Bytes of the disk the file held when it was opened.
  std::uint64_t stored() const;

  std::shared_ptr<const ImageFile> file_;
  std::uint64_t data_offset_;
  std::uint32_t sector_size_;
};

}  // namespace brv
