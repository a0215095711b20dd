#include <algorithm>
#include <optional>
#include <string_view>

#include "disk/bytes.h"
#include "disk/containers.h"
#include "disk/hard_disk.h"

namespace brv {
namespace {

// The header of a Virtual98 hard-disk image (.hdd); the sectors follow it at
// 0xDC, not on a sector boundary.
constexpr std::size_t kSignature = 0x00;     // 8    "VHD1.00", NUL
constexpr std::size_t kComment = 0x08;       // 128  free text
constexpr std::size_t kMegabytes = 0x8C;     // 2    the disk's size in MB
constexpr std::size_t kSectorSize = 0x8E;    // 2    bytes per sector
constexpr std::size_t kSectors = 0x90;       // 1    sectors per track
constexpr std::size_t kHeads = 0x91;         // 1    heads
constexpr std::size_t kCylinders = 0x92;     // 2    cylinders
constexpr std::size_t kTotalSectors = 0x94;  // 4    sectors of the disk
constexpr std::size_t kHeaderSize = 0xDC;
static_assert(kComment + 128 < kMegabytes);
constexpr std::string_view kSignatureText{"VHD1.00\0", 8};

std::optional<Candidate> identify(const ContainerProbe& probe) {
  if (probe.head.size() < kHeaderSize || probe.file.size() <= kHeaderSize) return std::nullopt;
  const std::span<const std::uint8_t> h = probe.head.first(kHeaderSize);
  if (!std::equal(kSignatureText.begin(), kSignatureText.end(), h.begin() + kSignature)) return std::nullopt;
  const std::uint16_t sector_size = read_le16(h, kSectorSize);
  const std::uint8_t sectors = h[kSectors], heads = h[kHeads];
  const std::uint16_t cylinders = read_le16(h, kCylinders);
  const std::uint32_t total = read_le32(h, kTotalSectors);
  const bool total_sane = total >= 1 && std::uint64_t{total} * sector_size <= kLargestHardDisk;
  if (!is_sector_size(sector_size, 256, 4096) || !geometry_sectors(cylinders, heads, sectors, sector_size) ||
      !total_sane)
    return std::nullopt;
  HardDiskPlace place;
  place.container = "HDD";
  place.layout = {cylinders, heads, sectors, sector_size};
  place.data_offset = kHeaderSize;
  place.sectors = total;
  return hard_disk_candidate(Confidence::signature, std::move(place));
}

}  // namespace

const ContainerFormat kVirtual98HddFormat{"HDD", DiskKind::hard_disk, identify};

}  // namespace brv
