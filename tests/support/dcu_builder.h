#pragma once
#include <cstdint>
#include <vector>

namespace brv::testing {

enum class DcuTracks {
  every,      // all 154 tracks, the map and the all-tracks flag set
  used_only,  // only the tracks that hold a non-zero byte, flagged in the map
};

// Track t of a 2HD disk (8 sectors of 1024 bytes, 2 heads, 77 cylinders) is
// bytes [t × 8192, (t + 1) × 8192) of its plain dump.
constexpr std::size_t kDcu2hdTrackBytes = 8 * 1024;
constexpr std::size_t kDcu2hdTracks = 154;

// A plain 2HD dump (shorter ones are padded with zeros) as a DCU image
// with a real header: media 0x01, a track map, the tracks in order.
std::vector<std::uint8_t> dcu_image(const std::vector<std::uint8_t>& plain, DcuTracks tracks);

}  // namespace brv::testing
