#pragma once
#include <cstdint>
#include <vector>

#include "tests/support/floppy_geometry.h"

namespace brv::testing {

struct FdiOptions {
  FloppyGeometry geometry;
  std::uint32_t type = 0x90;  // 2HD
  std::uint32_t header_size = 4096;
};

// The raw disk `raw` behind an Anex86 FDI header that describes it.
std::vector<std::uint8_t> fdi_image(const std::vector<std::uint8_t>& raw, const FdiOptions& options = {});

}  // namespace brv::testing
