#pragma once
#include <cstdint>
#include <string_view>

namespace brv {

// The bytes in front of sector 0 of a DCU image.
constexpr std::uint32_t kDcuHeaderSize = 162;

// A DCU (or DCP) image by its name: the path's last three characters, any
// case, or every image when forced. By content, a DCU image has a known
// media byte, a track map of 0s and 1s, and a size of the header and either
// every track of the medium or the tracks the map names (at least one).
// Its descriptor is kDcuFormat (disk/containers.h).
bool path_is_dcu(std::string_view path, bool force_dcu);

}  // namespace brv
