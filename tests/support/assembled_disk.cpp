/*
 * Keeps a disk as one flat buffer and a parallel state per sector, so sector n is bytes [n × size,
 * (n + 1) × size). put() writes both, probe() answers from the states and read() trusts that
 * answer. The buffer keeps its length after construction, so the pointer locate() hands out stays
 * good while the disk lives and shows later puts.
 */
#include "tests/support/assembled_disk.h"

#include <algorithm>

namespace brv {

AssembledDisk::AssembledDisk(std::uint32_t sector_size, std::uint64_t sector_count)
    : sector_size_(sector_size),
      bytes_(static_cast<std::size_t>(sector_count * sector_size)),
      states_(static_cast<std::size_t>(sector_count), SectorState::missing) {}

void AssembledDisk::put(std::uint64_t lba, std::span<const std::uint8_t> bytes, SectorState state) {
  if (lba >= states_.size()) return;
  const auto at = bytes_.begin() + static_cast<std::ptrdiff_t>(lba * sector_size_);
  const std::size_t n = std::min<std::size_t>(bytes.size(), sector_size_);
  std::copy_n(bytes.begin(), n, at);
  // Clears the tail so that a shorter second put leaves nothing of the first.
  std::fill(at + static_cast<std::ptrdiff_t>(n), at + sector_size_, std::uint8_t{0});
  states_[static_cast<std::size_t>(lba)] = state;
}

SectorRead AssembledDisk::probe(std::uint64_t lba) const {
  if (lba >= states_.size() || states_[static_cast<std::size_t>(lba)] == SectorState::missing) return {};
  return {states_[static_cast<std::size_t>(lba)], sector_size_};
}

SectorRead AssembledDisk::read(std::uint64_t lba, std::span<std::uint8_t> out) const {
  const SectorRead got = probe(lba);
  // A missing sector still overwrites the caller's buffer with zeros; `out` must have room for a
  // whole sector either way.
  if (got.held == 0) {
    std::fill(out.begin(), out.begin() + sector_size_, std::uint8_t{0});
    return got;
  }
  const auto at = bytes_.begin() + static_cast<std::ptrdiff_t>(lba * sector_size_);
  std::copy(at, at + sector_size_, out.begin());
  return got;
}

Stretch AssembledDisk::locate(std::uint64_t offset, std::uint64_t length) const {
  const std::uint64_t held = held_bytes(offset, length);
  if (held == 0) return {};
  return {Stretch::Kind::memory, held, nullptr, 0, bytes_.data() + offset};
}

}  // namespace brv
