/*
 * Turns a raw floppy dump into an FDD container: a fixed header holding a table of 12-byte sector
 * slots, then the sector data. One pass over the sectors fills both parts, so the data offset in a
 * slot is the header size plus what has been gathered so far. The option sets bend single slots:
 * left out, marked deleted, or pointing past the end.
 */
#include "tests/support/fdd_builder.h"

#include <algorithm>

#include "tests/support/floppy_geometry.h"

namespace brv::testing {
namespace {

constexpr std::size_t kTable = 0xDC;
constexpr std::size_t kHeaderSize = 0xC3FC;
constexpr std::size_t kSlots = 26;
constexpr std::size_t kSlotSize = 12;

}  // namespace

std::vector<std::uint8_t> fdd_image(const std::vector<std::uint8_t>& raw, const FddOptions& options) {
  const FloppyGeometry& g = options.geometry;
  std::vector<std::uint8_t> out(kHeaderSize, 0);
  std::copy(options.version.begin(), options.version.end(), out.begin());
  // The table stops 32 bytes short of the header's end: (0xC3FC - 32 - 0xDC) / 12 is 4160 slots,
  // 26 for each of 160 tracks.
  for (std::size_t at = kTable; at < kHeaderSize - 32; at += kSlotSize) out[at] = 0xFF;  // every slot unused

  std::vector<std::uint64_t> order(g.sector_count());
  for (std::uint64_t i = 0; i < order.size(); ++i) order[i] = i;
  if (options.reversed) std::reverse(order.begin(), order.end());

  std::vector<std::uint8_t> data;
  const std::uint64_t past_end = 0x7FFF0000;
  for (const std::uint64_t lba : order) {
    if (options.unlisted.count(lba)) continue;
    const std::uint32_t track = static_cast<std::uint32_t>(lba / g.sectors);
    const std::uint32_t s = static_cast<std::uint32_t>(lba % g.sectors);
    const std::uint32_t slot = options.reversed ? g.sectors - 1 - s : s;
    // Tracks are always 26 slots apart, however few are used: with 8 sectors, LBA 17 is track 2, s
    // 1, slot 53, at 0xDC + 636.
    const std::size_t at = kTable + (track * kSlots + slot) * kSlotSize;
    const auto sector = raw.begin() + static_cast<std::ptrdiff_t>(lba * g.sector_size);
    const bool uniform = std::all_of(sector, sector + g.sector_size, [&](std::uint8_t b) { return b == *sector; });
    out[at + 0] = static_cast<std::uint8_t>(track / g.heads);
    out[at + 1] = static_cast<std::uint8_t>(track % g.heads);
    out[at + 2] = static_cast<std::uint8_t>(options.first_r + s);
    out[at + 3] = size_code(g.sector_size);
    out[at + 4] = 0xFF;
    out[at + 5] = options.deleted.count(lba) ? 1 : 0;
    out[at + 6] = 1;
    out[at + 7] = 1;
    // Tested before the fill case, so a uniform sector listed here still gets the bad offset.
    if (options.past_end.count(lba)) {
      put_le32(out, at + 8, past_end);
    } else if (options.fill_uniform && uniform) {
      out[at + 4] = *sector;
      put_le32(out, at + 8, options.fill_offset);
    } else {
      put_le32(out, at + 8, kHeaderSize + data.size());
      data.insert(data.end(), sector, sector + g.sector_size);
    }
  }
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

}  // namespace brv::testing
