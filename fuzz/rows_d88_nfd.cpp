#include <algorithm>

#include "console/codec.h"
#include "fuzz/corpus_rows.h"
#include "tests/support/d88_builder.h"
#include "tests/support/fat_builder.h"
#include "tests/support/nfd_builder.h"

namespace brv::fuzz {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::D88Options;
using testing::FatBuilder;
using testing::NfdOptions;

void put_le16(Bytes& b, std::size_t at, std::uint32_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

void put_le32(Bytes& b, std::size_t at, std::uint32_t v) {
  put_le16(b, at, v);
  put_le16(b, at + 2, v >> 16);
}

Bytes small_disk() {
  FatBuilder disk;
  disk.add_volume_label("CONTAINER");
  disk.add_file(0, "README.TXT", "hello\r\n");
  disk.add_file(0, utf8_to_cp932("日本語.TXT"), utf8_to_cp932("日本語\r\n"));
  const std::uint16_t docs = disk.add_dir(0, "DOCS");
  disk.add_file(docs, "NOTE.TXT", std::string(3000, 'n'));
  return disk.image();
}

std::size_t track_offset(const Bytes& b, std::uint32_t t) {
  const std::size_t at = 0x20 + 4 * std::size_t{t};
  return std::size_t{b[at]} | std::size_t{b[at + 1]} << 8 | std::size_t{b[at + 2]} << 16;
}

// A 2HD D88 disk header with no tracks.
Bytes d88_header(std::uint32_t disk_size) {
  Bytes b(0x2B0);
  b[0x1B] = 0x20;
  put_le32(b, 0x1C, disk_size);
  return b;
}

void add_d88(std::vector<CorpusRow>& rows, const Bytes& raw) {
  D88Options shuffled;
  shuffled.shuffle = true;
  shuffled.name = utf8_to_cp932("ディスク");
  rows.push_back({"sound-d88", testing::d88_image(raw, shuffled)});
  {
    // Every sector's data length 0xFFFF: each runs past its track.
    Bytes b = testing::d88_image(raw);
    for (std::uint32_t t = 0; t < 154; ++t) {
      const std::size_t at = track_offset(b, t);
      put_le16(b, at + 0x0E, 0xFFFF);
    }
    rows.push_back({"d88-data-lengths-past-the-track", b});
  }
  {
    D88Options o;
    o.count_field = 0x1000;
    Bytes b = testing::d88_image(raw, o);
    for (std::uint32_t t = 0; t < 154; t += 3) {  // N 0xFF on some tracks' first sector
      const std::size_t at = track_offset(b, t);
      b[at + 3] = 0xFF;
    }
    rows.push_back({"d88-count-0x1000-size-code-0xff", b});
  }
  {
    // Track offsets that overlap, repeat and point past the disk.
    Bytes b = testing::d88_image(raw);
    put_le32(b, 0x20 + 4 * 5, 0x2B0 + 100);
    put_le32(b, 0x20 + 4 * 6, 0x2B0 + 100);
    put_le32(b, 0x20 + 4 * 7, 0xFFFFFFF0);
    rows.push_back({"d88-overlapping-tracks", b});
  }
  {
    // A header that claims more than the file and more than a floppy.
    Bytes b = testing::d88_image(raw);
    b.resize(b.size() / 2);
    rows.push_back({"d88-cut-in-half", b});
    put_le32(b, 0x1C, 0x7FFFFFFF);
    rows.push_back({"d88-disk-size-past-the-file", b});
  }
  {
    // Two sectors of 16 KiB numbered 1 and 255: a geometry of 255 sectors a
    // track, past the floppy limit; then 24, just under it.
    for (const std::uint8_t high : {std::uint8_t{255}, std::uint8_t{24}}) {
      Bytes b = d88_header(0);
      for (const std::uint32_t t : {0u, 163u}) {
        put_le32(b, 0x20 + 4 * t, static_cast<std::uint32_t>(b.size()));
        Bytes s(16);
        s[2] = t == 0 ? 1 : high;
        s[3] = 7;
        put_le16(s, 0x0E, 16);
        b.insert(b.end(), s.begin(), s.end());
        b.insert(b.end(), 16, 0xF6);
      }
      put_le32(b, 0x1C, static_cast<std::uint32_t>(b.size()));
      rows.push_back({"d88-sparse-r-up-to-" + std::to_string(high), b});
    }
  }
  {
    // 100 empty disks one after another: at most 64 are taken.
    Bytes b;
    for (int i = 0; i < 100; ++i) {
      const Bytes h = d88_header(0x2B0);
      b.insert(b.end(), h.begin(), h.end());
    }
    rows.push_back({"d88-hundred-empty-disks", b});
  }
  {
    // A second disk whose size is 0 after a sound first one.
    Bytes b = testing::d88_image(raw);
    const Bytes h = d88_header(0);
    b.insert(b.end(), h.begin(), h.end());
    rows.push_back({"d88-second-disk-of-size-0", b});
  }
}

void add_nfd(std::vector<CorpusRow>& rows, const Bytes& raw) {
  NfdOptions r1;
  r1.r1 = true;
  r1.sectors[30].retry = 3;
  rows.push_back({"sound-nfd-r0", testing::nfd_image(raw)});
  rows.push_back({"sound-nfd-r1", testing::nfd_image(raw, r1)});
  {
    // Every one of the 163 × 26 slots present, 16 KiB each, behind a file
    // that holds only the header and a little data.
    Bytes b = testing::nfd_image(raw);
    b.resize(0x10A10 + 50000);
    for (std::size_t i = 0; i < 163 * 26; ++i) {
      std::uint8_t* slot = &b[0x120 + i * 16];
      slot[0] = static_cast<std::uint8_t>(i / 26 / 2);
      slot[2] = static_cast<std::uint8_t>(i % 26 + 1);
      slot[3] = 7;
    }
    rows.push_back({"nfd-r0-all-slots-16k", b});
    for (std::size_t i = 0; i < 163 * 26; ++i) b[0x120 + i * 16 + 3] = static_cast<std::uint8_t>(i % 3 == 0 ? 0xFF : 3);
    rows.push_back({"nfd-r0-all-slots-size-code-0xff", b});
  }
  {
    Bytes b = testing::nfd_image(raw);
    put_le32(b, 0x110, 0x120);  // a header with no table
    rows.push_back({"nfd-r0-header-without-table", b});
    put_le32(b, 0x110, static_cast<std::uint32_t>(b.size()));  // all header, no data
    rows.push_back({"nfd-r0-header-is-the-file", b});
  }
  {
    // r1 descriptors: a sector count of 0xFFFF, one inside the track table,
    // one past the header, special reads of 4 GiB with 255 retries.
    Bytes b = testing::nfd_image(raw, r1);
    const auto descriptor = [&](std::size_t t) {
      const std::size_t at = 0x120 + 4 * t;
      return std::size_t{b[at]} | std::size_t{b[at + 1]} << 8 | std::size_t{b[at + 2]} << 16;
    };
    put_le16(b, descriptor(0), 0xFFFF);
    put_le32(b, 0x120 + 4 * 1, 0x120);
    put_le32(b, 0x120 + 4 * 2, 0xFFFFFF00);
    const std::size_t d3 = descriptor(3);
    put_le16(b, d3 + 2, 1);  // one special read, whose entry is the track's first sector's
    put_le32(b, d3 + 16 + 0x0A, 0xFFFFFFFF);
    b[d3 + 16 + 9] = 255;
    rows.push_back({"nfd-r1-hostile-descriptors", b});
    put_le32(b, 0x110, 0xFFFFFFFF);
    rows.push_back({"nfd-r1-header-size-past-the-file", b});
  }
  {
    // Every r1 sector with 255 retries: the data runs off the file at once.
    NfdOptions o;
    o.r1 = true;
    for (std::uint64_t lba = 0; lba < 1232; ++lba) o.sectors[lba].retry = 255;
    Bytes b = testing::nfd_image(raw, o);
    b.resize(std::min<std::size_t>(b.size(), 0x3C0 + 154 * 144 + 200000));
    rows.push_back({"nfd-r1-every-sector-255-retries", b});
  }
}

}  // namespace

void add_d88_nfd_rows(std::vector<CorpusRow>& rows) {
  const Bytes raw = small_disk();
  add_d88(rows, raw);
  add_nfd(rows, raw);
}

}  // namespace brv::fuzz
