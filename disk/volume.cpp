/*
 * Turns offsets within a volume into byte offsets on its disk and passes each query on to that
 * disk. The constructor fixes the run, cut to what the disk holds. After that, reads and lookups
 * turn away an offset at or past size_, cut the length to the run, and only then add start_.
 */
#include "disk/volume.h"

#include <algorithm>

namespace brv {

namespace {

std::uint64_t disk_bytes(const Disk& disk) {
  const std::uint64_t count = disk.sector_count();
  const std::uint64_t size = disk.sector_size();
  // Saturates instead of wrapping, so a huge product can't pass for a tiny disk.
  return size != 0 && count > UINT64_MAX / size ? UINT64_MAX : count * size;
}

}  // namespace

Volume::Volume(std::shared_ptr<const Disk> disk, std::uint64_t start, std::uint64_t length) : disk_(std::move(disk)) {
  const std::uint64_t end = disk_bytes(*disk_);
  // start_ is cut first so that end - start_ can't wrap: on 1000 bytes, start 900 and length 300
  // give size_ 100.
  start_ = std::min(start, end);
  size_ = std::min(length, end - start_);
}

Volume Volume::whole(std::shared_ptr<const Disk> disk) {
  const std::uint64_t end = disk_bytes(*disk);
  return Volume(std::move(disk), 0, end);
}

std::size_t Volume::read(std::uint64_t offset, std::span<std::uint8_t> out) const {
  const std::uint64_t inside = offset >= size_ ? 0 : std::min<std::uint64_t>(out.size(), size_ - offset);
  const std::uint64_t held = inside == 0 ? 0 : disk_->read_bytes(start_ + offset, out.first(inside));
  std::fill(out.begin() + static_cast<std::ptrdiff_t>(held), out.end(), std::uint8_t{0});
  return static_cast<std::size_t>(held);
}

bool Volume::read_error_in(std::uint64_t offset, std::uint64_t length) const {
  if (offset >= size_) return false;
  return disk_->read_error_in(start_ + offset, std::min(length, size_ - offset));
}

std::uint64_t Volume::held(std::uint64_t offset, std::uint64_t length) const {
  if (offset >= size_) return 0;
  return disk_->held_bytes(start_ + offset, std::min(length, size_ - offset));
}

Stretch Volume::locate(std::uint64_t offset, std::uint64_t length) const {
  if (offset >= size_) return {};
  return disk_->locate(start_ + offset, std::min(length, size_ - offset));
}

}  // namespace brv
