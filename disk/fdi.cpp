#include "disk/fdi.h"

#include <array>
#include <optional>

#include "disk/bytes.h"
#include "disk/geometry_line.h"
#include "disk/linear_disk.h"

namespace brv {
namespace {

// The 32-byte header of an Anex86 floppy image; every field is a LE32.
constexpr std::size_t kZero = 0x00;         // 4  always 0
constexpr std::size_t kType = 0x04;         // 4  media: 0x90 2HD, 0x30/0xB0 1.44M, 0x10/0x70/0xF0 2DD
constexpr std::size_t kHeaderSize = 0x08;   // 4  bytes before the first sector (usually 4096)
constexpr std::size_t kDataSize = 0x0C;     // 4  bytes of sectors after the header
constexpr std::size_t kSectorSize = 0x10;   // 4  bytes per sector
constexpr std::size_t kSectors = 0x14;      // 4  sectors per track
constexpr std::size_t kHeads = 0x18;        // 4  heads
constexpr std::size_t kCylinders = 0x1C;    // 4  cylinders
constexpr std::size_t kHeaderFields = 0x20;

// More than any floppy holds: a header claiming it is not a floppy's. An
// HDI header has the same shape with a type of 0 and a hard disk's
// geometry; hdi.cpp takes only what these bounds leave.
constexpr std::uint64_t kMaxDataSize = 64ull << 20;

struct FdiHeader {
  std::uint32_t zero, type, header_size, data_size, sector_size, sectors, heads, cylinders;
};

std::optional<FdiHeader> read_header(const ImageFile& file) {
  std::array<std::uint8_t, kHeaderFields> h{};
  if (file.read_at(0, h) != h.size()) return std::nullopt;
  return FdiHeader{read_le32(h, kZero),        read_le32(h, kType),    read_le32(h, kHeaderSize),
                   read_le32(h, kDataSize),    read_le32(h, kSectorSize), read_le32(h, kSectors),
                   read_le32(h, kHeads),       read_le32(h, kCylinders)};
}

bool adds_up(const FdiHeader& h, std::uint64_t file_size) {
  const bool starts_with_zero = h.zero == 0;
  const bool sector_size_is_a_power_of_two =
      h.sector_size >= 128 && h.sector_size <= 16384 && (h.sector_size & (h.sector_size - 1)) == 0;
  const bool geometry_is_sane = h.heads >= 1 && h.heads <= 2 && h.sectors >= 1 && h.sectors <= 64 &&
                                h.cylinders >= 1 && h.cylinders <= 255 && h.header_size >= kHeaderFields;
  // A raw dump renamed .FDI has no header to add up to its size.
  const bool sizes_make_the_file = std::uint64_t{h.header_size} + h.data_size == file_size;
  const bool data_is_the_geometry =
      std::uint64_t{h.data_size} == std::uint64_t{h.sectors} * h.heads * h.cylinders * h.sector_size;
  const bool fits_a_floppy = h.data_size <= kMaxDataSize;
  return starts_with_zero && sector_size_is_a_power_of_two && geometry_is_sane && sizes_make_the_file &&
         data_is_the_geometry && fits_a_floppy;
}

}  // namespace

bool is_fdi(const ImageFile& file) {
  const auto header = read_header(file);
  return header && adds_up(*header, file.size());
}

std::vector<DiskInImage> open_fdi(std::shared_ptr<const ImageFile> file) {
  const auto header = read_header(*file);
  if (!header || !adds_up(*header, file->size())) return {};
  const FdiHeader& h = *header;
  // Sectors stand in order, track after track, from the header's end.
  auto disk = std::make_shared<LinearDisk>(std::move(file), h.header_size, h.sector_size);
  return {DiskInImage{std::move(disk), describe_disk("FDI", "", h.cylinders, h.heads, h.sectors, h.sector_size), {}}};
}

}  // namespace brv
