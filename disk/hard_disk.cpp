/*
 * Judges the geometry and sector size a hard-disk header states, and turns a believed header into
 * a disk over its image file. A format's own code checks its numbers with the two check functions,
 * fills a HardDiskPlace and wraps it in a candidate. The LinearDisk, its description and its notes
 * are built only when that candidate's function is called with the file.
 */
#include "disk/hard_disk.h"

namespace brv {
namespace {

// Far more than any real drive's, and bounded so that the products below
// stay in 64 bits: a header past them is noise.
constexpr std::uint64_t kMostCylinders = 0xFFFFFF;
constexpr std::uint64_t kMostHeads = 255;
constexpr std::uint64_t kMostSectors = 255;

std::optional<Message> short_file_note(std::uint64_t file_size, const HardDiskPlace& place) {
  const std::uint64_t size = place.layout.sector_size;
  const std::uint64_t held = file_size > place.data_offset ? file_size - place.data_offset : 0;
  // With 512-byte sectors, 100 declared and 10300 bytes held after the header, the note carries 20
  // whole sectors, 100 declared and 1 for the 60 bytes left over.
  if (place.past_the_file != PastTheFile::missing || size == 0 || held >= place.sectors * size) return std::nullopt;
  return Message{MessageId::disk_cut_short, 0, {held / size, place.sectors, held % size != 0 ? 1u : 0u}, {}};
}

}  // namespace

bool is_sector_size(std::uint64_t size, std::uint32_t smallest, std::uint32_t largest) {
  // Zero passes the power-of-two test, so it is `smallest` that keeps it out.
  return size >= smallest && size <= largest && (size & (size - 1)) == 0;
}

std::optional<std::uint64_t> geometry_sectors(std::uint64_t cylinders, std::uint64_t heads, std::uint64_t sectors,
                                              std::uint64_t sector_size) {
  const bool counts_sane = cylinders >= 1 && cylinders <= kMostCylinders && heads >= 1 && heads <= kMostHeads &&
                           sectors >= 1 && sectors <= kMostSectors && sector_size >= 1 && sector_size <= 0xFFFF;
  if (!counts_sane) return std::nullopt;
  const std::uint64_t total = cylinders * heads * sectors;
  // Dividing the limit keeps the test free of overflow: at 512 bytes a sector, up to 2^32 sectors
  // pass.
  if (total > kLargestHardDisk / sector_size) return std::nullopt;
  return total;
}

ContainerDisk hard_disk_in_image(std::shared_ptr<const ImageFile> file, const HardDiskPlace& place) {
  const DiskLayout& g = place.layout;
  ContainerDisk disk;
  if (place.note) disk.notes.push_back(*place.note);
  // The size is taken here because the next statement moves `file` away.
  if (std::optional<Message> cut = short_file_note(file->size(), place)) disk.notes.push_back(std::move(*cut));
  disk.disk = std::make_shared<LinearDisk>(std::move(file), place.data_offset, g.sector_size, place.sectors,
                                           place.past_the_file);
  disk.description =
      DiskDescription{std::string(place.container), {}, {}, g.cylinders, g.heads, g.sectors_per_track, g.sector_size};
  disk.layout = g;
  return disk;
}

Candidate hard_disk_candidate(Confidence confidence, HardDiskPlace place) {
  // The place is copied into the function, but its container name is a view, so that text must
  // outlive the candidate.
  return {confidence, [place = std::move(place)](std::shared_ptr<const ImageFile> file) -> Result<ContainerContents> {
            return one_disk(hard_disk_in_image(std::move(file), place));
          }};
}

}  // namespace brv
