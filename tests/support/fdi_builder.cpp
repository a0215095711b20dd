#include "tests/support/fdi_builder.h"

#include <algorithm>

namespace brv::testing {
namespace {

void put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint64_t v) {
  for (std::size_t i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace

std::vector<std::uint8_t> fdi_image(const std::vector<std::uint8_t>& raw, const FdiOptions& options) {
  const FloppyGeometry& g = options.geometry;
  std::vector<std::uint8_t> out(options.header_size, 0);
  put32(out, 0x04, options.type);
  put32(out, 0x08, options.header_size);
  put32(out, 0x0C, raw.size());
  put32(out, 0x10, g.sector_size);
  put32(out, 0x14, g.sectors);
  put32(out, 0x18, g.heads);
  put32(out, 0x1C, g.cylinders);
  out.insert(out.end(), raw.begin(), raw.end());
  return out;
}

}  // namespace brv::testing
