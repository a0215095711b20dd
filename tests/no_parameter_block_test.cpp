// Disks whose boot sector has no usable parameter block: read with the
// standard PC-98 geometry that the first FAT byte and the size name, or
// refused as no FAT disk at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "image/dir_walk.h"
#include "image/fat_file_system.h"
#include "shell/session.h"
#include "tests/support/expected_texts.h"
#include "tests/support/fat_builder.h"
#include "tests/support/harness.h"

namespace brv::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

const std::string k2hdRead = geometry_report(1024, 1, 1, 2, 2, 192) +
                             "No parameter block in the boot sector: read as a 2HD disk (1024-byte sectors, 8 per "
                             "track, 77 cylinders)\n";
const std::string k2ddRead = geometry_report(512, 2, 1, 2, 2, 112) +
                             "No parameter block in the boot sector: read as a 2DD disk (512-byte sectors, 8 per "
                             "track, 80 cylinders)\n";
const std::string k144Read = geometry_report(512, 1, 1, 2, 9, 224) +
                             "No parameter block in the boot sector: read as a 1.44M disk (512-byte sectors, 18 per "
                             "track, 80 cylinders)\n";
const std::string kNotFat = "D.IMG: not a FAT disk image\n";

const BuildGeometry k2dd640{512, 2, 1, 2, 112, 2, 1280, 0xFB};

// A disk of `g` with README.TXT; `damage` then changes its bytes.
Bytes disk_with_readme(BuildGeometry g, void (*damage)(Bytes&)) {
  FatBuilder disk(g);
  disk.add_file(0, "README.TXT", "hello");
  Bytes bytes = disk.image();
  damage(bytes);
  return bytes;
}

void no_block(Bytes& b) { std::fill(b.begin() + 11, b.begin() + 36, std::uint8_t{0}); }
void all_ff(Bytes& b) { std::fill(b.begin() + 3, b.begin() + 512, std::uint8_t{0xFF}); }
void sector_size_0(Bytes& b) { b[11] = b[12] = 0; }
void sector_size_8192(Bytes& b) { b[11] = 0, b[12] = 0x20; }
void sector_size_256(Bytes& b) { b[11] = 0, b[12] = 0x01; }
void sector_size_1000(Bytes& b) { b[11] = 0xE8, b[12] = 0x03; }
void sector_size_1000_and_ff(Bytes& b) {
  sector_size_1000(b), std::fill(b.begin() + 13, b.begin() + 24, std::uint8_t{0xFF});
}
void cluster_0(Bytes& b) { b[13] = 0; }
void cluster_3(Bytes& b) { b[13] = 3; }
void reserved_0(Bytes& b) { b[14] = b[15] = 0; }
void fats_0(Bytes& b) { b[16] = 0; }
void root_0(Bytes& b) { b[17] = b[18] = 0; }
void fat_size_0(Bytes& b) { b[22] = b[23] = 0; }
void no_block_media_f8(Bytes& b) { no_block(b), b[1024] = 0xF8; }
void no_block_one_byte_more(Bytes& b) { no_block(b), b.push_back(0); }
void no_block_to_data(Bytes& b) { no_block(b), b.resize(11264); }        // FATs and root whole
void no_block_short_of_data(Bytes& b) { no_block(b), b.resize(11263); }  // the root's last byte gone
void no_block_half(Bytes& b) { no_block(b), b.resize(b.size() / 2); }
void no_block_2hd_media_too(Bytes& b) { no_block(b), b[1024] = 0xFE; }  // where a 2HD disk's FAT starts

// Bytes that are no disk at all, the same on every run.
Bytes noise(std::size_t n) {
  Bytes b(n);
  std::uint32_t x = 12345;
  for (auto& byte : b) {
    x = x * 1103515245u + 12345u;
    byte = static_cast<std::uint8_t>(x >> 16);
  }
  return b;
}

// Which disks read with a standard geometry, one row per way a block can be
// implausible and per way a size can fit or not. The volume's size must be
// the disk's exactly, or, for a copy cut short, at least up to the start of
// the data area (both FATs and the root directory held whole) and never
// more than the disk: a larger file is another disk. A disk of one
// geometry's size exactly is read with it, though another's cut short
// would fit as well. A block that is
// plausible but for a sector size that is not a multiple of 512 keeps its
// refusal ("error").
TEST(NoParameterBlock, StandardGeometryBySizeAndFirstFatByte) {
  struct Row {
    const char* what;
    Bytes bytes;
    std::string out;
    bool listed;            // the root lists README.TXT
    const char* cluster_2;  // what the file holds of README.TXT's cluster
  };
  const BuildGeometry hd = BuildGeometry::pc98_2hd();
  const Row rows[] = {
      {"2HD, block of zeros", disk_with_readme(hd, no_block), k2hdRead, true, "hello"},
      {"2HD, boot sector of 0xFF", disk_with_readme(hd, all_ff), k2hdRead, true, "hello"},
      {"2HD, sector size 0", disk_with_readme(hd, sector_size_0), k2hdRead, true, "hello"},
      {"2HD, sector size 8192", disk_with_readme(hd, sector_size_8192), k2hdRead, true, "hello"},
      {"2HD, sector size 1000 and fields of 0xFF", disk_with_readme(hd, sector_size_1000_and_ff), k2hdRead, true,
       "hello"},
      {"2HD, 0 sectors per cluster", disk_with_readme(hd, cluster_0), k2hdRead, true, "hello"},
      {"2HD, 3 sectors per cluster", disk_with_readme(hd, cluster_3), k2hdRead, true, "hello"},
      {"2HD, 0 reserved", disk_with_readme(hd, reserved_0), k2hdRead, true, "hello"},
      {"2HD, no FAT", disk_with_readme(hd, fats_0), k2hdRead, true, "hello"},
      {"2HD, 0 root entries", disk_with_readme(hd, root_0), k2hdRead, true, "hello"},
      {"2HD, FATs of 0 sectors", disk_with_readme(hd, fat_size_0), k2hdRead, true, "hello"},
      {"2HD cut at the data area", disk_with_readme(hd, no_block_to_data), k2hdRead, true, ""},
      {"2HD cut inside the root", disk_with_readme(hd, no_block_short_of_data), kNotFat, false, ""},
      {"2HD and one byte more", disk_with_readme(hd, no_block_one_byte_more), kNotFat, false, ""},
      {"2HD size, FAT byte 0xF8", disk_with_readme(hd, no_block_media_f8), kNotFat, false, ""},
      // The refusal says "error", then why.
      {"2HD, sector size 256", disk_with_readme(hd, sector_size_256),
       "error\nthe boot sector's sector size, 256 bytes, is not a multiple of 512\n", false, ""},
      {"2HD, sector size 1000", disk_with_readme(hd, sector_size_1000),
       "error\nthe boot sector's sector size, 1000 bytes, is not a multiple of 512\n", false, ""},
      {"2DD 640K, block of zeros", disk_with_readme(k2dd640, no_block), k2ddRead, true, "hello"},
      // The first 2HD FAT byte too, and small enough for a 2HD disk cut short.
      {"2DD 640K exactly, 0xFE at 1024", disk_with_readme(k2dd640, no_block_2hd_media_too), k2ddRead, true, "hello"},
      {"1.44M, block of zeros", disk_with_readme(BuildGeometry::hd_144m(), no_block), k144Read, true, "hello"},
      {"1.44M cut in half", disk_with_readme(BuildGeometry::hd_144m(), no_block_half), k144Read, true, "hello"},
      {"2DD 720K, block of zeros", disk_with_readme(BuildGeometry::dd_720k(), no_block), kNotFat, false, ""},
      {"noise of the 2HD size", noise(1261568), kNotFat, false, ""},
      {"empty file", {}, kNotFat, false, ""},
      {"shorter than a boot sector", Bytes(13, 0x20), kNotFat, false, ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    ShellRig rig;
    rig.host.images["D.IMG"] = row.bytes;
    open_new_image(rig.session, "D.IMG", 0);
    EXPECT_EQ(rig.out.text, row.out);
    const bool opens = row.out.starts_with("\n");
    ASSERT_EQ(rig.session.file_system != nullptr, opens);
    if (!opens) continue;
    const ImageState& image = dynamic_cast<const FatFileSystem&>(*rig.session.file_system).fat();
    std::vector<std::string> names;
    walk_directory(image, 0, [&](const DirEntry& e) {
      names.push_back(e.short_name.up_to_spaces_with_dot());
      return WalkStep::next;
    });
    EXPECT_EQ(names, row.listed ? std::vector<std::string>{"README.TXT"} : std::vector<std::string>{});
    const auto block = image.read_block(2, 0);
    ASSERT_TRUE(block);
    EXPECT_EQ(std::string(block->bytes.begin(), block->bytes.end()).substr(0, 5), row.cluster_2);
  }
}

// With -2 the fixed geometry is taken as ever, without a note, whatever the
// boot sector or the size; the files that fail to open otherwise keep their
// reads bounded under it.
TEST(NoParameterBlock, Forced2hdTakesTheFixedGeometryWithoutANote) {
  struct Row {
    const char* what;
    Bytes bytes;
  };
  const Row rows[] = {
      {"2HD, block of zeros", disk_with_readme(BuildGeometry::pc98_2hd(), no_block)},
      {"1.44M, block of zeros", disk_with_readme(BuildGeometry::hd_144m(), no_block)},
      {"noise", noise(5000)},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    ShellRig rig;
    rig.options.opt_force_2hd = true;
    rig.host.images["D.IMG"] = row.bytes;
    open_new_image(rig.session, "D.IMG", 0);
    EXPECT_EQ(rig.out.text, geometry_report(1024, 1, 1, 2, 2, 192));
    EXPECT_TRUE(rig.session.file_system);
  }
}

}  // namespace
}  // namespace brv::testing
