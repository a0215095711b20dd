#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace brv {

// A disk's physical geometry: "77 cylinders × 2 heads × 8 sectors of 1024
// bytes".
inline std::string geometry_text(std::uint64_t cylinders, std::uint64_t heads, std::uint64_t sectors,
                                 std::uint64_t sector_size) {
  const auto count = [](std::uint64_t n, std::string_view one, std::string_view many) {
    return std::to_string(n) + " " + std::string(n == 1 ? one : many);
  };
  return count(cylinders, "cylinder", "cylinders") + " × " + count(heads, "head", "heads") + " × " +
         count(sectors, "sector", "sectors") + " of " + std::to_string(sector_size) + " bytes";
}

// The line that names a disk's container and physical geometry:
// "D88 image, 2HD, 77 cylinders × 2 heads × 8 sectors of 1024 bytes";
// `media` is left out when empty.
inline std::string describe_disk(std::string_view container, std::string_view media, std::uint64_t cylinders,
                                 std::uint64_t heads, std::uint64_t sectors, std::uint64_t sector_size) {
  std::string line = std::string(container) + " image, ";
  if (!media.empty()) line += std::string(media) + ", ";
  return line + geometry_text(cylinders, heads, sectors, sector_size);
}

}  // namespace brv
