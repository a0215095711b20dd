#pragma once
#include <cstdint>
#include <memory>
#include <optional>

#include "disk/disk.h"
#include "host/image_file.h"

namespace brv {

// What the sectors of a disk of declared size past the file's end are.
enum class PastTheFile {
  missing,  // not in the image: damage the user is told about
  zeros,    // present and zero: the container leaves a blank tail out of its file
};

// A disk whose sectors stand in order in the image file from `data_offset`:
// a plain dump, or a dump behind a header. Sectors are read from the file
// when asked for; a sector the file ends inside is held in part.
//
// Without a declared size the disk is as long as the file. With one (a hard
// disk's header states its size) the disk has exactly that many sectors:
// those past the file's end are missing, or zeros where the container says
// so, and bytes of the file past the disk's end are not the disk's.
class LinearDisk : public Disk {
 public:
  LinearDisk(std::shared_ptr<const ImageFile> file, std::uint64_t data_offset, std::uint32_t sector_size);
  LinearDisk(std::shared_ptr<const ImageFile> file, std::uint64_t data_offset, std::uint32_t sector_size,
             std::uint64_t declared_sectors, PastTheFile past_the_file = PastTheFile::missing);

  std::uint32_t sector_size() const override { return sector_size_; }
  std::uint64_t sector_count() const override;
  SectorRead read(std::uint64_t lba, std::span<std::uint8_t> out) const override;
  SectorRead probe(std::uint64_t lba) const override;
  std::uint64_t read_bytes(std::uint64_t offset, std::span<std::uint8_t> out) const override;
  std::uint64_t held_bytes(std::uint64_t offset, std::uint64_t length) const override;
  Stretch locate(std::uint64_t offset, std::uint64_t length) const override;
  // A dump records no read errors.
  bool read_error_in(std::uint64_t, std::uint64_t) const override { return false; }

 private:
  // Bytes of the disk: the declared size, or no bound.
  std::uint64_t disk_bytes() const;
  // Bytes of the disk the file held when it was opened.
  std::uint64_t stored() const;
  // Bytes of the disk the image holds: what the file stores, or the whole
  // disk when its tail reads as zeros.
  std::uint64_t held_extent() const;

  std::shared_ptr<const ImageFile> file_;
  std::uint64_t data_offset_;
  std::uint32_t sector_size_;
  std::optional<std::uint64_t> declared_sectors_;
  PastTheFile past_the_file_ = PastTheFile::missing;
};

}  // namespace brv
