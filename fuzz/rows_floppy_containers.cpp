/*
 * Appends floppy images in FDI, DIM and FDD containers to the caller's rows. The sound rows wrap
 * one small 2HD disk; the damaged ones either patch and cut such a container or build a header
 * from scratch with chosen field values. Rows go in by format, FDI first and FDD last.
 */
#include <algorithm>
#include <span>
#include <string_view>

#include "fuzz/corpus_rows.h"
#include "tests/support/dim_builder.h"
#include "tests/support/fat_builder.h"
#include "tests/support/fdd_builder.h"
#include "tests/support/fdi_builder.h"

namespace brv::fuzz {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::FloppyGeometry;

// Writes `v` low byte first; `b` must already reach `at` + 4, since nothing here grows it.
void put32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (std::size_t i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

Bytes sound_2hd() {
  testing::FatBuilder disk;
  disk.add_volume_label("CONTAINER");
  disk.add_file(0, "README.TXT", "inside a container\r\n");
  const std::uint16_t docs = disk.add_dir(0, "DOCS");
  disk.add_file(docs, "NOTE.TXT", std::string(3000, 'n'));
  return disk.image();
}

// A bare FDI header: every LE32 field as given, then `data` bytes of 0xF6.
Bytes fdi_header(std::uint32_t header_size, std::uint32_t data_size, std::uint32_t sector_size, std::uint32_t sectors,
                 std::uint32_t heads, std::uint32_t cylinders, std::size_t data) {
  Bytes b(32, 0);
  put32(b, 0x08, header_size);
  put32(b, 0x0C, data_size);
  put32(b, 0x10, sector_size);
  put32(b, 0x14, sectors);
  put32(b, 0x18, heads);
  put32(b, 0x1C, cylinders);
  // A claimed size of 0x10000 or more stays in its field but is not allocated: 0xFFFFFF00 gives a
  // 32-byte header, not one of 4 GiB. Smaller claims pad the header with zeros, so 4096 puts the
  // data at 4096.
  b.resize(std::max<std::size_t>(b.size(), header_size < 0x10000 ? header_size : 32), 0);
  b.resize(b.size() + data, 0xF6);
  return b;
}

void add_fdi(std::vector<CorpusRow>& rows) {
  rows.push_back({"sound-fdi-2hd", testing::fdi_image(sound_2hd())});
  rows.push_back({"fdi-one-128-byte-sector", fdi_header(32, 128, 128, 1, 1, 1, 128)});
  rows.push_back({"fdi-two-16k-sectors", fdi_header(32, 32768, 16384, 1, 1, 2, 32768)});
  // The sizes add up to the file's only when summed in 32 bits.
  rows.push_back({"fdi-sizes-wrap-32-bits", fdi_header(0xFFFFFF00, 0x100 + 32 + 128, 128, 1, 1, 1, 128)});
  // The data size agrees with the 1024 bytes present, but the geometry gives 128 × 1 × 1 × 1 =
  // 128.
  rows.push_back({"fdi-data-size-not-the-geometry", fdi_header(32, 1024, 128, 1, 1, 1, 1024)});
  // 16384 × 64 × 2 × 255 is 0x1FE00000, so the two claims agree with each other while the file
  // holds only 4096 bytes of data.
  rows.push_back({"fdi-largest-geometry-claimed", fdi_header(4096, 0x1FE00000, 16384, 64, 2, 255, 4096)});
  rows.push_back({"fdi-header-only", fdi_header(4096, 0, 1024, 8, 2, 77, 0)});
}

void add_dim(std::vector<CorpusRow>& rows) {
  const Bytes raw = sound_2hd();
  rows.push_back({"sound-dim-2hd", testing::dim_image(raw)});
  testing::DimOptions holes;
  holes.unstored = {1, 2, 50, 153};
  rows.push_back({"dim-2hd-tracks-not-stored", testing::dim_image(raw, holes)});
  {
    Bytes b = testing::dim_image(raw);
    b.resize(0x100);
    rows.push_back({"dim-header-only", b});
    b.resize(0xB8);
    rows.push_back({"dim-signature-without-flags", b});
  }
  {
    // Flags of every value, the file cut inside a sector.
    Bytes b = testing::dim_image(raw, holes);
    // The flags repeat as 1, 0, 0xFF from track 0 on, replacing those that `holes` produced while
    // the stored data stays as it was.
    for (std::size_t t = 0; t < 160; ++t) b[1 + t] = static_cast<std::uint8_t>(t % 3 == 0 ? 1 : t % 3 == 1 ? 0 : 0xFF);
    // The file ends 300 bytes after the header and 20 runs of 8192 bytes.
    b.resize(0x100 + 20 * 8192 + 300);
    rows.push_back({"dim-mixed-flags-cut-short", b});
  }
  // Only the media byte changes, so the data behind it is still the 2HD disk's. The row name shows
  // the byte in decimal: 0x11 becomes 17.
  for (const std::uint8_t media : {std::uint8_t{0x11}, std::uint8_t{0x09}, std::uint8_t{0x02}, std::uint8_t{0xFF}}) {
    Bytes b = testing::dim_image(raw);
    b[0] = media;
    rows.push_back({"dim-media-" + std::to_string(media) + "-over-a-2hd-disk", b});
  }
}

// The slot table starts at 0xDC and takes 160 × 26 × 12 = 49920 bytes, ending at 0xC3DC, which
// leaves 32 bytes of header after it.
constexpr std::size_t kFddHeader = 0xC3FC;

// An FDD header whose every slot is made by `slot(track, index, bytes)`.
template <typename Slot>
Bytes fdd_table(Slot slot) {
  // The result is the header alone; a caller that wants sector data must append it.
  Bytes b(kFddHeader, 0);
  constexpr std::string_view kSignature = "VFD1.01";
  std::copy(kSignature.begin(), kSignature.end(), b.begin());
  // Each slot is passed as a view into `b`, so what the callback writes lands in the header, and
  // bytes it leaves alone stay zero.
  for (std::size_t t = 0; t < 160; ++t)
    for (std::size_t s = 0; s < 26; ++s) slot(t, s, std::span(b).subspan(0xDC + (t * 26 + s) * 12, 12));
  return b;
}

void add_fdd(std::vector<CorpusRow>& rows) {
  const Bytes raw = sound_2hd();
  rows.push_back({"sound-fdd-2hd", testing::fdd_image(raw)});
  testing::FddOptions damaged;
  damaged.reversed = true;
  damaged.deleted = {0, 5};
  damaged.past_end = {2, 3};
  damaged.unlisted = {1, 100};
  rows.push_back({"fdd-2hd-deleted-missing-and-unlisted-sectors", testing::fdd_image(raw, damaged)});
  {
    Bytes b = testing::fdd_image(raw);
    b.resize(kFddHeader - 1);
    rows.push_back({"fdd-header-cut-short", b});
  }
  // Makes a slot writer for size code `n`: sectors are numbered from 1 in each track, and the four
  // offset bytes are all 0xFF.
  const auto filled = [](std::uint8_t n) {
    return [n](std::size_t, std::size_t s, std::span<std::uint8_t> e) {
      e[2] = static_cast<std::uint8_t>(1 + s);
      e[3] = n;
      e[4] = 0xF6;
      std::fill(e.begin() + 8, e.end(), std::uint8_t{0xFF});
    };
  };
  // Every slot present: 160 × 26 sectors of 16 KiB is more than a floppy.
  rows.push_back({"fdd-every-slot-16k", fdd_table(filled(7))});
  // Code 6 means 128 << 6 = 8192 bytes, so 4160 slots claim about 34 million bytes, half of what
  // code 7 claims.
  rows.push_back({"fdd-every-slot-8k", fdd_table(filled(6))});
  rows.push_back({"fdd-size-codes-past-16k", fdd_table(filled(0xFF))});
  rows.push_back(
      {"fdd-every-slot-unused", fdd_table([](std::size_t, std::size_t, std::span<std::uint8_t> e) { e[0] = 0xFF; })});
  // R numbers far apart, twice the same, and offsets that point into the
  // header, past the file, across its end and where 32 bits wrap.
  Bytes odd = fdd_table([](std::size_t t, std::size_t s, std::span<std::uint8_t> e) {
    e[0] = static_cast<std::uint8_t>(t / 2);
    e[1] = static_cast<std::uint8_t>(t % 2);
    // Slots 0 to 5 get R = 255, 1, 2, 3, 255, 1. The offsets repeat every five slots instead of
    // four, so slots 1 and 5 share R = 1 but point to 0x7FFFFFFF and 0x10.
    e[2] = static_cast<std::uint8_t>(s % 4 == 0 ? 255 : s % 4 == 1 ? 1 : s);
    e[3] = 3;
    e[5] = static_cast<std::uint8_t>(s % 2);
    constexpr std::uint32_t kOffsets[] = {0x10, 0x7FFFFFFF, kFddHeader + 1000, 0xFFFFFFFE, kFddHeader};
    const std::uint32_t offset = kOffsets[s % 5];
    for (std::size_t i = 0; i < 4; ++i) e[8 + i] = static_cast<std::uint8_t>(offset >> (8 * i));
  });
  // With 1024-byte sectors, the offset at the header's end fits in these 1500 bytes, while the one
  // 1000 bytes later runs past them.
  odd.resize(kFddHeader + 1500, 0x41);
  rows.push_back({"fdd-odd-numbers-and-offsets", odd});
}

}  // namespace

void add_floppy_container_rows(std::vector<CorpusRow>& rows) {
  add_fdi(rows);
  add_dim(rows);
  add_fdd(rows);
}

}  // namespace brv::fuzz
