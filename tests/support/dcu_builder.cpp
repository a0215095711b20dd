/*
 * Turns a plain 2HD dump into a DCU image: a 162-byte header, then the chosen tracks in ascending
 * order. The dump is first cut or zero-padded to 154 tracks, so the loop can slice it without
 * bounds checks.
 */
#include "tests/support/dcu_builder.h"

#include <algorithm>

namespace brv::testing {
namespace {

constexpr std::size_t kHeader = 162;
constexpr std::size_t kTrackMap = 0x01;
constexpr std::size_t kAllTracks = 0xA1;
constexpr std::uint8_t kMedia2hd = 0x01;

}  // namespace

std::vector<std::uint8_t> dcu_image(const std::vector<std::uint8_t>& plain, DcuTracks tracks) {
  std::vector<std::uint8_t> disk(plain.begin(), plain.begin() + static_cast<std::ptrdiff_t>(std::min(
                                                                    plain.size(), kDcu2hdTracks * kDcu2hdTrackBytes)));
  disk.resize(kDcu2hdTracks * kDcu2hdTrackBytes, 0);
  std::vector<std::uint8_t> out(kHeader, 0);
  out[0] = kMedia2hd;
  out[kAllTracks] = tracks == DcuTracks::every ? 1 : 0;
  for (std::size_t t = 0; t < kDcu2hdTracks; ++t) {
    const auto first = disk.begin() + static_cast<std::ptrdiff_t>(t * kDcu2hdTrackBytes);
    const auto last = first + static_cast<std::ptrdiff_t>(kDcu2hdTrackBytes);
    const bool used = std::any_of(first, last, [](std::uint8_t b) { return b != 0; });
    // A skipped track keeps its map byte at 0 and adds no data, so a stored track's place depends
    // on how many flagged tracks precede it.
    if (tracks == DcuTracks::used_only && !used) continue;
    out[kTrackMap + t] = 1;
    out.insert(out.end(), first, last);
  }
  return out;
}

}  // namespace brv::testing
