// Partitioned hard disks end to end: FAT volumes made by mkfs.fat and
// filled by mcopy, placed behind a PC-98 partition table (or an IBM MBR) in
// every hard-disk container; `brv -e` writes each FAT partition as
// `mcopy -s -m -i disk@@OFFSET` takes it out, names, bytes and times.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/fat_builder.h"
#include "tests/support/hard_disk_builder.h"
#include "tests/support/harness.h"
#include "tests/support/host_trees.h"
#include "tests/support/partition_builder.h"
#include "tests/support/test_data.h"

namespace brv::testing {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

constexpr const char* kMkfs = "/usr/sbin/mkfs.fat";

Bytes read_bytes(const std::string& path) {
  const std::string text = read_all(path);
  return Bytes(text.begin(), text.end());
}

// A FAT volume of `kib` KiB made by mkfs.fat with `format`, filled by mcopy
// with a small tree whose names start with `tag`: a file of many clusters,
// a sub-directory two deep, an empty file, and, with `long_names`, names
// that only a long name holds.
Bytes fat_volume(const std::string& dir, const std::string& tag, std::uint64_t kib,
                 const std::vector<std::string>& format, bool long_names = false) {
  const std::string src = dir + "/src-" + tag;
  fs::create_directories(src + "/" + tag + "DIR/SUB");
  std::time_t t = utc(1995, 6, 7, 8, 9, 10);
  const auto put = [&](const std::string& path, std::size_t size, std::uint32_t seed) {
    write_text(src + "/" + path, contents_of(size, seed));
    set_mtime(src + "/" + path, t += 86400 + 62);
  };
  put(tag + "READ.TXT", 900, 1);
  put(tag + "DIR/BIG.BIN", 300 * 1024 + 5, 2);
  put(tag + "DIR/SUB/DEEP.DAT", 5000, 3);
  put(tag + "DIR/EMPTY.TXT", 0, 4);
  if (long_names) put(tag + "DIR/A Long Name.text", 1234, 5);
  set_mtime(src + "/" + tag + "DIR/SUB", t += 3600);
  set_mtime(src + "/" + tag + "DIR", t += 3600);

  const std::string img = dir + "/" + tag + ".vol";
  std::vector<std::string> mkfs = {kMkfs, "-C"};
  mkfs.insert(mkfs.end(), format.begin(), format.end());
  mkfs.push_back(img);
  mkfs.push_back(std::to_string(kib));
  EXPECT_EQ(run_quiet(mkfs), 0) << tag;
  EXPECT_EQ(run_mcopy({"-s", "-m", "-D", "o", "-i", img, src + "/" + tag + "READ.TXT", src + "/" + tag + "DIR", "::"},
                      dir, "C.UTF-8"),
            0)
      << tag;
  Bytes bytes = read_bytes(img);
  fs::remove(img);
  return bytes;
}

// What mcopy takes out of the volume at byte `offset` of `image`.
std::map<std::string, TreeEntry> mcopy_tree(const std::string& dir, const std::string& image, std::uint64_t offset,
                                            const std::string& out) {
  fs::create_directories(out);
  EXPECT_EQ(
      run_mcopy({"-s", "-m", "-n", "-i", image + "@@" + std::to_string(offset), "::*", out + "/"}, dir, "C.UTF-8"), 0);
  return tree_of(out);
}

ProcessResult brv_in_utc(const std::vector<std::string>& args, const std::string& input = "") {
  return run_brv(args, input, {"LC_ALL=C.UTF-8", "LANGUAGE=ja_JP.UTF-8", "TZ=UTC"});
}

// A disk of 512-byte sectors, 8 heads × 17 sectors a track (69,632 bytes a
// cylinder): FAT16 with 1024-byte logical sectors from cylinder 1, a
// partition of another system, and FAT12 of 512-byte sectors with long names.
struct IdeDisk {
  DiskLayout layout{0, 8, 17, 512};
  Bytes raw;
  std::vector<std::uint64_t> fat_offsets;  // bytes into the raw disk, of volumes 1 and 3
  std::vector<Pc98Entry> entries;          // as the table holds them, in slots 0 to 2
};

IdeDisk ide_disk(const std::string& dir) {
  IdeDisk d;
  Pc98Partition dos;
  dos.bytes = fat_volume(dir, "A", 80 * 68, {"-F", "16", "-S", "1024", "-s", "1"});
  dos.first_cylinder = 1;
  dos.cylinders = 80;
  dos.sid = 0x91;  // active, FAT16 under 32 MB
  dos.name = "MS-DOS 6.20";
  Pc98Partition unix_part;
  unix_part.bytes = Bytes(5 * 69632, 0x5A);
  unix_part.first_cylinder = 81;
  unix_part.cylinders = 5;
  unix_part.mid = 0x14;
  unix_part.sid = 0x04;  // sleeping PC-UX
  unix_part.name = "PC-UX";
  Pc98Partition data;
  data.bytes = fat_volume(dir, "C", 20 * 68, {"-F", "12", "-S", "512"}, true);
  data.first_cylinder = 86;
  data.cylinders = 20;
  data.mid = 0x20;
  data.sid = 0x81;
  data.name = sjis("データ");
  data.end = Pc98End::last_sector;
  d.raw = pc98_disk(d.layout, {dos, unix_part, data});
  for (const Pc98Partition* p : {&dos, &unix_part, &data}) d.entries.push_back(pc98_entry(d.layout, *p));
  d.fat_offsets = {69632, 86ull * 69632};
  return d;
}

struct Container {
  const char* name;
  std::uint64_t data_offset;  // where the raw disk starts in the file
  std::function<Bytes(const Bytes&, const HardDiskGeometry&)> wrap;
};

// The containers that can hold a disk of geometry `g`, each wrapped when
// its turn comes, so that only one large image is in memory at a time.
std::vector<Container> containers_for(const HardDiskGeometry& g) {
  std::vector<Container> out = {
      {"DISK.HDI", 4096, [](const Bytes& raw, const HardDiskGeometry& geo) { return hdi_image(raw, geo); }},
      {"DISK.NHD", 512, [](const Bytes& raw, const HardDiskGeometry& geo) { return nhd_image(raw, geo); }},
      {"DISK.SLH", 512, [](const Bytes& raw, const HardDiskGeometry& geo) { return slh_image(raw, geo); }},
      {"DISK.HDD", 0xDC, [](const Bytes& raw, const HardDiskGeometry& geo) { return virtual98_hdd_image(raw, geo); }},
      {"DISK.IMG", 0, [](const Bytes& raw, const HardDiskGeometry&) { return raw; }},
  };
  if (g.sector_size == 512)
    out.push_back({"DISK.VHD", 0, [](const Bytes& raw, const HardDiskGeometry& geo) { return vhd_image(raw, geo); }});
  if (g.sector_size == 256 && g.heads == 8 && g.sectors == 33)
    out.push_back(
        {"DISK.THD", 256, [](const Bytes& raw, const HardDiskGeometry& geo) { return thd_image(raw, geo.cylinders); }});
  return out;
}

TEST(HardDiskInterop, EveryContainerExtractsEachFatPartitionAsMcopyDoes) {
  if (!have_mtools()) GTEST_SKIP() << "mtools or dosfstools are not installed";
  const std::string dir = make_temp_dir();
  const IdeDisk d = ide_disk(dir);
  const HardDiskGeometry g{static_cast<std::uint32_t>(d.raw.size() / 69632), 8, 17, 512};
  for (const Container& w : containers_for(g)) {
    SCOPED_TRACE(w.name);
    const std::string image = dir + "/" + w.name;
    write_file(image, w.wrap(d.raw, g));
    const auto first = mcopy_tree(dir, image, w.data_offset + d.fat_offsets[0], dir + "/ref1-" + w.name);
    const auto third = mcopy_tree(dir, image, w.data_offset + d.fat_offsets[1], dir + "/ref3-" + w.name);
    ASSERT_EQ(first.count("ADIR/SUB/DEEP.DAT"), 1u);
    ASSERT_EQ(third.count("CDIR/A Long Name.text"), 1u);

    const std::string out = dir + "/out-" + w.name;
    const ProcessResult r = brv_in_utc({"-e" + out, image});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(tree_of(out + "/1"), first);
    EXPECT_FALSE(fs::exists(out + "/2"));
    EXPECT_EQ(tree_of(out + "/3"), third);
    EXPECT_NE(r.out.find("not a FAT volume (PC-UX): skipped\n"), std::string::npos) << r.out;
  }
}

TEST(HardDiskInterop, TheHeadingListsTheTableAndPnTakesOneVolume) {
  if (!have_mtools()) GTEST_SKIP() << "mtools or dosfstools are not installed";
  const std::string dir = make_temp_dir();
  const IdeDisk d = ide_disk(dir);
  const HardDiskGeometry g{static_cast<std::uint32_t>(d.raw.size() / 69632), 8, 17, 512};
  const std::string image = dir + "/DISK.HDI";
  write_file(image, hdi_image(d.raw, g));

  const ProcessResult listed = brv_in_utc({image}, "dir\nclose\nclose\n");
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_NE(listed.out.find("PC-98 partition table:\n"
                            "   1  MS-DOS 6.20       FAT16            5.3 MiB  active\n"
                            "   2  PC-UX             PC-UX            0.3 MiB  sleeping\n"
                            "   3  データ            FAT12            1.3 MiB  active\n"
                            "Volume 1 of 3: MS-DOS 6.20\n"),
            std::string::npos)
      << listed.out;
  // The container's line in the user's language, Japanese here.
  EXPECT_NE(listed.out.find("HDI image, 106 cylinders × 8 heads × 17 sectors of 512 bytes\n"), std::string::npos)
      << listed.out;
  EXPECT_NE(listed.out.find("AREAD    TXT"), std::string::npos) << listed.out;
  EXPECT_NE(listed.out.find("Volume 2 of 3: PC-UX\nnot a FAT volume (PC-UX): skipped\n"), std::string::npos)
      << listed.out;
  EXPECT_NE(listed.out.find("Volume 3 of 3: データ\n"), std::string::npos) << listed.out;

  const auto third = mcopy_tree(dir, image, 4096 + d.fat_offsets[1], dir + "/ref3");
  const ProcessResult one = brv_in_utc({"-p3", "-e" + dir + "/p3", image});
  EXPECT_EQ(one.status, 0) << one.out << one.err;
  EXPECT_EQ(tree_of(dir + "/p3"), third);

  const ProcessResult other = brv_in_utc({"-p2", "-e" + dir + "/p2", image});
  EXPECT_EQ(other.status, 1) << other.out;
  EXPECT_NE(other.out.find("not a FAT volume (PC-UX): skipped\n"), std::string::npos) << other.out;
  EXPECT_FALSE(fs::exists(dir + "/p2"));

  const ProcessResult none = brv_in_utc({"-p4", "-e" + dir + "/p4", image});
  EXPECT_EQ(none.status, 1);
  EXPECT_NE(none.out.find(": no volume 4 in this image, which holds 3\n"), std::string::npos) << none.out;
}

// A table broken in one entry, in a container that records the geometry
// and in a plain dump: the note says which entry breaks which rule, the
// table lists it as rejected in its place, and the other entries are
// written under their numbers, -pN taking the same ones. A broken entry
// makes the status 1; an end past the disk is cut, said, and read.
TEST(HardDiskInterop, AnEntryThatBreaksARuleIsSaidAndTheOthersAreRead) {
  if (!have_mtools()) GTEST_SKIP() << "mtools or dosfstools are not installed";
  const std::string dir = make_temp_dir();
  const IdeDisk d = ide_disk(dir);
  const HardDiskGeometry g{static_cast<std::uint32_t>(d.raw.size() / 69632), 8, 17, 512};
  struct Row {
    const char* what;
    std::size_t slot;
    std::function<void(Pc98Entry&)> change;
    const char* note;
    bool second_rejected;
  };
  const Row rows[] = {
      {"entry 2 overlaps entry 1 by one sector", 1,
       [](Pc98Entry& e) {
         e.start = {80, 7, 16};
       },
       "PC-98 partition table: entry 2 overlaps entry 1 and is not read\n", true},
      {"entry 2 starts in cylinder 0", 1, [](Pc98Entry& e) { e.start.cylinder = 0; },
       "PC-98 partition table: entry 2 starts in cylinder 0, which holds the IPL and the table, and is not read\n",
       true},
      {"entry 2 starts past the disk", 1, [](Pc98Entry& e) { e.start.cylinder = e.end.cylinder = 300; },
       "PC-98 partition table: entry 2 starts in cylinder 300, past the disk's end in cylinder 105, and is not read\n",
       true},
      {"entry 3 ends past the disk", 2, [](Pc98Entry& e) { e.end.cylinder = 300; },
       "PC-98 partition table: entry 3 ends in cylinder 300, past the disk's end in cylinder 105: read up to the "
       "disk's end\n",
       false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Bytes raw = d.raw;
    Pc98Entry e = d.entries[row.slot];
    row.change(e);
    put_pc98_entry(raw, d.layout, row.slot, e);
    for (const Container& w : containers_for(g)) {
      if (std::string(w.name) != "DISK.HDI" && std::string(w.name) != "DISK.IMG") continue;
      SCOPED_TRACE(w.name);
      const std::string image = dir + "/" + w.name;
      write_file(image, w.wrap(raw, g));
      const auto first = mcopy_tree(dir, image, w.data_offset + d.fat_offsets[0], dir + "/ref1-" + w.name);
      const auto third = mcopy_tree(dir, image, w.data_offset + d.fat_offsets[1], dir + "/ref3-" + w.name);

      const std::string out = dir + "/out-" + w.name;
      fs::remove_all(out);
      const ProcessResult r = brv_in_utc({"-e" + out, image});
      EXPECT_EQ(r.status, row.second_rejected ? 1 : 0) << r.out << r.err;
      EXPECT_EQ(tree_of(out + "/1"), first);
      EXPECT_FALSE(fs::exists(out + "/2"));
      EXPECT_EQ(tree_of(out + "/3"), third);
      EXPECT_NE(r.out.find(row.note), std::string::npos) << r.out;
      if (row.second_rejected) {
        // The state in English as "active" and "sleeping" are; the note in English, as every note.
        EXPECT_NE(r.out.find("   2  PC-UX             PC-UX" + std::string(21, ' ') + "rejected\n"), std::string::npos)
            << r.out;
        EXPECT_NE(r.out.find(std::string("Volume 2 of 3: PC-UX\n") + row.note), std::string::npos) << r.out;
      } else {
        EXPECT_NE(r.out.find("Volume 2 of 3: PC-UX\nnot a FAT volume (PC-UX): skipped\n"), std::string::npos) << r.out;
      }

      const std::string p3 = dir + "/p3-" + w.name;
      fs::remove_all(p3);
      const ProcessResult one = brv_in_utc({"-p3", "-e" + p3, image});
      EXPECT_EQ(one.status, 0) << one.out << one.err;
      EXPECT_EQ(tree_of(p3), third);
      fs::remove(image);
    }
  }
}

// A table whose every entry breaks a rule: each is said, after the line
// that says the table was not read and the geometry it was read under, and
// the disk is one volume, as it was before.
TEST(HardDiskInterop, ATableWhoseEveryEntryBreaksARuleIsSaidAndNotRead) {
  if (!have_mtools()) GTEST_SKIP() << "mtools or dosfstools are not installed";
  const std::string dir = make_temp_dir();
  const IdeDisk d = ide_disk(dir);
  const HardDiskGeometry g{static_cast<std::uint32_t>(d.raw.size() / 69632), 8, 17, 512};
  Bytes raw = d.raw;
  for (std::size_t slot = 0; slot < d.entries.size(); ++slot) {
    Pc98Entry e = d.entries[slot];
    e.start.cylinder = 0;
    put_pc98_entry(raw, d.layout, slot, e);
  }
  const std::string image = dir + "/DISK.HDI";
  write_file(image, hdi_image(raw, g));
  const ProcessResult r = brv_in_utc({"-e" + dir + "/out", image});
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  std::string notes =
      "PC-98 partition table not read: no entry holds together under 8 heads x 17 sectors of 512 bytes\n";
  for (int entry = 1; entry <= 3; ++entry)
    notes += "PC-98 partition table: entry " + std::to_string(entry) +
             " starts in cylinder 0, which holds the IPL and the table, and is not read\n";
  EXPECT_NE(r.out.find(notes + image + ": not a FAT disk image\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("partition table:\n"), std::string::npos) << r.out;
}

// A 256-byte SASI disk (8 heads × 33 sectors, 67,584 bytes a cylinder)
// formatted with 1024-byte logical sectors, as NEC DOS does, in the SASI
// containers; and FAT32 behind a PC-98 table on a 512-byte disk.
TEST(HardDiskInterop, SasiDisksAndFat32Volumes) {
  if (!have_mtools()) GTEST_SKIP() << "mtools or dosfstools are not installed";
  const std::string dir = make_temp_dir();
  struct Case {
    const char* name;
    DiskLayout layout;
    std::uint32_t cylinders;
    std::vector<std::string> format;
    std::uint8_t sid;
  };
  const Case cases[] = {
      {"sasi-fat12-1024", {0, 8, 33, 256}, 20, {"-F", "12", "-S", "1024", "-s", "1"}, 0x81},
      {"sasi-fat16-1024", {0, 8, 33, 256}, 100, {"-F", "16", "-S", "1024", "-s", "1"}, 0x91},
      {"ide-fat32-512", {0, 8, 17, 512}, 520, {"-F", "32", "-S", "512", "-s", "1"}, 0xE1},
      {"ide-fat32-1024", {0, 16, 63, 512}, 140, {"-F", "32", "-S", "1024", "-s", "1"}, 0xE1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::uint64_t cylinder = std::uint64_t{c.layout.heads} * c.layout.sectors_per_track * c.layout.sector_size;
    Pc98Partition part;
    part.bytes = fat_volume(dir, std::string("V") + c.name[0], c.cylinders * cylinder / 1024, c.format, true);
    part.cylinders = c.cylinders;
    part.sid = c.sid;
    const Bytes raw = pc98_disk(c.layout, {part});
    const HardDiskGeometry g{c.cylinders + 1, c.layout.heads, c.layout.sectors_per_track, c.layout.sector_size};
    for (const Container& w : containers_for(g)) {
      SCOPED_TRACE(w.name);
      const std::string image = dir + "/" + c.name + w.name;
      write_file(image, w.wrap(raw, g));
      const auto reference = mcopy_tree(dir, image, w.data_offset + cylinder, image + ".ref");
      ASSERT_GT(reference.size(), 4u);
      const ProcessResult r = brv_in_utc({"-e" + image + ".out", image});
      EXPECT_EQ(r.status, 0) << r.out << r.err;
      EXPECT_EQ(tree_of(image + ".out"), reference);
      fs::remove(image);
    }
  }
}

// Windows 9x for PC-98 reads PC/AT disks too: an IBM MBR with a primary
// FAT16 partition and a FAT32 logical one inside an extended partition.
TEST(HardDiskInterop, AnIbmMbrDiskGivesItsPrimaryAndLogicalVolumes) {
  if (!have_mtools()) GTEST_SKIP() << "mtools or dosfstools are not installed";
  const std::string dir = make_temp_dir();
  MbrDiskPlan plan;
  MbrPartition primary;
  primary.bytes = fat_volume(dir, "P", 8192, {"-F", "16", "-S", "512", "-s", "1"});
  primary.first_sector = 63;
  primary.sector_count = 8192 * 2;
  primary.type = 0x06;
  primary.active = true;
  plan.primaries.push_back(primary);
  MbrPartition logical;
  logical.bytes = fat_volume(dir, "L", 34 * 1024, {"-F", "32", "-S", "512", "-s", "1"}, true);
  logical.first_sector = 63 + 8192 * 2 + 64;
  logical.sector_count = 34 * 1024 * 2;
  logical.type = 0x0C;
  plan.logicals.push_back(logical);
  const MbrDisk disk = mbr_disk(plan);
  const std::string image = dir + "/PCAT.IMG";
  write_file(image, disk.bytes);

  const auto first = mcopy_tree(dir, image, 63ull * 512, dir + "/ref1");
  const auto logical_tree = mcopy_tree(dir, image, std::uint64_t{logical.first_sector} * 512, dir + "/ref3");
  const ProcessResult r = brv_in_utc({"-e" + dir + "/out", image});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("PC/AT partition table:\n"), std::string::npos) << r.out;
  EXPECT_EQ(tree_of(dir + "/out/1"), first);
  EXPECT_FALSE(fs::exists(dir + "/out/2"));  // the extended partition holds the logical ones
  EXPECT_EQ(tree_of(dir + "/out/3"), logical_tree);
}

}  // namespace
}  // namespace brv::testing
