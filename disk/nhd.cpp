/*
 * Recognises a hard-disk image by its signature and turns its little-endian header into the place
 * and geometry of the disk inside. identify looks only at the probed first bytes and the file's
 * size; what passes its checks goes on as a HardDiskPlace to hard_disk_candidate, and kNhdFormat
 * offers identify as one container format.
 */
#include <algorithm>
#include <optional>
#include <string_view>

#include "disk/bytes.h"
#include "disk/containers.h"
#include "disk/hard_disk.h"

namespace brv {
namespace {

// The header of a T98-Next hard-disk image.
constexpr std::size_t kSignature = 0x000;   // 16   "T98HDDIMAGE.R0", NUL
constexpr std::size_t kComment = 0x010;     // 256  free text
constexpr std::size_t kHeaderSize = 0x110;  // 4    bytes before the first sector (usually 512)
constexpr std::size_t kCylinders = 0x114;   // 4    cylinders
constexpr std::size_t kHeads = 0x118;       // 2    heads
constexpr std::size_t kSectors = 0x11A;     // 2    sectors per track
constexpr std::size_t kSectorSize = 0x11C;  // 2    bytes per sector
constexpr std::size_t kHeaderFields = 0x120;
static_assert(kComment + 256 == kHeaderSize);
// With its NUL: "T98HDDIMAGE.R0" alone may begin another revision's name.
constexpr std::string_view kSignatureText{"T98HDDIMAGE.R0\0", 15};

std::optional<Candidate> identify(const ContainerProbe& probe) {
  if (probe.head.size() < kHeaderFields) return std::nullopt;
  const std::span<const std::uint8_t> h = probe.head.first(kHeaderFields);
  if (!std::equal(kSignatureText.begin(), kSignatureText.end(), h.begin() + kSignature)) return std::nullopt;
  const ImageFile& file = probe.file;
  const std::uint32_t header_size = read_le32(h, kHeaderSize);
  const std::uint32_t cylinders = read_le32(h, kCylinders);
  const std::uint16_t heads = read_le16(h, kHeads), sectors = read_le16(h, kSectors);
  const std::uint16_t sector_size = read_le16(h, kSectorSize);
  // The header must cover the fields read here, so that data cannot begin inside them, and must
  // end before the file does, so that at least one data byte follows: 0x120 passes in a larger
  // file, 0x11F does not.
  const bool header_in_the_file = header_size >= kHeaderFields && header_size < file.size();
  const auto count = geometry_sectors(cylinders, heads, sectors, sector_size);
  // This test has to come before *count is read below, since a geometry may give no count.
  if (!header_in_the_file || !is_sector_size(sector_size, 256, 4096) || !count) return std::nullopt;
  HardDiskPlace place;
  place.container = "NHD";
  place.layout = {cylinders, heads, sectors, sector_size};
  place.data_offset = header_size;
  place.sectors = *count;
  return hard_disk_candidate(Confidence::signature, std::move(place));
}

}  // namespace

const ContainerFormat kNhdFormat{"NHD", DiskKind::hard_disk, identify};

}  // namespace brv
