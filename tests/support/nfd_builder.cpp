/*
 * Builds an NFD floppy image in memory: a fixed header area, sector descriptions, then the sector
 * data. The r0 and r1 branches write different tables but fill the shared ID bytes through put_id.
 * Both the tables and the data loop walk tracks and sectors in the same order and skip the same
 * unstored sectors, so the data needs no per-sector offsets.
 */
#include "tests/support/nfd_builder.h"

#include <algorithm>

#include <cstring>
#include "tests/support/floppy_geometry.h"

namespace brv::testing {
namespace {

// The 16 bytes that r0 slots and r1 sector entries share up to ST2.
void put_id(std::uint8_t* e, std::size_t track, std::uint32_t s, std::uint8_t n, const NfdSector& how) {
  e[0] = static_cast<std::uint8_t>(track / 2);
  e[1] = static_cast<std::uint8_t>(track % 2);
  e[2] = static_cast<std::uint8_t>(s + 1);
  e[3] = n;
  e[4] = 1;  // MFM
  e[5] = how.ddam;
  e[6] = how.bios_status;
  e[8] = how.st1;
  e[9] = how.st2;
}

}  // namespace

std::vector<std::uint8_t> nfd_image(const std::vector<std::uint8_t>& raw, const NfdOptions& o) {
  const std::uint32_t spt = o.sectors_per_track;
  const std::size_t tracks = raw.size() / (std::size_t{spt} * o.sector_size);
  const std::uint8_t n = size_code(o.sector_size);
  const auto how_of = [&](std::uint64_t lba) {
    const auto it = o.sectors.find(lba);
    return it == o.sectors.end() ? NfdSector{} : it->second;
  };
  // The r0 size is 0x120 + 163 tracks × 26 slots × 16 bytes + 16. The r1 area ends at 0x3C0, and
  // its descriptors are appended behind it.
  std::vector<std::uint8_t> out(o.r1 ? 0x3C0 : 0x10A10);
  std::memcpy(out.data(), o.r1 ? "T98FDDIMAGE.R1" : "T98FDDIMAGE.R0", 15);
  out[0x115] = 2;
  if (o.r1) {
    for (std::size_t t = 0; t < tracks; ++t) {
      // Taken before the resize, so the pointer names this track's descriptor.
      put_le32(out, 0x120 + 4 * t, static_cast<std::uint32_t>(out.size()));
      const std::size_t descriptor = out.size();
      out.resize(out.size() + 16);
      std::uint32_t count = 0;
      for (std::uint32_t s = 0; s < spt; ++s) {
        const NfdSector how = how_of(t * spt + s);
        if (!how.stored) continue;
        const std::size_t e = out.size();
        out.resize(e + 16);
        put_id(&out[e], t, s, n, how);
        out[e + 10] = how.retry;
        out[e + 11] = 0x90;  // PDA: 1.2M 2HD
        ++count;
      }
      // Filled in last, because unstored sectors get no entry and are not counted.
      put_le16(out, descriptor, count);
    }
  } else {
    for (std::size_t t = 0; t < tracks && t < 163; ++t)
      for (std::uint32_t s = 0; s < 26; ++s) {
        std::uint8_t* e = &out[0x120 + (t * 26 + s) * 16];
        const NfdSector how = how_of(t * spt + s);
        // For s >= spt the lookup above has already run into the next track, so that test must
        // discard its result.
        if (s >= spt || !how.stored) {
          e[0] = 0xFF;
          continue;
        }
        put_id(e, t, s, n, how);
        e[10] = 0x90;
      }
    for (std::size_t t = tracks; t < 163; ++t)
      for (std::uint32_t s = 0; s < 26; ++s) out[0x120 + (t * 26 + s) * 16] = 0xFF;
  }
  // Must come before any data is appended: here the size is still where the sector data starts.
  put_le32(out, 0x110, static_cast<std::uint32_t>(out.size()));
  for (std::size_t t = 0; t < tracks; ++t)
    for (std::uint32_t s = 0; s < spt; ++s) {
      const std::uint64_t lba = t * spt + s;
      const NfdSector how = how_of(lba);
      if (!how.stored) continue;
      const auto from = raw.begin() + static_cast<std::ptrdiff_t>(lba * o.sector_size);
      out.insert(out.end(), from, from + o.sector_size);
      for (std::uint8_t copy = 0; o.r1 && copy < how.retry; ++copy)
        for (std::uint32_t i = 0; i < o.sector_size; ++i) out.push_back(static_cast<std::uint8_t>(~from[i]));
    }
  return out;
}

}  // namespace brv::testing
