#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace brv::testing {

// How one sector is stored; every sector not named is stored fine.
struct D88Sector {
  bool stored = true;
  std::uint8_t status = 0x00;        // 0x10: deleted data; 0xB0: data CRC error
  std::uint8_t deleted_mark = 0x00;  // 0x10: deleted data
  std::uint16_t length = 0;          // the data bytes stored, as the data length says; 0: the whole sector
};

// A further copy of one sector's ID, stored after the sectors of its track,
// its data `fill` throughout.
struct D88Copy {
  std::uint64_t lba = 0;
  std::uint8_t fill = 0;
  std::uint8_t status = 0x00;
  std::uint16_t length = 0;  // 0: the whole sector
  std::uint8_t n = 0xFF;     // its size code; 0xFF: the disk's
};

struct D88Options {
  std::uint32_t sector_size = 1024;
  std::uint32_t sectors_per_track = 8;
  std::uint8_t media = 0x20;                   // 2HD
  std::string name;                            // at most 16 bytes
  bool shuffle = false;                        // each track's sectors stored out of R order
  bool old_header = false;                     // a 0x2A0 header with 160 track entries
  std::uint16_t count_field = 0;               // written as every sector's count; 0 = the true count
  std::uint32_t heads = 2;                     // 1 for 1D and 1DD: track t is cylinder t
  std::map<std::uint64_t, D88Sector> sectors;  // by LBA
  std::vector<D88Copy> copies;
};

// The raw disk `raw` (cylinders by its size) as a D88 image.
std::vector<std::uint8_t> d88_image(const std::vector<std::uint8_t>& raw, const D88Options& options = {});

}  // namespace brv::testing
