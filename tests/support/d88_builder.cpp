/*
 * Lays a raw disk out as a D88 image: a header with a track offset table, then for each track its
 * sectors, each behind a 16-byte header of its own. The output only grows at its end, so its
 * current size serves as each track's offset and, at last, as the disk size.
 */
#include "tests/support/d88_builder.h"

#include <algorithm>

#include "tests/support/floppy_geometry.h"

namespace brv::testing {

std::vector<std::uint8_t> d88_image(const std::vector<std::uint8_t>& raw, const D88Options& o) {
  // The table starts at 0x20 with 4 bytes a track, so 0x2A0 leaves room for 160 entries and 0x2B0
  // for 164.
  const std::size_t header = o.old_header ? 0x2A0 : 0x2B0;
  const std::uint32_t spt = o.sectors_per_track;
  const std::size_t tracks = raw.size() / (std::size_t{spt} * o.sector_size);
  std::vector<std::uint8_t> out(header);
  std::copy_n(o.name.begin(), std::min<std::size_t>(o.name.size(), 16), out.begin());
  out[0x1B] = o.media;
  for (std::size_t t = 0; t < tracks; ++t) {
    std::vector<std::uint32_t> order(spt);
    for (std::uint32_t i = 0; i < spt; ++i) order[i] = i;
    if (o.shuffle)  // an interleave: 0, 5, 2, 7, 4, 1, 6, 3 for 8 sectors, shifted per track
      for (std::uint32_t i = 0; i < spt; ++i) order[i] = static_cast<std::uint32_t>((i * 5 + t) % spt);
    std::vector<std::uint32_t> stored;
    for (const std::uint32_t s : order) {
      const auto it = o.sectors.find(t * spt + s);
      if (it == o.sectors.end() || it->second.stored) stored.push_back(s);
    }
    std::vector<D88Copy> copies;
    for (const D88Copy& c : o.copies)
      if (c.lba / spt == t) copies.push_back(c);
    const std::size_t count = stored.size() + copies.size();
    // Taken before the track's sectors are appended: track 0 gets the header's length. It is set
    // even when no sector of the track is stored.
    put_le32(out, 0x20 + 4 * t, static_cast<std::uint32_t>(out.size()));
    const auto put_sector = [&](std::uint32_t s, std::uint8_t deleted_mark, std::uint8_t status, std::uint16_t length,
                                const std::uint8_t* data, std::uint8_t n) {
      // A length of 0 falls back to the size code: code 3 gives 128 << 3 = 1024 bytes. The data
      // pointer must have that many bytes behind it.
      const std::uint16_t held = length != 0 ? length : static_cast<std::uint16_t>(128u << n);
      std::vector<std::uint8_t> h(16);
      h[0] = static_cast<std::uint8_t>(t / o.heads);
      h[1] = static_cast<std::uint8_t>(t % o.heads);
      h[2] = static_cast<std::uint8_t>(s + 1);
      h[3] = n;
      // The true count includes the further copies, so it can exceed the sectors per track.
      put_le16(h, 4, o.count_field != 0 ? o.count_field : count);
      h[7] = deleted_mark;
      h[8] = status;
      put_le16(h, 0x0E, held);
      out.insert(out.end(), h.begin(), h.end());
      out.insert(out.end(), data, data + held);
    };
    for (const std::uint32_t s : stored) {
      const std::uint64_t lba = t * spt + s;
      const auto it = o.sectors.find(lba);
      const D88Sector how = it == o.sectors.end() ? D88Sector{} : it->second;
      put_sector(s, how.deleted_mark, how.status, how.length, &raw[static_cast<std::size_t>(lba * o.sector_size)],
                 size_code(o.sector_size));
    }
    for (const D88Copy& c : copies) {
      const std::uint8_t n = c.n != 0xFF ? c.n : size_code(o.sector_size);
      const std::vector<std::uint8_t> data(128u << n, c.fill);
      put_sector(static_cast<std::uint32_t>(c.lba % spt), 0, c.status, c.length, data.data(), n);
    }
  }
  put_le32(out, 0x1C, static_cast<std::uint32_t>(out.size()));
  return out;
}

}  // namespace brv::testing
