#include <optional>

#include "disk/anex86_header.h"
#include "disk/containers.h"
#include "disk/hard_disk.h"

namespace brv {
namespace {

// An HDI header's size is a whole number of KiB (4096 in most images).
constexpr std::uint32_t kHeaderUnit = 1024;

std::uint64_t distance(std::uint64_t a, std::uint64_t b) { return a > b ? a - b : b - a; }

// The disk the header describes, when it adds up.
std::optional<HardDiskPlace> hdi_disk(const Anex86Header& h, std::uint64_t file_size) {
  const bool starts_with_zeros = h.zero == 0 && h.type == 0;
  const bool header_in_the_file =
      h.header_size >= kHeaderUnit && h.header_size % kHeaderUnit == 0 && h.header_size < file_size;
  const auto sectors = geometry_sectors(h.cylinders, h.heads, h.sectors, h.sector_size);
  if (!starts_with_zeros || !header_in_the_file || !is_sector_size(h.sector_size, 256, 2048) || !sectors)
    return std::nullopt;
  // What a floppy's geometry could be, with a type of 0 too, is left to FDI.
  const bool beyond_a_floppy = !within_a_floppy(h);
  // Writers differ over the data size: some round it, some leave out a
  // partial last cylinder. One that states the geometry's bytes is believed
  // whatever the file holds; another must come within a cylinder of the
  // file's size.
  const std::uint64_t geometry_bytes = *sectors * h.sector_size;
  const std::uint64_t cylinder_bytes = std::uint64_t{h.heads} * h.sectors * h.sector_size;
  const std::uint64_t file_data = file_size - h.header_size;
  const bool data_is_the_geometry = h.data_size == geometry_bytes;
  const bool data_near_the_file = distance(h.data_size, file_data) <= cylinder_bytes;
  if (!beyond_a_floppy || !(data_is_the_geometry || data_near_the_file)) return std::nullopt;

  HardDiskPlace place;
  place.container = "HDI";
  place.layout = {h.cylinders, h.heads, h.sectors, h.sector_size};
  place.data_offset = h.header_size;
  place.sectors = *sectors;
  if (h.data_size != file_data) place.note = Message{MessageId::hdi_data_size_off, 0, {h.data_size, file_data}, {}};
  return place;
}

std::optional<Candidate> identify(const ContainerProbe& probe) {
  const std::optional<Anex86Header> header = decode_anex86_header(probe.head);
  if (!header) return std::nullopt;
  std::optional<HardDiskPlace> place = hdi_disk(*header, probe.file.size());
  if (!place) return std::nullopt;
  return hard_disk_candidate(Confidence::structure, std::move(*place));
}

}  // namespace

const ContainerFormat kHdiFormat{"HDI", DiskKind::hard_disk, identify};

}  // namespace brv
