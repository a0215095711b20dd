#pragma once
#include <cstdint>
#include <map>
#include <vector>

namespace brv::testing {

// How one sector is stored; every sector not named is stored fine.
struct NfdSector {
  bool stored = true;
  std::uint8_t ddam = 0;
  std::uint8_t bios_status = 0;  // 0xB0: data CRC error
  std::uint8_t st1 = 0;
  std::uint8_t st2 = 0;
  std::uint8_t retry = 0;  // r1 only: extra copies after the data, each inverted so none passes for it
};

struct NfdOptions {
  bool r1 = false;
  std::uint32_t sector_size = 1024;
  std::uint32_t sectors_per_track = 8;
  std::map<std::uint64_t, NfdSector> sectors;  // by LBA
};

// The raw disk `raw` (2 heads, cylinders by its size) as an NFD image.
std::vector<std::uint8_t> nfd_image(const std::vector<std::uint8_t>& raw, const NfdOptions& options = {});

}  // namespace brv::testing
