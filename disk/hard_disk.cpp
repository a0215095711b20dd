#include "disk/hard_disk.h"

#include "disk/geometry_line.h"

namespace brv {
namespace {

// Far more than any real drive's, and bounded so that the products below
// stay in 64 bits: a header past them is noise.
constexpr std::uint64_t kMostCylinders = 0xFFFFFF;
constexpr std::uint64_t kMostHeads = 255;
constexpr std::uint64_t kMostSectors = 255;

std::string short_file_note(std::uint64_t file_size, const HardDiskPlace& place) {
  const std::uint64_t size = place.layout.sector_size;
  const std::uint64_t held = file_size > place.data_offset ? file_size - place.data_offset : 0;
  if (place.past_the_file != PastTheFile::missing || size == 0 || held >= place.sectors * size) return {};
  const std::uint64_t whole = held / size;
  std::string note =
      "the file holds " + std::to_string(whole) + " of the disk's " + std::to_string(place.sectors) + " sectors";
  if (held % size != 0) note += " and part of sector " + std::to_string(whole);
  return note + "; the rest is not in the image";
}

}  // namespace

bool is_sector_size(std::uint64_t size, std::uint32_t smallest, std::uint32_t largest) {
  return size >= smallest && size <= largest && (size & (size - 1)) == 0;
}

std::optional<std::uint64_t> geometry_sectors(std::uint64_t cylinders, std::uint64_t heads, std::uint64_t sectors,
                                              std::uint64_t sector_size) {
  const bool counts_sane = cylinders >= 1 && cylinders <= kMostCylinders && heads >= 1 && heads <= kMostHeads &&
                           sectors >= 1 && sectors <= kMostSectors && sector_size >= 1 && sector_size <= 0xFFFF;
  if (!counts_sane) return std::nullopt;
  const std::uint64_t total = cylinders * heads * sectors;
  if (total > kLargestHardDisk / sector_size) return std::nullopt;
  return total;
}

DiskInImage hard_disk_in_image(std::shared_ptr<const ImageFile> file, const HardDiskPlace& place) {
  const DiskLayout& g = place.layout;
  std::string note = place.note;
  const std::string short_note = short_file_note(file->size(), place);
  if (!short_note.empty()) note += (note.empty() ? "" : "; ") + short_note;
  DiskInImage disk(
      std::make_shared<LinearDisk>(std::move(file), place.data_offset, g.sector_size, place.sectors, place.past_the_file),
      describe_disk(place.container, "", g.cylinders, g.heads, g.sectors_per_track, g.sector_size));
  disk.kind = DiskKind::hard_disk;
  disk.layout = g;
  disk.note = std::move(note);
  return disk;
}

}  // namespace brv
