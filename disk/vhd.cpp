#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

#include "disk/bytes.h"
#include "disk/containers.h"
#include "disk/hard_disk.h"

namespace brv {
namespace {

// The 512-byte footer at the end of a Virtual PC image; its numbers are
// big-endian.
constexpr std::size_t kCookie = 0;        // 8  "conectix"
constexpr std::size_t kCurrentSize = 48;  // 8  bytes of the disk
constexpr std::size_t kCylinders = 56;    // 2  cylinders
constexpr std::size_t kHeads = 58;        // 1  heads
constexpr std::size_t kSectors = 59;      // 1  sectors per track
constexpr std::size_t kDiskType = 60;     // 4  2 fixed, 3 dynamic, 4 differencing
constexpr std::size_t kChecksum = 64;     // 4  the one's complement of the sum of every other byte
constexpr std::size_t kFooterSize = 512;
constexpr std::string_view kCookieText = "conectix";
constexpr std::uint32_t kFixed = 2, kDynamic = 3, kDifferencing = 4;
constexpr std::uint32_t kSectorSize = 512;

std::optional<std::array<std::uint8_t, kFooterSize>> read_footer(const ImageFile& file) {
  std::array<std::uint8_t, kFooterSize> f{};
  if (file.size() < kFooterSize || file.read_at(file.size() - kFooterSize, f) != f.size()) return std::nullopt;
  if (!std::equal(kCookieText.begin(), kCookieText.end(), f.begin() + kCookie)) return std::nullopt;
  return f;
}

bool checksum_adds_up(const std::array<std::uint8_t, kFooterSize>& f) {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < f.size(); ++i)
    if (i < kChecksum || i >= kChecksum + 4) sum += f[i];
  return ~sum == read_be32(f, kChecksum);
}

std::optional<HardDiskPlace> fixed_disk(const std::array<std::uint8_t, kFooterSize>& f, std::uint64_t file_size) {
  if (read_be32(f, kDiskType) != kFixed) return std::nullopt;
  const std::uint64_t size = read_be64(f, kCurrentSize);
  const std::uint16_t cylinders = read_be16(f, kCylinders);
  const std::uint8_t heads = f[kHeads], sectors = f[kSectors];
  // The sectors stand from the file's start up to the footer, which is no
  // part of the disk.
  const bool size_sane =
      size >= kSectorSize && size % kSectorSize == 0 && size <= kLargestHardDisk && size <= file_size - kFooterSize;
  if (!size_sane || !geometry_sectors(cylinders, heads, sectors, kSectorSize)) return std::nullopt;
  HardDiskPlace place;
  place.container = "VHD";
  place.layout = {cylinders, heads, sectors, kSectorSize};
  place.sectors = size / kSectorSize;
  if (!checksum_adds_up(f)) place.note = Message{MessageId::vhd_checksum_wrong, 0, {}, {}};
  return place;
}

// A dynamic or differencing disk keeps its sectors in blocks found through a
// table (and a differencing one in its parent file too): it is known as a
// VHD, and refused with its type, so that the user is told why it is read
// as the next candidate.
std::optional<Candidate> identify(const ContainerProbe& probe) {
  const auto footer = read_footer(probe.file);
  if (!footer) return std::nullopt;
  const std::uint32_t type = read_be32(*footer, kDiskType);
  if (type == kDynamic || type == kDifferencing)
    return refused_candidate(Confidence::signature, {MessageId::container_vhd_not_fixed, 0, {type}, {}});
  std::optional<HardDiskPlace> place = fixed_disk(*footer, probe.file.size());
  if (!place) return std::nullopt;
  return hard_disk_candidate(Confidence::signature, std::move(*place));
}

}  // namespace

const ContainerFormat kVhdFormat{"VHD", DiskKind::hard_disk, identify};

}  // namespace brv
