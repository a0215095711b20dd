/*
 * Serves a disk that is one unbroken run of its image file, turning disk offsets into file offsets
 * by adding data_offset_. The private size methods settle where the disk ends, how much of it the
 * file stores and how much counts as held; the public methods clamp to those bounds. Reads go to
 * the file each time, while probe, held_bytes and locate answer from sizes alone.
 */
#include "disk/linear_disk.h"

#include <algorithm>

namespace brv {

LinearDisk::LinearDisk(std::shared_ptr<const ImageFile> file, std::uint64_t data_offset, std::uint32_t sector_size)
    : file_(std::move(file)), data_offset_(data_offset), sector_size_(sector_size) {}

LinearDisk::LinearDisk(std::shared_ptr<const ImageFile> file, std::uint64_t data_offset, std::uint32_t sector_size,
                       std::uint64_t declared_sectors, PastTheFile past_the_file)
    : file_(std::move(file)),
      data_offset_(data_offset),
      sector_size_(sector_size),
      declared_sectors_(declared_sectors),
      past_the_file_(past_the_file) {}

std::uint64_t LinearDisk::disk_bytes() const {
  // No declared size means no bound, so stored() comes down to what the file has after
  // data_offset_.
  if (!declared_sectors_) return UINT64_MAX;
  if (sector_size_ == 0) return 0;
  // A product past 64 bits becomes the largest value instead of wrapping to a small disk.
  return *declared_sectors_ > UINT64_MAX / sector_size_ ? UINT64_MAX : *declared_sectors_ * sector_size_;
}

std::uint64_t LinearDisk::stored() const {
  const std::uint64_t size = file_->size();
  return size > data_offset_ ? std::min(size - data_offset_, disk_bytes()) : 0;
}

std::uint64_t LinearDisk::held_extent() const {
  return declared_sectors_ && past_the_file_ == PastTheFile::zeros ? disk_bytes() : stored();
}

std::uint64_t LinearDisk::sector_count() const {
  if (sector_size_ == 0) return 0;
  // Rounding up counts a sector the file ends inside: 1000 bytes in 256-byte sectors make 4, the
  // last holding 232.
  return declared_sectors_ ? *declared_sectors_ : (stored() + sector_size_ - 1) / sector_size_;
}

SectorRead LinearDisk::read(std::uint64_t lba, std::span<std::uint8_t> out) const {
  if (lba >= sector_count()) {
    std::fill(out.begin(), out.end(), std::uint8_t{0});
    return {};
  }
  // `out` must have room for a whole sector; bytes beyond the first sector are left untouched.
  const std::uint64_t held = read_bytes(lba * sector_size_, out.first(sector_size_));
  return {held == 0 ? SectorState::missing : SectorState::present, static_cast<std::uint32_t>(held)};
}

SectorRead LinearDisk::probe(std::uint64_t lba) const {
  if (lba >= sector_count()) return {};
  const std::uint64_t held = held_bytes(lba * sector_size_, sector_size_);
  return {held == 0 ? SectorState::missing : SectorState::present, static_cast<std::uint32_t>(held)};
}

// One read of the file for the whole range: what the file holds now, which
// is less than at opening if it has shrunk since.
std::uint64_t LinearDisk::read_bytes(std::uint64_t offset, std::span<std::uint8_t> out) const {
  const std::uint64_t disk = disk_bytes();
  const auto in_disk =
      static_cast<std::size_t>(offset >= disk ? 0 : std::min<std::uint64_t>(out.size(), disk - offset));
  std::size_t held = 0;
  // The guard keeps the sum from wrapping round to an early place in the file.
  if (offset <= UINT64_MAX - data_offset_) held = file_->read_at(data_offset_ + offset, out.first(in_disk));
  std::fill(out.begin() + static_cast<std::ptrdiff_t>(held), out.end(), std::uint8_t{0});
  const bool tail_is_zeros = declared_sectors_ && past_the_file_ == PastTheFile::zeros;
  // With a tail of zeros, the bytes just filled count as held, up to the disk's end.
  return tail_is_zeros ? in_disk : held;
}

std::uint64_t LinearDisk::held_bytes(std::uint64_t offset, std::uint64_t length) const {
  const std::uint64_t size = held_extent();
  return offset >= size ? 0 : std::min(length, size - offset);
}

// The file's bytes as it stood when opened, then the tail of zeros where
// the container leaves one out.
Stretch LinearDisk::locate(std::uint64_t offset, std::uint64_t length) const {
  const std::uint64_t held = held_bytes(offset, length);
  if (held == 0) return {};
  const std::uint64_t in_file = stored();
  // A stretch stops where its kind changes. If 1536 of 2048 bytes are in the file, asking for 1024
  // at 1024 gives 512 of the file, and asking again at 1536 gives 512 zeros.
  if (offset >= in_file) return {Stretch::Kind::zeros, held};
  return {Stretch::Kind::file, std::min(held, in_file - offset), file_.get(), data_offset_ + offset};
}

}  // namespace brv
