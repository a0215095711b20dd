/*
 * Serves reads from the disk's part of an image file, clamped to what the file holds; disk_ points
 * into the bytes of file_, which the shared pointer keeps alive.
 */
#include "image/sector_source.h"

#include <algorithm>
#include <cstring>

namespace brv {

SectorSource::SectorSource(std::shared_ptr<const ImageFile> file, std::uint32_t header_size)
    : file_(std::move(file)) {
  const auto all = file_->bytes();
  // A file no longer than its header leaves disk_ empty, so every view is empty too.
  if (all.size() > header_size) disk_ = all.subspan(header_size);
}

std::span<const std::uint8_t> SectorSource::view(std::uint64_t offset, std::uint64_t length) const {
  if (offset >= disk_.size()) return {};
  // Subtracting from the size avoids overflow in offset + length.
  const std::uint64_t n = std::min<std::uint64_t>(length, disk_.size() - offset);
  return disk_.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(n));
}

std::size_t SectorSource::read(std::uint64_t offset, std::span<std::uint8_t> out) const {
  const auto present = view(offset, out.size());
  if (!present.empty()) std::memcpy(out.data(), present.data(), present.size());
  std::fill(out.begin() + static_cast<std::ptrdiff_t>(present.size()), out.end(), std::uint8_t{0});
  return present.size();
}

}  // namespace brv
