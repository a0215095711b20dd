// FDI, DIM and FDD images: each builder wraps a raw disk in its container,
// and brv's reader gives back every sector with its state; floptool reads
// the same files back into the raw disk; the binary copies the same tree
// out of the container as out of the raw disk.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/dim_builder.h"
#include "tests/support/fat_builder.h"
#include "tests/support/fdd_builder.h"
#include "tests/support/fdi_builder.h"
#include "tests/support/harness.h"
#include "tests/support/host_trees.h"
#include "tests/support/opened_container.h"
#include "tests/support/test_data.h"

// Round trips carry most of these tests: patterned() makes a raw disk with predictable bytes, a
// builder wraps it under a row's options, open_bytes() opens the result, and expect_sectors()
// compares what the disk returns with the raw bytes. States names just the sectors expected to be
// something other than present, so an empty map stands for a disk with nothing lost or marked. Two
// tests feed files that must be turned down, one at detection and one after it. The last two hand
// the built images to floptool and to the whole program.
extern char** environ;

namespace brv::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;
using States = std::map<std::uint64_t, SectorState>;  // sectors whose state is not `present`

// A raw disk whose every sector tells where it came from, with a few
// sectors of one byte throughout (as formatted, never written, sectors are).
Bytes patterned(const FloppyGeometry& g) {
  Bytes b(static_cast<std::size_t>(g.bytes()));
  // The factor 7 and the remainder by 253, which shares no factor with a power-of-two sector size,
  // make the values start at a different point in the next sector, so a neighbour read by mistake
  // shows. With 1024-byte sectors, byte 1024 gets 1 * 7 + 1024 % 253 = 7 + 12 = 19, and byte 2048
  // gets 14 + 24 = 38.
  for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>((i / g.sector_size) * 7 + i % 253);
  // Overwriting sector 20 needs a geometry of at least 21 sectors; the smallest used here has 77 *
  // 2 * 8 = 1232. Sector 9 becomes all zeros, the same bytes a missing sector reads as, so there
  // just the state tells the two apart.
  for (const std::uint64_t lba : {3u, 9u, 20u}) {
    const auto from = b.begin() + static_cast<std::ptrdiff_t>(lba * g.sector_size);
    std::fill(from, from + g.sector_size, static_cast<std::uint8_t>(lba == 3 ? 0xE5 : lba == 9 ? 0x00 : 0xF6));
  }
  return b;
}

// The disk holds the raw disk's sectors, byte for byte, in their order; a
// sector named in `states` has that state (a missing one reads as zeros).
void expect_sectors(const Disk& disk, const Bytes& raw, const FloppyGeometry& g, const States& states) {
  // A failed ASSERT returns from this helper alone, and the calling test goes on with its next
  // row.
  ASSERT_EQ(disk.sector_size(), g.sector_size);
  // The disk may report more sectors than the raw one has; those beyond the raw disk are not read.
  ASSERT_GE(disk.sector_count(), g.sector_count());
  // One buffer serves all reads and keeps the previous sector's bytes, so a read that left it
  // untouched would be caught by the comparison below.
  Bytes sector(g.sector_size);
  std::size_t wrong = 0;
  // Stops after five wrong sectors, so a reader that is off by one sector does not report more
  // than a thousand failures.
  for (std::uint64_t lba = 0; lba < g.sector_count() && wrong < 5; ++lba) {
    const auto it = states.find(lba);
    const SectorState state = it == states.end() ? SectorState::present : it->second;
    const SectorRead got = disk.read(lba, sector);
    const auto from = raw.begin() + static_cast<std::ptrdiff_t>(lba * g.sector_size);
    // Zeros are expected for a missing sector alone; a deleted one must still give back its raw
    // bytes.
    const Bytes expected = state == SectorState::missing ? Bytes(g.sector_size, 0) : Bytes(from, from + g.sector_size);
    if (got.state != state || sector != expected) {
      ADD_FAILURE() << "sector " << lba << ": state " << static_cast<int>(got.state) << ", wanted "
                    << static_cast<int>(state) << (sector != expected ? "; bytes differ" : "");
      ++wrong;
    }
  }
}

OpenedContainer open_bytes(const Bytes& image, const std::string& path) { return open_container_of(image, path); }

// --- FDI ---------------------------------------------------------------------

TEST(Fdi, SectorsInOrderBehindTheHeader) {
  struct Row {
    const char* what;
    FdiOptions options;
    const char* description;
  };
  // The first and third rows differ in header length alone, 4096 bytes against 32, so the reader
  // passes both only if it takes the start of the data from the image.
  const Row rows[] = {
      {"2HD", {FloppyGeometry::pc98_2hd(), 0x90, 4096}, "FDI image, 77 cylinders × 2 heads × 8 sectors of 1024 bytes"},
      {"1.44M", {FloppyGeometry::hd_144m(), 0x30, 4096}, "FDI image, 80 cylinders × 2 heads × 18 sectors of 512 bytes"},
      {"32-byte header",
       {FloppyGeometry::pc98_2hd(), 0x90, 32},
       "FDI image, 77 cylinders × 2 heads × 8 sectors of 1024 bytes"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const Bytes raw = patterned(row.options.geometry);
    const OpenedContainer opened = open_bytes(fdi_image(raw, row.options), "DISK.FDI");
    EXPECT_EQ(opened.format, &kFdiFormat);
    // The lines below index disks[0], so a wrong count has to end the test here.
    ASSERT_EQ(opened.disks.size(), 1u);
    EXPECT_EQ(english_description(opened.disks[0]), row.description);
    expect_sectors(*opened.disks[0].disk, raw, row.options.geometry, {});
  }
}

// A header that does not add up is no FDI header: a raw dump renamed .FDI
// above all, whose first bytes are a boot sector's.
TEST(Fdi, HeadersThatDoNotAddUpAreNotFdi) {
  FatBuilder fat;
  fat.add_file(0, "A.TXT", "a\r\n");
  const Bytes raw = fat.image();
  const Bytes fdi = fdi_image(raw);
  const auto edited = [&](std::size_t at, std::uint8_t value) {
    // Works on a copy, so each edited row differs from the built image in a single byte and a
    // failure points at one field.
    Bytes b = fdi;
    b[at] = value;
    return b;
  };
  Bytes longer = fdi;
  longer.push_back(0);
  // As long as the raw dump but all zeros: a zero first field is not enough to make a header, and
  // the other fields have to be looked at too.
  Bytes zero_dump(raw.size());
  const struct {
    const char* what;
    Bytes bytes;
  } rows[] = {
      {"a renamed raw dump", raw},
      {"a renamed dump of zeros", zero_dump},
      {"a byte more than the header says", longer},
      {"non-zero first field", edited(0x00, 1)},
      {"sector size 1000", edited(0x10, 0xE8)},
      {"three heads", edited(0x18, 3)},
      {"data size not the geometry's", edited(0x14, 9)},
      {"header size past the file", edited(0x0B, 0x40)},
      {"too short for a header", Bytes(20)},
  };
  for (const auto& row : rows) {
    // Asks the format's own check first, with a name ending in .FDI, so the extension alone must
    // not win. The next line asks the same of the whole opening path.
    EXPECT_FALSE(claims(kFdiFormat, row.bytes, "DISK.FDI")) << row.what;
    EXPECT_NE(open_container_of(row.bytes, "DISK.FDI").format, &kFdiFormat) << row.what;
  }
}

// --- DIM ---------------------------------------------------------------------

TEST(Dim, TracksByMediaAndFlags) {
  struct Row {
    const char* what;
    DimOptions options;
    FloppyGeometry read_as;  // the geometry brv reads
    const char* description;
  };
  const FloppyGeometry hd = FloppyGeometry::pc98_2hd();
  const Row rows[] = {
      {"2HD", {0x00, hd, {}, false}, hd, "DIM image, 2HD, 77 cylinders × 2 heads × 8 sectors of 1024 bytes"},
      {"2HQ",
       {0x09, FloppyGeometry::hd_144m(), {}, false},
       FloppyGeometry::hd_144m(),
       "DIM image, 2HQ, 80 cylinders × 2 heads × 18 sectors of 512 bytes"},
      {"2HS",
       {0x01, FloppyGeometry::pc98_2hs(), {}, false},
       FloppyGeometry::pc98_2hs(),
       "DIM image, 2HS, 80 cylinders × 2 heads × 9 sectors of 1024 bytes"},
      {"2HC",
       {0x02, {80, 2, 15, 512}, {}, false},
       {80, 2, 15, 512},
       "DIM image, 2HC, 80 cylinders × 2 heads × 15 sectors of 512 bytes"},
      {"1.44M written as 2HC",
       {0x02, FloppyGeometry::pc98_2hs(), {}, false},
       FloppyGeometry::pc98_2hs(),
       "DIM image, 2HS, 80 cylinders × 2 heads × 9 sectors of 1024 bytes"},
      {"no flags, every track",
       {0x00, hd, {}, true},
       hd,
       "DIM image, 2HD, 77 cylinders × 2 heads × 8 sectors of 1024 bytes"},
      {"tracks 3 and 100 not stored",
       {0x00, hd, {3, 100}, false},
       hd,
       "DIM image, 2HD, 77 cylinders × 2 heads × 8 sectors of 1024 bytes"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // The raw bytes are laid out by options.geometry but checked by read_as, so a new row must
    // keep the two alike in sector size and sector count, or expect_sectors() would look in the
    // wrong place in raw.
    const Bytes raw = patterned(row.options.geometry);
    const OpenedContainer opened = open_bytes(dim_image(raw, row.options), "DISK.DIM");
    EXPECT_EQ(opened.format, &kDimFormat);
    ASSERT_EQ(opened.disks.size(), 1u);
    EXPECT_EQ(english_description(opened.disks[0]), row.description);
    States states;
    // Turns track numbers into sector numbers. With 8 sectors per track, track 3 covers sectors 24
    // to 31 and track 100 covers 800 to 807; all of them must read as missing.
    for (const std::uint32_t t : row.options.unstored)
      for (std::uint32_t s = 0; s < row.read_as.sectors; ++s)
        states[t * row.read_as.sectors + s] = SectorState::missing;
    expect_sectors(*opened.disks[0].disk, raw, row.read_as, states);
  }
}

// N88-BASIC's media and media brv does not know have no FAT disk to read:
// the file is known as a DIM, refused with its media byte, and read as the
// next candidate, the plain dump.
TEST(Dim, UnknownMediaAreRefused) {
  for (const std::uint8_t media : {std::uint8_t{0x11}, std::uint8_t{0x05}, std::uint8_t{0xFF}}) {
    // Widened to int because a std::uint8_t would be streamed as a character, not as a number.
    SCOPED_TRACE(int{media});
    DimOptions options;
    options.media = media;
    const Bytes image = dim_image(patterned(options.geometry), options);
    // Detection must still name the DIM format; the refusal comes later, on opening, which is
    // where the note and the fall back to a raw dump below come from.
    EXPECT_EQ(detect(MemoryImageFile(image), "DISK.DIM", {}), &kDimFormat);
    const OpenedContainer opened = open_bytes(image, "DISK.DIM");
    EXPECT_EQ(opened.format, &kRawFormat);
    ASSERT_EQ(opened.notes.size(), 1u);
    EXPECT_EQ(opened.notes[0].id, MessageId::container_media_unknown);
    EXPECT_EQ(opened.notes[0].numbers[0], media);
    EXPECT_EQ(opened.notes[0].subject, "DIM");
    ASSERT_EQ(opened.disks.size(), 1u);
    EXPECT_EQ(opened.disks[0].kind, DiskKind::dump);
  }
  // The loop checks the note's values; this checks the English words made from them, with the
  // media byte in hexadecimal.
  DimOptions options;
  options.media = 0x11;
  EXPECT_EQ(english_notes(open_bytes(dim_image(patterned(options.geometry), options), "DISK.DIM")),
            std::vector<std::string>{"DIM image not read: media 0x11 holds no disk brv reads"});
}

// --- FDD ---------------------------------------------------------------------

TEST(Fdd, SectorsByTheTable) {
  struct Row {
    const char* what;
    FddOptions options;
    States states;
    const char* description;
  };
  // Shared by the rows that change how the sectors are stored but not the geometry, since the
  // description must not vary with those options.
  const char* const hd_line = "FDD image, 77 cylinders × 2 heads × 8 sectors of 1024 bytes";
  // Starts from default options and applies one change, so each row shows just what sets it apart
  // from the plain 2HD case.
  const auto with = [&](auto change) {
    FddOptions o;
    change(o);
    return o;
  };
  const Row rows[] = {
      {"2HD", {}, {}, hd_line},
      {"VFD1.01", with([](FddOptions& o) { o.version = "VFD1.01"; }), {}, hd_line},
      {"1.44M",
       with([](FddOptions& o) { o.geometry = FloppyGeometry::hd_144m(); }),
       {},
       "FDD image, 80 cylinders × 2 heads × 18 sectors of 512 bytes"},
      {"slots and data backwards", with([](FddOptions& o) { o.reversed = true; }), {}, hd_line},
      {"R from 10", with([](FddOptions& o) { o.first_r = 10; }), {}, hd_line},
      {"every sector stored", with([](FddOptions& o) { o.fill_uniform = false; }), {}, hd_line},
      {"filled sectors at offset 0", with([](FddOptions& o) { o.fill_offset = 0; }), {}, hd_line},
      {"deleted marks",
       with([](FddOptions& o) {
         // Sector 3 is one of patterned()'s single-byte sectors and sector 40 an ordinary one, so
         // the mark is checked on both kinds.
         o.deleted = {3, 40};
       }),
       {{3, SectorState::deleted}, {40, SectorState::deleted}},
       hd_line},
      {"data past the end", with([](FddOptions& o) { o.past_end = {41}; }), {{41, SectorState::missing}}, hd_line},
      {"slots left out",
       with([](FddOptions& o) {
         // Takes in both ends of the disk: 77 * 2 * 8 gives 1232 sectors, so 1231 is the last. A
         // missing slot must cost its own sector and not shift those after it.
         o.unlisted = {0, 42, 1231};
       }),
       {{0, SectorState::missing}, {42, SectorState::missing}, {1231, SectorState::missing}},
       hd_line},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const Bytes raw = patterned(row.options.geometry);
    const OpenedContainer opened = open_bytes(fdd_image(raw, row.options), "DISK.FDD");
    EXPECT_EQ(opened.format, &kFddFormat);
    ASSERT_EQ(opened.disks.size(), 1u);
    EXPECT_EQ(english_description(opened.disks[0]), row.description);
    expect_sectors(*opened.disks[0].disk, raw, row.options.geometry, row.states);
  }
}

// --- floptool reads what the builders write ----------------------------------

Bytes read_whole(const std::string& path) {
  // A file that cannot be opened gives an empty result, which the caller then sees as different
  // from the raw disk.
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// floptool writes 2HD disks only (its PC-98 raw output is a 5.25" one), so
// the builders are checked on 2HD.
TEST(FloptoolReadsTheBuilders, BackToTheRawDisk) {
  constexpr const char* kFloptool = "/usr/bin/floptool";
  // Without an executable floptool the test is reported as skipped, not failed.
  if (access(kFloptool, X_OK) != 0) GTEST_SKIP() << "floptool (mame-tools) is not installed";
  const FloppyGeometry hd = FloppyGeometry::pc98_2hd();
  const Bytes raw = patterned(hd);
  FddOptions reversed;
  reversed.reversed = true;
  FddOptions marked;
  // Raw output has no place for deleted marks, so this row shows that marked sectors keep their
  // data and position.
  marked.deleted = {3, 40};
  marked.version = "VFD1.01";
  const struct {
    const char* format;
    Bytes image;
  } rows[] = {
      {"pc98_fdi", fdi_image(raw)},      {"pc98_fdi", fdi_image(raw, {hd, 0x90, 32})},
      {"dim", dim_image(raw)},           {"fdd", fdd_image(raw)},
      {"fdd", fdd_image(raw, reversed)}, {"fdd", fdd_image(raw, marked)},
  };
  const std::string dir = make_temp_dir();
  int n = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.format) + " row " + std::to_string(n));
    // Each row has its own pair of numbered files, so output left by an earlier row cannot pass
    // for this one's.
    const std::string in = dir + "/in" + std::to_string(n), out = dir + "/out" + std::to_string(n);
    ++n;
    write_file(in, row.image);
    // A failed conversion ends the whole test, and the remaining rows are not tried.
    ASSERT_EQ(run_quiet({kFloptool, "flopconvert", row.format, "pc98", in, out}), 0);
    // Compared as a bool so that a mismatch does not list image bytes in the failure message.
    EXPECT_TRUE(read_whole(out) == raw);
  }
}

// --- The binary --------------------------------------------------------------

// Each container gives the same host tree as its raw disk, and names itself
// on the line after the geometry report.
TEST(FloppyContainersEndToEnd, SameTreeAsTheRawDisk) {
  FatBuilder fat;
  fat.add_volume_label("CONTAINER");
  // FAT stores write times in steps of two seconds, so the seconds given here are even and survive
  // the trip unchanged.
  fat.add_file(0, "README.TXT", "read me\r\n", dos_date(1993, 5, 6), dos_time(7, 8, 10));
  // The value returned identifies the new directory and is passed as the parent of the next file;
  // 0 stands for the root.
  const std::uint16_t docs = fat.add_dir(0, "DOCS", dos_date(1993, 5, 6), dos_time(7, 8, 10));
  fat.add_file(docs, sjis("日本語.TXT"), contents_of(3000, 5), dos_date(1994, 1, 2), dos_time(3, 4, 6));
  // Taken once, after the last entry is added, so the three containers and the raw disk they are
  // compared with hold the same bytes.
  const Bytes raw = fat.image();

  expect_extracts_as_the_raw_disk(
      raw, {
               {"DISK.FDI", fdi_image(raw), "FDI image, 77 cylinders × 2 heads × 8 sectors of 1024 bytes"},
               {"DISK.DIM", dim_image(raw), "DIM image, 2HD, 77 cylinders × 2 heads × 8 sectors of 1024 bytes"},
               {"DISK.FDD", fdd_image(raw), "FDD image, 77 cylinders × 2 heads × 8 sectors of 1024 bytes"},
           });
}

}  // namespace
}  // namespace brv::testing
