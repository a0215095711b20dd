/*
 * Default byte-range queries for disks, built on the per-sector read and probe. Both byte counts
 * walk forward from the offset and stop at the first sector not held whole, so a later stored
 * sector never counts past a gap.
 */
#include "disk/disk.h"

#include <algorithm>
#include <vector>

namespace brv {

std::uint64_t Disk::read_bytes(std::uint64_t offset, std::span<std::uint8_t> out) const {
  const std::uint32_t size = sector_size();
  std::uint64_t held = 0;
  // A zero sector size must skip the loop, which divides by it.
  bool whole = size != 0;
  std::vector<std::uint8_t> sector(size);
  while (held < out.size() && whole) {
    const std::uint64_t at = offset + held;
    const std::uint64_t lba = at / size;
    const auto within = static_cast<std::uint32_t>(at % size);
    // Past the last sector the default result holds 0 bytes, which ends the walk.
    const SectorRead got = lba < sector_count() ? read(lba, sector) : SectorRead{};
    // With 512-byte sectors, offset 700 falls 188 bytes into sector 1; if 200 are held, 12 are
    // usable.
    const std::uint32_t usable = got.held > within ? got.held - within : 0;
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(usable, out.size() - held));
    std::copy_n(sector.begin() + within, n, out.begin() + static_cast<std::ptrdiff_t>(held));
    held += n;
    whole = got.held == size;
  }
  std::fill(out.begin() + static_cast<std::ptrdiff_t>(held), out.end(), std::uint8_t{0});
  return held;
}

bool Disk::read_error_in(std::uint64_t offset, std::uint64_t length) const {
  const std::uint32_t size = sector_size();
  // With length 0 at offset 0, the subtraction below would wrap.
  if (size == 0 || length == 0) return false;
  const std::uint64_t last = std::min(sector_count(), (offset + length - 1) / size + 1);
  for (std::uint64_t lba = offset / size; lba < last; ++lba)
    if (probe(lba).state == SectorState::error) return true;
  return false;
}

std::uint64_t Disk::held_bytes(std::uint64_t offset, std::uint64_t length) const {
  const std::uint32_t size = sector_size();
  if (size == 0) return 0;
  std::uint64_t held = 0;
  while (held < length) {
    const std::uint64_t at = offset + held;
    const std::uint64_t lba = at / size;
    const auto within = static_cast<std::uint32_t>(at % size);
    const SectorRead got = lba < sector_count() ? probe(lba) : SectorRead{};
    const std::uint32_t usable = got.held > within ? got.held - within : 0;
    held += std::min<std::uint64_t>(usable, length - held);
    // Must stop where read_bytes does, so both give the same count.
    if (got.held != size) break;
  }
  return held;
}

}  // namespace brv
