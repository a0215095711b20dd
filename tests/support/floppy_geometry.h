#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace brv::testing {

// The physical layout of a raw floppy dump, track t = cylinder × heads +
// head, for the container builders.
struct FloppyGeometry {
  std::uint32_t cylinders = 77, heads = 2, sectors = 8, sector_size = 1024;

  static FloppyGeometry pc98_2hd() { return {}; }
  static FloppyGeometry hd_144m() { return {80, 2, 18, 512}; }
  static FloppyGeometry pc98_2hs() { return {80, 2, 9, 1024}; }
  std::uint32_t tracks() const { return cylinders * heads; }
  std::uint64_t track_bytes() const { return std::uint64_t{sectors} * sector_size; }
  std::uint64_t bytes() const { return tracks() * track_bytes(); }
  std::uint64_t sector_count() const { return std::uint64_t{tracks()} * sectors; }
};

// Little-endian fields of a container header being built.
inline void put_le16(std::vector<std::uint8_t>& b, std::size_t at, std::uint64_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

inline void put_le32(std::vector<std::uint8_t>& b, std::size_t at, std::uint64_t v) {
  for (std::size_t i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// N of a sector of `size` bytes: its size is 128 << N.
inline std::uint8_t size_code(std::uint32_t size) {
  std::uint8_t n = 0;
  while ((128u << n) < size) ++n;
  return n;
}

}  // namespace brv::testing
