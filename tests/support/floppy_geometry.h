#pragma once
#include <cstdint>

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

}  // namespace brv::testing
