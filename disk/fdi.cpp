/*
 * Recognises an FDI image by arithmetic alone: the header's sizes and geometry must agree with
 * each other and with the file's length. A match yields a candidate that later exposes the data
 * after the header as a linear disk.
 */
#include <optional>

#include "disk/anex86_header.h"
#include "disk/containers.h"
#include "disk/linear_disk.h"

namespace brv {
namespace {

bool adds_up(const Anex86Header& h, std::uint64_t file_size) {
  const bool starts_with_zero = h.zero == 0;
  // A power of two shares no bit with the number below it: 1024 & 1023 is 0.
  const bool sector_size_is_a_power_of_two =
      h.sector_size >= 128 && h.sector_size <= 16384 && (h.sector_size & (h.sector_size - 1)) == 0;
  const bool geometry_is_sane =
      h.heads >= 1 && h.sectors >= 1 && h.cylinders >= 1 && within_a_floppy(h) && h.header_size >= kAnex86HeaderFields;
  // A raw dump renamed .FDI has no header to add up to its size.
  const bool sizes_make_the_file = std::uint64_t{h.header_size} + h.data_size == file_size;
  // Widened first so the product is taken in 64 bits; 8 × 2 × 77 × 1024 gives 1,261,568.
  const bool data_is_the_geometry =
      std::uint64_t{h.data_size} == std::uint64_t{h.sectors} * h.heads * h.cylinders * h.sector_size;
  return starts_with_zero && sector_size_is_a_power_of_two && geometry_is_sane && sizes_make_the_file &&
         data_is_the_geometry;
}

// Sectors stand in order, track after track, from the header's end.
Result<ContainerContents> open(std::shared_ptr<const ImageFile> file, const Anex86Header& h) {
  ContainerDisk disk;
  disk.disk = std::make_shared<LinearDisk>(std::move(file), h.header_size, h.sector_size);
  disk.description = DiskDescription{"FDI", {}, {}, h.cylinders, h.heads, h.sectors, h.sector_size};
  return one_disk(std::move(disk));
}

std::optional<Candidate> identify(const ContainerProbe& probe) {
  const std::optional<Anex86Header> header = decode_anex86_header(probe.head);
  // A mismatch makes no claim at all, so no refusal note arises from it.
  if (!header || !adds_up(*header, probe.file.size())) return std::nullopt;
  // The header is captured by copy because opening happens after this function's local is gone.
  return Candidate{Confidence::structure,
                   [h = *header](std::shared_ptr<const ImageFile> file) { return open(std::move(file), h); }};
}

}  // namespace

const ContainerFormat kFdiFormat{"FDI", DiskKind::floppy, identify};

}  // namespace brv
