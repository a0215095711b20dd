#pragma once
#include <cstdint>
#include <string>

namespace brv {

// What the line after the geometry report says of a disk: its container and
// its physical geometry, as values; console/texts makes the words.
struct DiskDescription {
  std::string container;  // "D88", "NFD", "HDD" ...
  std::string revision;   // the container's revision where it tells one (NFD: "r0", "r1"); else empty
  std::string media;      // "2HD", "2HQ" ...; empty where the container names none
  std::uint64_t cylinders = 0;
  std::uint64_t heads = 0;
  std::uint64_t sectors = 0;      // per track; 0 when the disk holds no sector
  std::uint64_t sector_size = 0;  // bytes; 0 when the disk holds no sector

  bool operator==(const DiskDescription&) const = default;
};

}  // namespace brv
