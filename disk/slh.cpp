#include <algorithm>
#include <optional>
#include <string_view>

#include "disk/bytes.h"
#include "disk/containers.h"
#include "disk/hard_disk.h"

namespace brv {
namespace {

// The 512-byte header of an SL9821 hard-disk image.
constexpr std::size_t kSignature = 0x00;   // 4  "HDIM"
constexpr std::size_t kSize = 0x04;        // 8  bytes of the disk
constexpr std::size_t kSectorSize = 0x0C;  // 4  bytes per sector
constexpr std::size_t kCylinders = 0x10;   // 4  cylinders
constexpr std::size_t kHeads = 0x14;       // 4  heads
constexpr std::size_t kSectors = 0x18;     // 4  sectors per track
constexpr std::size_t kHeaderFields = 0x1C;
constexpr std::uint64_t kHeaderSize = 0x200;
constexpr std::string_view kSignatureText = "HDIM";

std::optional<Candidate> identify(const ContainerProbe& probe) {
  if (probe.head.size() < kHeaderFields || probe.file.size() <= kHeaderSize) return std::nullopt;
  const std::span<const std::uint8_t> h = probe.head.first(kHeaderFields);
  if (!std::equal(kSignatureText.begin(), kSignatureText.end(), h.begin() + kSignature)) return std::nullopt;
  const std::uint64_t size = read_le64(h, kSize);
  const std::uint32_t sector_size = read_le32(h, kSectorSize);
  const std::uint32_t cylinders = read_le32(h, kCylinders), heads = read_le32(h, kHeads);
  const std::uint32_t sectors = read_le32(h, kSectors);
  const auto count = geometry_sectors(cylinders, heads, sectors, sector_size);
  if (!is_sector_size(sector_size, 256, 4096) || !count || size > kLargestHardDisk) return std::nullopt;
  HardDiskPlace place;
  place.container = "SLH";
  place.layout = {cylinders, heads, sectors, sector_size};
  place.data_offset = kHeaderSize;
  place.sectors = *count;
  // The partition table counts in the geometry, so the disk is the
  // geometry's; a size that is neither it nor it with the header is said.
  const std::uint64_t geometry_bytes = *count * sector_size;
  if (size != geometry_bytes && size != geometry_bytes + kHeaderSize)
    place.note = Message{MessageId::slh_size_off, 0, {size, geometry_bytes}, {}};
  return hard_disk_candidate(Confidence::signature, std::move(place));
}

}  // namespace

const ContainerFormat kSlhFormat{"SLH", DiskKind::hard_disk, identify};

}  // namespace brv
