#include "disk/dcu.h"

#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "disk/containers.h"
#include "disk/linear_disk.h"
#include "disk/mapped_disk.h"
#include "match/match_pattern.h"

namespace brv {
namespace {

// A dump named DCU whose header says nothing usable is taken as 2HD.
constexpr std::uint32_t kDcuSectorSize = 1024;

constexpr std::size_t kMedia = 0x00;
constexpr std::size_t kTrackMap = 0x01;
constexpr std::size_t kMapTracks = 160;
constexpr std::size_t kAllTracks = 0xA1;
constexpr std::uint32_t kHeads = 2;

struct DcuMedium {
  std::uint8_t code;
  const char* name;
  std::uint32_t sector_size;
  std::uint32_t sectors_per_track;
  std::uint32_t cylinders;

  std::uint32_t tracks() const { return cylinders * kHeads; }
  std::uint64_t track_bytes() const { return std::uint64_t{sector_size} * sectors_per_track; }
};

// Left out: the N88-BASIC media (0x11, 0x19) and the 26-sector 0x21, which
// carry no FAT file system brv reads; 0x11's track 0 also has sectors of
// another size.
constexpr DcuMedium kMediaTable[] = {
    {0x01, "2HD", 1024, 8, 77}, {0x02, "2HD", 512, 15, 80}, {0x03, "2HQ", 512, 18, 80},
    {0x04, "2DD", 512, 8, 80},  {0x05, "2DD", 512, 9, 80},  {0x08, "2HD", 1024, 9, 80},
};

enum class Layout { every_track, mapped, none };

struct DcuHeader {
  const DcuMedium* medium = nullptr;
  std::array<bool, kMapTracks> stored{};  // of the medium's tracks only
  std::uint32_t stored_tracks = 0;
  Layout layout = Layout::none;
};

std::optional<DcuHeader> decode_header(std::span<const std::uint8_t> head, std::uint64_t file_size) {
  if (file_size < kDcuHeaderSize || head.size() < kDcuHeaderSize) return std::nullopt;
  const std::span<const std::uint8_t> h = head.first(kDcuHeaderSize);
  DcuHeader header;
  for (const DcuMedium& m : kMediaTable)
    if (m.code == h[kMedia]) header.medium = &m;
  if (header.medium == nullptr) return std::nullopt;
  for (std::size_t i = kTrackMap; i <= kAllTracks; ++i)
    if (h[i] > 1) return std::nullopt;
  const bool all = h[kAllTracks] == 1;
  const std::uint32_t tracks = header.medium->tracks();
  for (std::uint32_t t = 0; t < tracks; ++t) {
    header.stored[t] = all || h[kTrackMap + t] == 1;
    if (header.stored[t]) ++header.stored_tracks;
  }
  const std::uint64_t data = file_size - kDcuHeaderSize;
  if (data == std::uint64_t{tracks} * header.medium->track_bytes())
    header.layout = Layout::every_track;
  else if (header.stored_tracks > 0 && data == std::uint64_t{header.stored_tracks} * header.medium->track_bytes())
    header.layout = Layout::mapped;
  return header;
}

DiskDescription describe(const DcuMedium& m) {
  return {"DCU", {}, m.name, m.cylinders, kHeads, m.sectors_per_track, m.sector_size};
}

// Every stored track at its own place, read from the file when asked; a
// sector the file does not hold whole stays missing.
std::unique_ptr<const Disk> assemble(std::shared_ptr<const ImageFile> file, const DcuHeader& header) {
  const DcuMedium& m = *header.medium;
  const std::uint64_t file_size = file->size();
  std::vector<SectorPlace> places;
  std::uint64_t at = kDcuHeaderSize;
  for (std::uint32_t t = 0; t < m.tracks(); ++t) {
    if (!header.stored[t]) continue;
    for (std::uint32_t s = 0; s < m.sectors_per_track; ++s, at += m.sector_size)
      if (at + m.sector_size <= file_size)
        places.push_back({std::uint64_t{t} * m.sectors_per_track + s, at, m.sector_size});
  }
  return std::make_unique<MappedDisk>(std::move(file), m.sector_size, std::uint64_t{m.tracks()} * m.sectors_per_track,
                                      std::move(places));
}

// A file of every track is read in order whatever its map says; one of the
// mapped tracks only gets each track at its own place and the others
// missing. A header that adds up to neither (a file known only by its name)
// leaves a dump of 1024-byte sectors behind 162 bytes, without a
// description.
Result<ContainerContents> open(std::shared_ptr<const ImageFile> file, const std::optional<DcuHeader>& header) {
  ContainerDisk disk;
  if (!header || header->layout == Layout::none) {
    disk.disk = std::make_shared<LinearDisk>(std::move(file), kDcuHeaderSize, kDcuSectorSize);
    return one_disk(std::move(disk));
  }
  const DcuMedium& m = *header->medium;
  disk.description = describe(m);
  if (header->layout == Layout::every_track)
    disk.disk = std::make_shared<LinearDisk>(std::move(file), kDcuHeaderSize, m.sector_size);
  else
    disk.disk = assemble(std::move(file), *header);
  return one_disk(std::move(disk));
}

// Known by its name or by force, whatever its header; else by a header
// that adds up.
std::optional<Candidate> identify(const ContainerProbe& probe) {
  std::optional<DcuHeader> header = decode_header(probe.head, probe.file.size());
  const bool adds_up = header && header->layout != Layout::none;
  const bool named = path_is_dcu(probe.path, probe.options.force_dcu);
  if (!named && !adds_up) return std::nullopt;
  return Candidate{
      named ? Confidence::named : Confidence::structure,
      [header = std::move(header)](std::shared_ptr<const ImageFile> file) { return open(std::move(file), header); }};
}

}  // namespace

bool path_is_dcu(std::string_view path, bool force_dcu) {
  if (force_dcu) return true;
  if (path.size() < 3) return false;
  const std::string_view tail = path.substr(path.size() - 3);
  return match_pattern(tail, "dcp") || match_pattern(tail, "dcu");
}

const ContainerFormat kDcuFormat{"DCU", DiskKind::floppy, identify};

}  // namespace brv
