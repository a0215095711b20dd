/*
 * Builds a DIM image by putting a 256-byte header before the stored tracks, which close up where
 * one is left out; `raw` must cover every stored track.
 */
#include "tests/support/dim_builder.h"

#include <algorithm>
#include <string_view>

namespace brv::testing {

std::vector<std::uint8_t> dim_image(const std::vector<std::uint8_t>& raw, const DimOptions& options) {
  constexpr std::string_view kSignature = "DIFC HEADER  ";
  std::vector<std::uint8_t> out(0x100, 0);
  out[0x00] = options.media;
  std::copy(kSignature.begin(), kSignature.end(), out.begin() + 0xAB);
  const FloppyGeometry& g = options.geometry;
  for (std::uint32_t t = 0; t < g.tracks(); ++t) {
    const bool stored = options.unstored.count(t) == 0;
    // Flags end at 0xA0; an unbounded index would reach the signature at 0xAB from track 170.
    if (t < 160) out[0x01 + t] = stored && !options.no_flags ? 1 : 0;
    if (!stored) continue;
    const auto from = raw.begin() + static_cast<std::ptrdiff_t>(t * g.track_bytes());
    out.insert(out.end(), from, from + static_cast<std::ptrdiff_t>(g.track_bytes()));
  }
  return out;
}

}  // namespace brv::testing
