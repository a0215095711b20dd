#include "disk/fdi.h"

#include <optional>

#include "disk/anex86_header.h"
#include "disk/geometry_line.h"
#include "disk/linear_disk.h"

namespace brv {
namespace {

bool adds_up(const Anex86Header& h, std::uint64_t file_size) {
  const bool starts_with_zero = h.zero == 0;
  const bool sector_size_is_a_power_of_two =
      h.sector_size >= 128 && h.sector_size <= 16384 && (h.sector_size & (h.sector_size - 1)) == 0;
  const bool geometry_is_sane = h.heads >= 1 && h.sectors >= 1 && h.cylinders >= 1 && within_a_floppy(h) &&
                                h.header_size >= kAnex86HeaderFields;
  // A raw dump renamed .FDI has no header to add up to its size.
  const bool sizes_make_the_file = std::uint64_t{h.header_size} + h.data_size == file_size;
  const bool data_is_the_geometry =
      std::uint64_t{h.data_size} == std::uint64_t{h.sectors} * h.heads * h.cylinders * h.sector_size;
  return starts_with_zero && sector_size_is_a_power_of_two && geometry_is_sane && sizes_make_the_file &&
         data_is_the_geometry;
}

}  // namespace

bool is_fdi(const ImageFile& file) {
  const auto header = read_anex86_header(file);
  return header && adds_up(*header, file.size());
}

std::vector<DiskInImage> open_fdi(std::shared_ptr<const ImageFile> file) {
  const auto header = read_anex86_header(*file);
  if (!header || !adds_up(*header, file->size())) return {};
  const Anex86Header& h = *header;
  // Sectors stand in order, track after track, from the header's end.
  auto disk = std::make_shared<LinearDisk>(std::move(file), h.header_size, h.sector_size);
  return {DiskInImage{std::move(disk), describe_disk("FDI", "", h.cylinders, h.heads, h.sectors, h.sector_size), {}}};
}

}  // namespace brv
