#include <algorithm>
#include <optional>

#include "disk/bytes.h"
#include "disk/containers.h"
#include "disk/hard_disk.h"

namespace brv {
namespace {

// The 256-byte header of a T98 hard-disk image: the cylinder count and
// nothing else. The geometry is fixed: a SASI disk of 8 heads × 33 sectors
// of 256 bytes.
constexpr std::size_t kCylinders = 0x00;  // 4    cylinders
constexpr std::size_t kReserved = 0x04;   // 252  all 0
constexpr std::size_t kHeaderSize = 0x100;
constexpr std::uint32_t kHeads = 8, kSectors = 33, kSectorSize = 256;
// SASI disks held at most 40 MB (615 cylinders); this leaves room and keeps
// the zero tail a file may leave out to under 300 MB.
constexpr std::uint32_t kMostCylinders = 4096;

std::optional<Candidate> identify(const ContainerProbe& probe) {
  if (probe.head.size() < kHeaderSize) return std::nullopt;
  const std::span<const std::uint8_t> h = probe.head.first(kHeaderSize);
  const ImageFile& file = probe.file;
  const std::uint32_t cylinders = read_le32(h, kCylinders);
  const bool rest_is_zero = std::all_of(h.begin() + kReserved, h.end(), [](std::uint8_t b) { return b == 0; });
  const bool cylinders_sane = cylinders >= 1 && cylinders <= kMostCylinders;
  if (!rest_is_zero || !cylinders_sane) return std::nullopt;
  const std::uint64_t sectors = std::uint64_t{cylinders} * kHeads * kSectors;
  // A file may stop short of its geometry, the tail left out as zeros; it
  // holds at least one sector and never more than the geometry.
  const bool size_fits = file.size() >= kHeaderSize + kSectorSize && file.size() <= kHeaderSize + sectors * kSectorSize;
  if (!size_fits) return std::nullopt;
  HardDiskPlace place;
  place.container = "THD";
  place.layout = {cylinders, kHeads, kSectors, kSectorSize};
  place.data_offset = kHeaderSize;
  place.sectors = sectors;
  place.past_the_file = PastTheFile::zeros;
  return hard_disk_candidate(Confidence::size, std::move(place));
}

}  // namespace

const ContainerFormat kThdFormat{"THD", DiskKind::hard_disk, identify};

}  // namespace brv
