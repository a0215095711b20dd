/*
 * Picks a geometry from a fixed table for a volume by its size and the first byte of its FAT, and
 * words the note that reports the choice.
 */
#include "image/standard_geometry.h"

#include <array>

namespace brv {
namespace {

const StandardGeometry kStandard[] = {
    {"2HD", DiskGeometry::fixed_2hd(), 0xFE, 8, 77},
    {"2DD", {512, 2, 1, 2, 112, 2, 1280}, 0xFB, 8, 80},
    {"1.44M", {512, 1, 1, 2, 224, 9, 2880}, 0xF0, 18, 80},
};

bool media_byte_matches(const Volume& volume, const StandardGeometry& s) {
  std::array<std::uint8_t, 1> first{};
  // The count must be 1, so that a byte the volume lacks cannot match.
  return volume.read(s.geometry.fat_offset(), first) == 1 && first[0] == s.media;
}

// The volume is no larger than the disk and holds everything in front of
// the data area.
bool fits(const Volume& volume, const StandardGeometry& s) {
  const std::uint64_t front = s.geometry.data_offset();
  return volume.size() <= s.disk_bytes() && volume.held(0, front) == front && media_byte_matches(volume, s);
}

}  // namespace

Message StandardGeometry::note() const {
  return {MessageId::standard_geometry, 0, {geometry.bytes_per_sector, sectors_per_track, cylinders, 0}, name};
}

std::optional<StandardGeometry> standard_geometry_of(const Volume& volume) {
  // An exact size wins over table order; only then may a shorter volume take the first entry that
  // fits, as a cut-off image would.
  for (const StandardGeometry& s : kStandard)
    if (volume.size() == s.disk_bytes() && fits(volume, s)) return s;
  for (const StandardGeometry& s : kStandard)
    if (fits(volume, s)) return s;
  return std::nullopt;
}

}  // namespace brv
