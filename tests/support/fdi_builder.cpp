/*
 * Puts a raw floppy dump behind a little-endian FDI header. The header length is also stored at
 * 0x08, where it gives the data's start, and it must be at least 0x20 to hold the fields.
 */
#include "tests/support/fdi_builder.h"

#include <algorithm>

#include "tests/support/floppy_geometry.h"

namespace brv::testing {

std::vector<std::uint8_t> fdi_image(const std::vector<std::uint8_t>& raw, const FdiOptions& options) {
  const FloppyGeometry& g = options.geometry;
  std::vector<std::uint8_t> out(options.header_size, 0);
  put_le32(out, 0x04, options.type);
  put_le32(out, 0x08, options.header_size);
  put_le32(out, 0x0C, raw.size());
  put_le32(out, 0x10, g.sector_size);
  put_le32(out, 0x14, g.sectors);
  put_le32(out, 0x18, g.heads);
  put_le32(out, 0x1C, g.cylinders);
  out.insert(out.end(), raw.begin(), raw.end());
  return out;
}

}  // namespace brv::testing
