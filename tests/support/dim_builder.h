#pragma once
#include <cstdint>
#include <set>
#include <vector>

#include "tests/support/floppy_geometry.h"

namespace brv::testing {

struct DimOptions {
  std::uint8_t media = 0x00;  // 2HD
  FloppyGeometry geometry;    // of the raw disk
  // Tracks left out of the file, their flags 0; every other one flagged.
  std::set<std::uint32_t> unstored;
  // Every flag 0, as some writers leave them, whatever is stored.
  bool no_flags = false;
};

// The raw disk `raw` behind a 256-byte DIM header, track after track.
std::vector<std::uint8_t> dim_image(const std::vector<std::uint8_t>& raw, const DimOptions& options = {});

}  // namespace brv::testing
