#pragma once
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "tests/support/floppy_geometry.h"

namespace brv::testing {

struct FddOptions {
  FloppyGeometry geometry;
  std::string version = "VFD1.00";
  std::uint8_t first_r = 1;
  // Each track's slots from the highest R down, and the sectors' data in
  // the file from the last sector back.
  bool reversed = false;
  // A sector of one byte throughout is left out of the file, its fill byte
  // standing for it.
  bool fill_uniform = true;
  // The data offset such a sector's slot holds: 0xFFFFFFFF, or 0, which
  // some writers use instead.
  std::uint32_t fill_offset = 0xFFFFFFFF;
  std::set<std::uint64_t> deleted;   // sectors with a deleted-data mark
  std::set<std::uint64_t> past_end;  // sectors whose data offset lies past the file's end
  std::set<std::uint64_t> unlisted;  // sectors without a slot in the table
};

// The raw disk `raw` as a Virtual98 FDD image: the sector table, then the
// data of every stored sector.
std::vector<std::uint8_t> fdd_image(const std::vector<std::uint8_t>& raw, const FddOptions& options = {});

}  // namespace brv::testing
