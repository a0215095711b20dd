/*
 * Wraps a raw hard disk in one of several container formats. Each builder fills a zeroed header at
 * fixed offsets from the geometry, lets its options override single fields, and joins header and
 * disk without checking that their sizes agree. All put the header in front except the VHD
 * builder, which appends a big-endian footer.
 */
#include "tests/support/hard_disk_builder.h"

#include <algorithm>
#include <string_view>

#include "tests/support/floppy_geometry.h"

namespace brv::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Writes no terminator: the zeroed buffer around the text supplies it. The text must fit in the
// buffer.
void put_text(Bytes& b, std::size_t at, std::string_view text) {
  std::copy(text.begin(), text.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
}

void put_le64(Bytes& b, std::size_t at, std::uint64_t v) {
  put_le32(b, at, v & 0xFFFFFFFF);
  put_le32(b, at + 4, v >> 32);
}

// Most significant byte first: width 4 and 0x00010000 give 00 01 00 00.
void put_be(Bytes& b, std::size_t at, std::size_t width, std::uint64_t v) {
  for (std::size_t i = 0; i < width; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * (width - 1 - i)));
}

Bytes behind(Bytes header, const Bytes& raw) {
  header.insert(header.end(), raw.begin(), raw.end());
  return header;
}

}  // namespace

Bytes hdi_image(const Bytes& raw, const HardDiskGeometry& g, const HdiOptions& options) {
  Bytes h(options.header_size, 0);
  put_le32(h, 0x04, options.type);
  put_le32(h, 0x08, options.header_size);
  put_le32(h, 0x0C, options.data_size.value_or(static_cast<std::uint32_t>(raw.size())));
  put_le32(h, 0x10, g.sector_size);
  put_le32(h, 0x14, g.sectors);
  put_le32(h, 0x18, g.heads);
  put_le32(h, 0x1C, g.cylinders);
  return behind(std::move(h), raw);
}

Bytes nhd_image(const Bytes& raw, const HardDiskGeometry& g, const NhdOptions& options) {
  Bytes h(options.header_size, 0);
  // The explicit length keeps the closing NUL in the view; without it the view would end at the
  // first NUL.
  put_text(h, 0x00, std::string_view("T98HDDIMAGE.R0\0", 15));
  // At most 255 bytes from 0x10 leave 0x10F zero, so the comment stays terminated before the field
  // at 0x110.
  put_text(h, 0x10, options.comment.substr(0, 255));
  put_le32(h, 0x110, options.header_size);
  put_le32(h, 0x114, g.cylinders);
  put_le16(h, 0x118, g.heads);
  put_le16(h, 0x11A, g.sectors);
  put_le16(h, 0x11C, g.sector_size);
  return behind(std::move(h), raw);
}

Bytes thd_image(const Bytes& raw, std::uint32_t cylinders) {
  Bytes h(256, 0);
  put_le32(h, 0x00, cylinders);
  return behind(std::move(h), raw);
}

Bytes slh_image(const Bytes& raw, const HardDiskGeometry& g, const SlhOptions& options) {
  Bytes h(512, 0);
  put_text(h, 0x00, "HDIM");
  put_le64(h, 0x04, options.size.value_or(g.bytes()));
  put_le32(h, 0x0C, g.sector_size);
  put_le32(h, 0x10, g.cylinders);
  put_le32(h, 0x14, g.heads);
  put_le32(h, 0x18, g.sectors);
  return behind(std::move(h), raw);
}

Bytes virtual98_hdd_image(const Bytes& raw, const HardDiskGeometry& g, const Virtual98HddOptions& options) {
  Bytes h(0xDC, 0);
  put_text(h, 0x00, std::string_view("VHD1.00\0", 8));
  // Whole mebibytes, rounded down: 615 cylinders of 8 × 17 × 512 bytes are 42823680 bytes, stored
  // as 40.
  put_le16(h, 0x8C, g.bytes() >> 20);
  put_le16(h, 0x8E, g.sector_size);
  h[0x90] = static_cast<std::uint8_t>(g.sectors);
  h[0x91] = static_cast<std::uint8_t>(g.heads);
  put_le16(h, 0x92, g.cylinders);
  put_le32(h, 0x94, options.total_sectors.value_or(static_cast<std::uint32_t>(g.sector_count())));
  return behind(std::move(h), raw);
}

Bytes vhd_image(const Bytes& raw, const HardDiskGeometry& g, const VhdOptions& options) {
  Bytes f(512, 0);
  put_text(f, 0, "conectix");
  put_be(f, 8, 4, 2);            // features: reserved bit set
  put_be(f, 12, 4, 0x00010000);  // version 1.0
  put_be(f, 16, 8, UINT64_MAX);  // no dynamic header
  put_text(f, 28, "brv ");       // creator application
  put_text(f, 36, "Wi2k");       // creator host
  const std::uint64_t size = options.current_size.value_or(raw.size());
  put_be(f, 40, 8, size);
  put_be(f, 48, 8, size);
  put_be(f, 56, 2, g.cylinders);
  f[58] = static_cast<std::uint8_t>(g.heads);
  f[59] = static_cast<std::uint8_t>(g.sectors);
  put_be(f, 60, 4, options.disk_type);
  // A fixed identifier, the same in each image: 0x11, 0x22 up to 0xFF, then 0x110 cut to 0x10.
  for (std::size_t i = 0; i < 16; ++i) f[68 + i] = static_cast<std::uint8_t>(0x11 * (i + 1));
  // The sum is taken while the checksum field at 64 is still zero, and after all other fields are
  // set. A good footer stores its complement, a bad one the plain sum.
  std::uint32_t sum = 0;
  for (const std::uint8_t b : f) sum += b;
  put_be(f, 64, 4, options.bad_checksum ? sum : ~sum);
  Bytes out = raw;
  out.insert(out.end(), f.begin(), f.end());
  return out;
}

}  // namespace brv::testing
