// DCU images by their content: the header, its track map, and where each
// stored track lands on the disk.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "disk/volume.h"
#include "image/dir_walk.h"
#include "image/open_fat_volume.h"
#include "tests/support/dcu_builder.h"
#include "tests/support/fat_builder.h"
#include "tests/support/harness.h"
#include "tests/support/opened_container.h"

extern char** environ;

namespace brv::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kHeader = 162;
constexpr std::size_t kAllTracksFlag = 0xA1;
const std::string k2hdLine = "DCU image, 2HD, 77 cylinders × 2 heads × 8 sectors of 1024 bytes";

// A 2HD disk with A.TXT in track 1, B.TXT in track 70 and nothing but zeros
// in the tracks between them; the last sector of the disk names itself.
struct GapDisk {
  GapDisk() {
    disk.add_file(0, "A.TXT", std::string(1500, 'a'));
    disk.allocate(540);
    b_cluster = disk.add_file(0, "B.TXT", std::string(3000, 'b'));
    std::copy_n("LAST", 4, disk.bytes().end() - 1024);
  }
  FatBuilder disk;
  std::uint16_t b_cluster = 0;
};

std::size_t track_of_cluster(const FatBuilder& disk, std::uint16_t cluster) {
  return static_cast<std::size_t>(disk.cluster_offset(cluster) / kDcu2hdTrackBytes);
}

bool track_is_zero(const Bytes& plain, std::size_t track) {
  const auto first = plain.begin() + static_cast<std::ptrdiff_t>(track * kDcu2hdTrackBytes);
  return std::all_of(first, first + static_cast<std::ptrdiff_t>(kDcu2hdTrackBytes), [](auto b) { return b == 0; });
}

DiskInImage open_as(const Bytes& bytes, const std::string& path) {
  OpenedContainer opened = open_container_of(bytes, path);
  EXPECT_EQ(opened.format, &kDcuFormat) << path;
  EXPECT_EQ(opened.disks.size(), 1u);
  return opened.disks.empty() ? DiskInImage({}, DiskKind::floppy) : std::move(opened.disks.front());
}

std::string block_text(const ImageState& image, std::uint16_t cluster, std::uint32_t index) {
  const auto block = image.read_block(cluster, index);
  if (!block) return "(none)";
  return {block->bytes.begin(), block->bytes.end()};
}

// Every sector of every stored track comes back as the plain dump has it;
// a track the file leaves out is missing, never zeros that pass as data.
// A map that is wrong does not matter when the file holds every track.
TEST(DcuImage, EverySectorAtItsPlace) {
  const GapDisk gap;
  const Bytes plain = gap.disk.image();
  ASSERT_EQ(plain.size(), kDcu2hdTracks * kDcu2hdTrackBytes);
  Bytes wrong_map = dcu_image(plain, DcuTracks::every);
  std::fill_n(wrong_map.begin() + 1, 160, std::uint8_t{0});
  wrong_map[1 + 3] = 1;  // says one track is stored: the size says all are
  wrong_map[kAllTracksFlag] = 0;

  struct Row {
    const char* what;
    Bytes file;
    bool gaps_missing;
  };
  const Row rows[] = {
      {"every track", dcu_image(plain, DcuTracks::every), false},
      {"used tracks only", dcu_image(plain, DcuTracks::used_only), true},
      {"wrong map, every track", wrong_map, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    for (const char* path : {"DISK.IMG", "DISK.DCU"}) {
      SCOPED_TRACE(path);
      const DiskInImage got = open_as(row.file, path);
      ASSERT_TRUE(got.disk);
      EXPECT_EQ(english_description(got), k2hdLine);
      ASSERT_EQ(got.disk->sector_size(), 1024u);
      ASSERT_EQ(got.disk->sector_count(), 1232u);
      std::size_t missing = 0;
      Bytes sector(1024);
      for (std::uint64_t lba = 0; lba < 1232; ++lba) {
        const std::size_t track = static_cast<std::size_t>(lba / 8);
        const bool absent = row.gaps_missing && track_is_zero(plain, track);
        std::fill(sector.begin(), sector.end(), std::uint8_t{0xEE});
        const SectorRead read = got.disk->read(lba, sector);
        if (absent) {
          ++missing;
          EXPECT_EQ(read.state, SectorState::missing) << lba;
          EXPECT_EQ(read.held, 0u) << lba;
        } else {
          ASSERT_EQ(read.state, SectorState::present) << lba;
          ASSERT_EQ(read.held, 1024u) << lba;
          ASSERT_TRUE(std::equal(sector.begin(), sector.end(), plain.begin() + static_cast<std::ptrdiff_t>(lba * 1024)))
              << lba;
        }
      }
      EXPECT_EQ(missing > 0, row.gaps_missing);
    }
  }
}

// A copy of the used tracks only, with absent tracks between used ones:
// the file after the gap reads from its own track, whole, and the volume
// reads the gap as bytes it does not hold.
TEST(DcuImage, UsedTracksOnlyKeepsLaterTracksInPlace) {
  const GapDisk gap;
  const Bytes plain = gap.disk.image();
  const std::size_t b_track = track_of_cluster(gap.disk, gap.b_cluster);
  ASSERT_GT(b_track, 60u);
  ASSERT_TRUE(track_is_zero(plain, 30));
  const Bytes file = dcu_image(plain, DcuTracks::used_only);
  ASSERT_LT(file.size(), kHeader + 20 * kDcu2hdTrackBytes);

  const DiskInImage got = open_as(file, "USED.IMG");
  Result<FatFileSystem> opened = open_fat_volume(Volume::whole(got.disk), false);
  ASSERT_TRUE(opened);
  EXPECT_FALSE(opened->opening_note());
  const ImageState& image = opened->fat();
  std::vector<std::string> names;
  walk_directory(image, 0, [&](const DirEntry& e) {
    names.push_back(e.short_name.up_to_spaces_with_dot());
    return WalkStep::next;
  });
  EXPECT_EQ(names, (std::vector<std::string>{"A.TXT", "B.TXT"}));
  EXPECT_EQ(block_text(image, 2, 0), std::string(1024, 'a'));
  EXPECT_EQ(block_text(image, gap.b_cluster, 0), std::string(1024, 'b'));
  EXPECT_EQ(block_text(image, gap.b_cluster, 2), std::string(952, 'b') + std::string(72, '\0'));

  const std::uint64_t in_gap = 30 * kDcu2hdTrackBytes;
  Bytes buffer(1024, 0xEE);
  EXPECT_EQ(image.volume().read(in_gap, buffer), 0u);
  EXPECT_EQ(std::count(buffer.begin(), buffer.end(), 0), 1024);
  EXPECT_EQ(image.volume().held(in_gap, 1024), 0u);
  EXPECT_EQ(image.volume().held(1231 * 1024, 1024), 1024u);
}

// Which files are DCU images by their content, and what each gives: the
// header must add up to every track of its medium or to the tracks its map
// names. Named DCU, a header that adds up to neither leaves the plain dump
// of 1024-byte sectors behind 162 bytes.
TEST(DcuImage, HeaderThatAddsUp) {
  auto header = [](std::uint8_t media) {
    Bytes h(kHeader, 0);
    h[0] = media;
    return h;
  };
  auto with_tracks = [](Bytes h, std::size_t tracks, std::size_t track_bytes) {
    h.resize(h.size() + tracks * track_bytes, 0x5A);
    return h;
  };
  Bytes all_flags = header(0x01);
  std::fill_n(all_flags.begin() + 1, 160, std::uint8_t{1});
  all_flags[kAllTracksFlag] = 1;
  Bytes flag_of_two = header(0x01);
  flag_of_two[5] = 2;
  Bytes three_mapped = header(0x01);
  three_mapped[1 + 0] = three_mapped[1 + 7] = three_mapped[1 + 153] = 1;
  Bytes one_byte_short = with_tracks(all_flags, 154, 8192);
  one_byte_short.pop_back();
  Bytes beyond_the_disk = header(0x01);
  beyond_the_disk[1 + 154] = 1;  // a 2HD disk has 154 tracks

  struct Row {
    const char* what;
    Bytes bytes;
    bool by_content;
    std::string description;  // when named DCU
    std::uint32_t sector_size;
    std::uint64_t sectors;
  };
  const Row rows[] = {
      {"2HD, every track", with_tracks(all_flags, 154, 8192), true, k2hdLine, 1024, 1232},
      {"2HD, three mapped tracks", with_tracks(three_mapped, 3, 8192), true, k2hdLine, 1024, 1232},
      {"2HD, map of zeros, every track", with_tracks(header(0x01), 154, 8192), true, k2hdLine, 1024, 1232},
      {"2HD 15 sectors", with_tracks(header(0x02), 160, 15 * 512), true,
       "DCU image, 2HD, 80 cylinders × 2 heads × 15 sectors of 512 bytes", 512, 2400},
      {"2HQ", with_tracks(header(0x03), 160, 18 * 512), true,
       "DCU image, 2HQ, 80 cylinders × 2 heads × 18 sectors of 512 bytes", 512, 2880},
      {"2DD 8 sectors", with_tracks(header(0x04), 160, 8 * 512), true,
       "DCU image, 2DD, 80 cylinders × 2 heads × 8 sectors of 512 bytes", 512, 1280},
      {"2DD 9 sectors", with_tracks(header(0x05), 160, 9 * 512), true,
       "DCU image, 2DD, 80 cylinders × 2 heads × 9 sectors of 512 bytes", 512, 1440},
      {"2HD 9 sectors", with_tracks(header(0x08), 160, 9 * 1024), true,
       "DCU image, 2HD, 80 cylinders × 2 heads × 9 sectors of 1024 bytes", 1024, 1440},
      {"every flag set, one byte short", one_byte_short, false, "", 1024, 1232},
      {"every flag set, header only", all_flags, false, "", 1024, 0},
      {"a flag of 2", with_tracks(flag_of_two, 154, 8192), false, "", 1024, 1232},
      {"the map names nothing", header(0x01), false, "", 1024, 0},
      {"a track past the disk", with_tracks(beyond_the_disk, 1, 8192), false, "", 1024, 8},
      {"BASIC 2HD media", with_tracks(header(0x11), 154, 26 * 256), false, "", 1024, 1001},
      {"media 0", with_tracks(header(0x00), 154, 8192), false, "", 1024, 1232},
      {"shorter than the header", Bytes(100, 1), false, "", 1024, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    const Bytes& bytes = row.bytes;
    EXPECT_EQ(claims(kDcuFormat, bytes), row.by_content);
    EXPECT_EQ(detect(MemoryImageFile(bytes), "DISK.IMG", DiskOptions{}), row.by_content ? &kDcuFormat : &kRawFormat);
    const DiskInImage named = open_as(bytes, "DISK.DCU");
    ASSERT_TRUE(named.disk);
    EXPECT_EQ(english_description(named), row.description);
    EXPECT_EQ(named.disk->sector_size(), row.sector_size);
    EXPECT_EQ(named.disk->sector_count(), row.sectors);
    if (row.by_content) {
      Bytes first(row.sector_size);
      EXPECT_EQ(named.disk->read(0, first).state, SectorState::present);
      EXPECT_EQ(first[0], 0x5A);
    }
  }
}

// At the prompt a DCU image with a header that adds up says what it is
// after the report, in the user's language (the rig's is Japanese), whether
// it was known by its name or its content, and under -2 too; the builder's
// DCU, a header of zeros, says nothing more.
TEST(DcuImage, ReportLine) {
  FatBuilder disk;
  disk.add_file(0, "README.TXT", "hello");
  const Bytes real = dcu_image(disk.image(), DcuTracks::used_only);
  struct Row {
    const char* path;
    Bytes bytes;
    bool force_2hd;
    std::string tail;
  };
  const Row rows[] = {
      {"DISK.DCU", real, false, k2hdLine + "\n"},
      {"DISK.IMG", real, false, k2hdLine + "\n"},
      {"DISK.DCU", real, true, k2hdLine + "\n"},
      {"ZEROS.DCU", disk.image(true), false, ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.path);
    ShellRig rig;
    rig.options.opt_force_2hd = row.force_2hd;
    rig.host.images[row.path] = row.bytes;
    const std::string out = rig.run(row.path, "dir\nend\n");
    const std::string report_end = "(help:コマンド説明)\n";
    const auto at = out.find(report_end);
    ASSERT_NE(at, std::string::npos) << out;
    EXPECT_NE(out.find("This file is DCUfile\n"), std::string::npos) << out;
    const std::string after = out.substr(at + report_end.size());
    EXPECT_TRUE(after.starts_with(row.tail + row.path + "\\>")) << out;
    EXPECT_NE(after.find("README"), std::string::npos) << out;
  }
}

// floptool (MAME's disk loaders) reads the same sectors out of an
// every-track file. It ignores maps, so only that file is compared.
TEST(DcuImage, FloptoolAgrees) {
  const char* floptool = "/usr/bin/floptool";
  if (access(floptool, X_OK) != 0) GTEST_SKIP() << "floptool is not installed";
  const GapDisk gap;
  const Bytes plain = gap.disk.image();
  const std::string dir = make_temp_dir();
  const std::string in = dir + "/DISK.DCU", out = dir + "/DISK.HDM";
  write_file(in, dcu_image(plain, DcuTracks::every));

  ASSERT_EQ(run_quiet({floptool, "flopconvert", "dcx", "pc98", in, out}), 0);

  std::ifstream converted(out, std::ios::binary);
  const Bytes theirs((std::istreambuf_iterator<char>(converted)), std::istreambuf_iterator<char>());
  ASSERT_EQ(theirs.size(), plain.size());
  EXPECT_TRUE(theirs == plain);

  const DiskInImage ours = open_as(dcu_image(plain, DcuTracks::every), "DISK.DCU");
  Bytes mine(plain.size());
  EXPECT_EQ(ours.disk->read_bytes(0, mine), plain.size());
  EXPECT_TRUE(mine == theirs);
}

}  // namespace
}  // namespace brv::testing
