#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

#include "disk/containers.h"
#include "disk/linear_disk.h"
#include "disk/mapped_disk.h"

namespace brv {
namespace {

// The 256-byte header of a DIM image.
constexpr std::size_t kMedia = 0x00;        // 1    media, see kMedia below
constexpr std::size_t kTrackFlags = 0x01;   // 160  one byte per track, 1 = stored
constexpr std::size_t kSignature = 0xAB;    // 13   "DIFC HEADER  "
constexpr std::size_t kHeaderSize = 0x100;  //      sectors follow in cylinder, head, R order
constexpr std::size_t kFlagCount = 160;
constexpr std::string_view kSignatureText = "DIFC HEADER  ";
constexpr std::uint32_t kHeads = 2;

struct DimMedia {
  std::uint8_t code;
  const char* name;
  std::uint32_t cylinders, sectors, sector_size;
};

// 0x11 (N88-BASIC, 26 × 256 with a track 0 of 128-byte sectors) holds no
// FAT disk and is refused.
constexpr DimMedia kMediaTable[] = {
    {0x00, "2HD", 77, 8, 1024},  {0x01, "2HS", 80, 9, 1024}, {0x02, "2HC", 80, 15, 512},
    {0x03, "2HDE", 80, 9, 1024}, {0x09, "2HQ", 80, 18, 512},
};

std::uint64_t disk_bytes(const DimMedia& m) { return std::uint64_t{m.cylinders} * kHeads * m.sectors * m.sector_size; }

std::optional<DimMedia> media_of(std::uint8_t code, std::uint64_t file_size) {
  // A converter wrote 1.44M disks of 2HS's 9 × 1024 sectors as media 02.
  if (code == 0x02 && file_size == kHeaderSize + disk_bytes(kMediaTable[1])) code = 0x01;
  for (const DimMedia& m : kMediaTable)
    if (m.code == code) return m;
  return std::nullopt;
}

using Header = std::array<std::uint8_t, kHeaderSize>;

Result<ContainerContents> open(std::shared_ptr<const ImageFile> file, const Header& header, const DimMedia& m) {
  const std::uint32_t tracks = m.cylinders * kHeads;
  const std::uint64_t track_bytes = std::uint64_t{m.sectors} * m.sector_size;
  ContainerDisk disk;
  disk.description = DiskDescription{"DIM", {}, m.name, m.cylinders, kHeads, m.sectors, m.sector_size};

  // Readers ignore the flags when the file holds every track, and some
  // writers leave them all 0: only a short file with some tracks flagged
  // and some not is read by them.
  const bool every_track_held = file->size() >= kHeaderSize + tracks * track_bytes;
  const auto flags = std::span(header).subspan(kTrackFlags, std::min<std::size_t>(tracks, kFlagCount));
  const auto flagged = static_cast<std::size_t>(std::count(flags.begin(), flags.end(), std::uint8_t{1}));
  const bool flags_tell_nothing = flagged == 0 || flagged == flags.size();
  if (every_track_held || flags_tell_nothing) {
    disk.disk = std::make_shared<LinearDisk>(std::move(file), kHeaderSize, m.sector_size);
    return one_disk(std::move(disk));
  }

  // Flagged tracks only, one after another, read from the file when asked;
  // a sector the file does not hold whole is missing.
  const std::uint64_t file_size = file->size();
  std::vector<SectorPlace> places;
  std::uint64_t at = kHeaderSize;
  for (std::uint32_t t = 0; t < flags.size(); ++t) {
    if (flags[t] != 1) continue;
    for (std::uint32_t s = 0; s < m.sectors; ++s, at += m.sector_size)
      if (at + m.sector_size <= file_size) places.push_back({std::uint64_t{t} * m.sectors + s, at, m.sector_size});
  }
  disk.disk = std::make_shared<MappedDisk>(std::move(file), m.sector_size, std::uint64_t{tracks} * m.sectors,
                                           std::move(places));
  return one_disk(std::move(disk));
}

std::optional<Candidate> identify(const ContainerProbe& probe) {
  const bool signed_here = probe.head.size() >= kSignature + kSignatureText.size() &&
                           std::equal(kSignatureText.begin(), kSignatureText.end(), probe.head.begin() + kSignature);
  if (!signed_here) return std::nullopt;
  if (probe.head.size() < kHeaderSize)
    return refused_candidate(Confidence::signature, {MessageId::container_header_cut, 0, {}, {}});
  Header header{};
  std::copy_n(probe.head.begin(), kHeaderSize, header.begin());
  const std::optional<DimMedia> media = media_of(header[kMedia], probe.file.size());
  if (!media)
    return refused_candidate(Confidence::signature, {MessageId::container_media_unknown, 0, {header[kMedia]}, {}});
  return Candidate{Confidence::signature, [header, m = *media](std::shared_ptr<const ImageFile> file) {
                     return open(std::move(file), header, m);
                   }};
}

}  // namespace

const ContainerFormat kDimFormat{"DIM", DiskKind::floppy, identify};

}  // namespace brv
