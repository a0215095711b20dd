#include "disk/hdi.h"

#include <array>
#include <optional>

#include "disk/bytes.h"
#include "disk/hard_disk.h"

namespace brv {
namespace {

// The 32-byte header of an Anex86 hard-disk image, the FDI header's shape;
// every field is a LE32.
constexpr std::size_t kZero = 0x00;        // 4  always 0
constexpr std::size_t kType = 0x04;        // 4  0 (FDI keeps its media type here)
constexpr std::size_t kHeaderSize = 0x08;  // 4  bytes before the first sector: usually 4096, a multiple of 1024
constexpr std::size_t kDataSize = 0x0C;    // 4  bytes of sectors after the header
constexpr std::size_t kSectorSize = 0x10;  // 4  bytes per sector, 256 to 2048
constexpr std::size_t kSectors = 0x14;     // 4  sectors per track
constexpr std::size_t kHeads = 0x18;       // 4  heads
constexpr std::size_t kCylinders = 0x1C;   // 4  cylinders
constexpr std::size_t kHeaderFields = 0x20;

constexpr std::uint32_t kHeaderUnit = 1024;
// What an FDI header may hold: one within these bounds with a type of 0 is
// a floppy's, and left to FDI.
constexpr std::uint32_t kFloppyHeads = 2, kFloppyCylinders = 255, kFloppySectors = 64;
constexpr std::uint64_t kFloppyData = 64ull << 20;

struct HdiHeader {
  std::uint32_t zero, type, header_size, data_size, sector_size, sectors, heads, cylinders;
};

std::optional<HdiHeader> read_header(const ImageFile& file) {
  std::array<std::uint8_t, kHeaderFields> h{};
  if (file.read_at(0, h) != h.size()) return std::nullopt;
  return HdiHeader{read_le32(h, kZero),     read_le32(h, kType),       read_le32(h, kHeaderSize),
                   read_le32(h, kDataSize), read_le32(h, kSectorSize), read_le32(h, kSectors),
                   read_le32(h, kHeads),    read_le32(h, kCylinders)};
}

std::uint64_t distance(std::uint64_t a, std::uint64_t b) { return a > b ? a - b : b - a; }

// The disk the header describes, when it adds up.
std::optional<HardDiskPlace> hdi_disk(const HdiHeader& h, std::uint64_t file_size) {
  const bool starts_with_zeros = h.zero == 0 && h.type == 0;
  const bool header_in_the_file =
      h.header_size >= kHeaderUnit && h.header_size % kHeaderUnit == 0 && h.header_size < file_size;
  const auto sectors = geometry_sectors(h.cylinders, h.heads, h.sectors, h.sector_size);
  if (!starts_with_zeros || !header_in_the_file || !is_sector_size(h.sector_size, 256, 2048) || !sectors)
    return std::nullopt;
  const bool beyond_a_floppy = h.heads > kFloppyHeads || h.cylinders > kFloppyCylinders || h.sectors > kFloppySectors ||
                               h.data_size > kFloppyData;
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
  if (h.data_size != file_data)
    place.note = "the header gives " + std::to_string(h.data_size) + " bytes of data, the file holds " +
                std::to_string(file_data) + "; read as its geometry says";
  return place;
}

std::optional<HardDiskPlace> hdi_disk(const ImageFile& file) {
  const auto header = read_header(file);
  return header ? hdi_disk(*header, file.size()) : std::nullopt;
}

}  // namespace

bool is_hdi(const ImageFile& file) { return hdi_disk(file).has_value(); }

std::vector<DiskInImage> open_hdi(std::shared_ptr<const ImageFile> file) {
  const auto place = hdi_disk(*file);
  if (!place) return {};
  return {hard_disk_in_image(std::move(file), *place)};
}

}  // namespace brv
