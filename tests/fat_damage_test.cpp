// Damage that lies outside a file's own clusters: read errors and missing
// sectors in the FAT and in the directories, files that share clusters,
// and boot sectors whose own count leaves no room for what they lay out.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "console/texts.h"
#include "disk/raw.h"
#include "disk/volume.h"
#include "extract/extract_files.h"
#include "host/image_file.h"
#include "image/open_fat_volume.h"
#include "shell/run_image.h"
#include "tests/support/assembled_disk.h"
#include "tests/support/d88_builder.h"
#include "tests/support/fat_builder.h"
#include "tests/support/harness.h"
#include "tests/support/test_data.h"
#include "tests/support/wide_fat_builder.h"

namespace brv::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The 2HD layout of FatBuilder: the boot sector, two FATs of two sectors,
// six root sectors, then cluster 2.
constexpr std::uint64_t kFirstFatSector = 1;
constexpr std::uint64_t kSecondFatSector = 2;
constexpr std::uint64_t kRootSector = 5;
// FAT12 entry 682 takes bytes 1023 and 1024: the last of the first FAT
// sector and the first of the second.
constexpr std::uint16_t kStraddling = 682;

Volume volume_of(Bytes bytes) { return Volume::whole(open_raw(std::make_shared<MemoryImageFile>(std::move(bytes)))); }

std::string damage_text(FileDamage damage) { return note_text(damage_message(damage)); }

struct Extracted {
  std::string out;
  CopyRecord record;
  MemoryTree tree;
};

Extracted extract_all(const Bytes& image, const std::map<std::uint64_t, SectorState>& unusual) {
  Extracted r;
  const auto disk = assembled(image, unusual);
  const Result<FatFileSystem> opened = open_fat_volume(Volume::whole(disk), false);
  EXPECT_TRUE(opened);
  if (!opened) return r;
  StringSink out;
  ScriptInput in;
  Console console(out, in, false);
  auto dest = memory_destination(r.tree, "./");
  extract_files(*opened, console, "*", kRootDirectory, *dest, r.record, "A.IMG");
  console.finish();
  r.out = out.text;
  return r;
}

// A file whose chain passes through a FAT entry in a sector stored with a
// read error, or one the image lacks, is damaged, though its own clusters
// are sound; a bad FAT sector the chain does not pass leaves it whole.
TEST(FatDamage, AChainThroughABadFatSectorMakesTheFileDamaged) {
  struct Row {
    const char* what;
    std::uint16_t first;  // the file's first cluster
    std::size_t clusters;
    std::map<std::uint64_t, SectorState> unusual;
    FileDamage damage;
  };
  const Row rows[] = {
      {"sound", 2, 3, {}, FileDamage::none},
      {"a read error in the FAT sector of its entries",
       2,
       3,
       {{kFirstFatSector, SectorState::error}},
       FileDamage::read_error},
      {"a read error in the other FAT sector", 2, 3, {{kSecondFatSector, SectorState::error}}, FileDamage::none},
      {"a read error in the second copy only", 2, 3, {{3, SectorState::error}}, FileDamage::none},
      {"a deleted mark on the FAT sector", 2, 3, {{kFirstFatSector, SectorState::deleted}}, FileDamage::none},
      {"an entry across two sectors, the second with a read error",
       kStraddling - 1,
       3,
       {{kSecondFatSector, SectorState::error}},
       FileDamage::read_error},
      {"the FAT sector of its one entry missing",
       2,
       1,
       {{kFirstFatSector, SectorState::missing}},
       FileDamage::not_in_image},
      // The entry reads 0 where the sector is missing: the chain ends there.
      {"the FAT sector of its entries missing",
       2,
       3,
       {{kFirstFatSector, SectorState::missing}},
       FileDamage::chain_short},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    FatBuilder disk;
    const std::string data = contents_of(row.clusters * 1024 - 10, 5);
    for (std::size_t k = 0; k < row.clusters; ++k) {
      const auto c = static_cast<std::uint16_t>(row.first + k);
      disk.set_fat(c, k + 1 == row.clusters ? 0xFFF : static_cast<std::uint16_t>(c + 1));
      disk.write_cluster(c, std::string_view(data).substr(k * 1024, 1024));
    }
    disk.add_raw_entry(0, make_entry("F.DAT", 0x20, 0, 0, row.first, static_cast<std::uint32_t>(data.size())));
    const Extracted r = extract_all(disk.image(), row.unusual);
    const std::string end = row.damage == FileDamage::none ? "\n" : " " + damage_text(row.damage) + "\n";
    EXPECT_EQ(r.out, "\"F.DAT\" " + end);
    EXPECT_EQ(r.record.copied, 1u);
    EXPECT_EQ(r.record.damaged, row.damage == FileDamage::none ? 0u : 1u);
    ASSERT_EQ(r.tree.files.count("./F.DAT"), 1u);
    if (row.damage != FileDamage::chain_short) {
      const auto& got = r.tree.files.at("./F.DAT").bytes;
      EXPECT_EQ(std::string(got.begin(), got.end()), data);
    }
  }
}

// A directory whose blocks were stored with a read error is damaged: the
// root's sectors, a sub-directory's cluster, or the FAT entry that chains
// it. The copy says so after its entries, and `dir` after the listing.
TEST(FatDamage, ADirectoryOnABadSectorIsDamaged) {
  struct Row {
    const char* what;
    bool in_sub;  // the bad sector is the sub-directory's, else the root's
    bool fat_entry;
    FileDamage root_damage, sub_damage;
  };
  const Row rows[] = {
      {"a root sector with a read error", false, false, FileDamage::directory_read_error, FileDamage::none},
      {"a sub-directory's cluster with a read error", true, false, FileDamage::none, FileDamage::directory_read_error},
      {"a sub-directory's FAT entry with a read error", true, true, FileDamage::none, FileDamage::directory_read_error},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    FatBuilder disk;
    disk.add_file(0, "TOP.TXT", "top");
    const std::uint16_t sub = disk.add_dir(0, "SUB");
    disk.add_file(sub, "IN.TXT", "in");
    std::uint64_t bad = kRootSector;
    if (row.in_sub) bad = row.fat_entry ? kFirstFatSector : disk.cluster_offset(sub) / 1024;
    const std::map<std::uint64_t, SectorState> unusual = {{bad, SectorState::error}};

    const auto image = assembled(disk.image(), unusual);
    const Result<FatFileSystem> fs = open_fat_volume(Volume::whole(image), false);
    ASSERT_TRUE(fs);
    EXPECT_EQ(fs->walk(kRootDirectory, [](const FileEntry&) { return WalkStep::next; }), row.root_damage);
    EXPECT_EQ(fs->walk(DirectoryId{sub}, [](const FileEntry&) { return WalkStep::next; }), row.sub_damage);

    ShellRig rig;
    rig.session.file_system = std::make_unique<FatFileSystem>(std::move(*open_fat_volume(Volume::whole(image), false)));
    rig.session.cwd.set_image("A.IMG");
    rig.in.append(row.in_sub ? "cd SUB\ndir\nend\n" : "dir\nend\n");
    run_prompt(rig.session);
    rig.console.finish();
    const std::string said = "-- " + damage_text(FileDamage::directory_read_error) + " --\n";
    EXPECT_NE(rig.out.text.find(said), std::string::npos) << rig.out.text;

    if (row.fat_entry) continue;  // the FAT sector holds the files' entries too
    const Extracted r = extract_all(disk.image(), unusual);
    const std::string sub_line = row.in_sub ? "\"SUB\" " + damage_text(FileDamage::directory_read_error) + "\n" : "";
    const std::string root_line = row.in_sub ? "" : "-- " + damage_text(FileDamage::directory_read_error) + " --\n";
    EXPECT_EQ(r.out, "\"TOP.TXT\" \n\"IN.TXT\" \n" + sub_line + root_line);
    EXPECT_EQ(r.record.copied, 2u);
    EXPECT_EQ(r.record.damaged, 1u);
  }
}

// cat tells a file whose chain rests on a FAT sector stored with a read
// error, after the file, as it tells one whose own sectors were.
TEST(FatDamage, CatTellsAReadErrorInTheFat) {
  FatBuilder disk;
  disk.add_file(0, "NOTE.TXT", "line one\n");
  ShellRig rig;
  const auto image = assembled(disk.image(), {{kFirstFatSector, SectorState::error}});
  rig.session.file_system = std::make_unique<FatFileSystem>(std::move(*open_fat_volume(Volume::whole(image), false)));
  rig.session.cwd.set_image("A.IMG");
  rig.in.append("cat NOTE.TXT\n \nend\n");
  run_prompt(rig.session);
  rig.console.finish();
  EXPECT_NE(rig.out.text.find("line one\n-- " + damage_text(FileDamage::read_error) + " --\n"), std::string::npos)
      << rig.out.text;
}

// A D88 whose FAT and root sectors carry a CRC-error status, or are stored
// short of their size: every file and the root are damaged, and -e ends
// with status 1.
TEST(FatDamage, AD88WithBadFatAndRootSectorsExtractsWithStatusOne) {
  struct Row {
    const char* what;
    D88Sector bad;
  };
  const Row rows[] = {
      {"CRC errors", D88Sector{true, 0xB0, 0x00, 0}},
      {"stored short", D88Sector{true, 0x00, 0x00, 512}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    FatBuilder disk;
    disk.add_file(0, "A.TXT", "alpha");
    disk.add_file(0, "B.TXT", "beta");
    disk.add_file(0, "C.TXT", "gamma");
    D88Options options;
    options.sectors[kFirstFatSector] = row.bad;
    options.sectors[kRootSector] = row.bad;
    const std::string dir = make_temp_dir();
    write_file(dir + "/DISK.D88", d88_image(disk.image(), options));
    const ProcessResult r = run_brv({"-eout/", "DISK.D88"}, "", {"LC_ALL=C.UTF-8", "LANGUAGE=C"}, dir);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_EQ(r.err, "brv: 3 files copied, 4 damaged, 0 not copied\n") << r.out;
    EXPECT_NE(r.out.find("\"A.TXT\"  " + damage_text(FileDamage::read_error) + "\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("-- " + damage_text(FileDamage::directory_read_error) + " --\n"), std::string::npos) << r.out;
    EXPECT_EQ(read_all(dir + "/out/B.TXT"), "beta");
  }
}

// Entries that share one chain: the first is copied sound, the next ones
// as cross-linked, until the copy has written twice the volume's size;
// from then on the files that share clusters are said and not written,
// while a file of its own is always copied.
TEST(FatDamage, CrossLinkedFilesAreToldAndBoundedByTwiceTheVolume) {
  FatBuilder disk;  // a 2HD volume of 1232 sectors of 1024 bytes
  const std::string data = contents_of(256 * 1024, 9);
  const std::uint16_t first = disk.add_file(0, "F0.DAT", data);
  constexpr int kEntries = 20;
  for (int k = 1; k < kEntries; ++k)
    disk.add_raw_entry(
        0, make_entry("F" + std::to_string(k) + ".DAT", 0x20, 0, 0, first, static_cast<std::uint32_t>(data.size())));
  disk.add_file(0, "OWN.TXT", "its own clusters");
  const Extracted r = extract_all(disk.image(), {});

  // 2 * 1232 KiB is reached by the tenth file of 256 KiB.
  constexpr int kWritten = 10;
  std::string expected = "\"F0.DAT\" \n";
  for (int k = 1; k < kWritten; ++k)
    expected += "\"F" + std::to_string(k) + ".DAT\"  " + damage_text(FileDamage::cross_linked) + "\n";
  for (int k = kWritten; k < kEntries; ++k)
    expected += "\"F" + std::to_string(k) + ".DAT\" " +
                note_text(Message{MessageId::file_cross_linked_bound, 0, {}, {}}) + "\n";
  expected += "\"OWN.TXT\" \n";
  EXPECT_EQ(r.out, expected);
  EXPECT_EQ(r.record.copied, kWritten + 1u);
  EXPECT_EQ(r.record.damaged, kWritten - 1u);
  EXPECT_EQ(r.record.not_copied, kEntries - kWritten + 0u);
  EXPECT_TRUE(r.record.reported);
  EXPECT_EQ(r.tree.files.size(), kWritten + 1u);
  for (int k = 0; k < kWritten; ++k) {
    const auto& got = r.tree.files.at("./F" + std::to_string(k) + ".DAT").bytes;
    EXPECT_EQ(std::string(got.begin(), got.end()), data) << k;
  }
  EXPECT_EQ(r.tree.files.count("./OWN.TXT"), 1u);
}

// Two files whose chains join after their first clusters: the second is
// cross-linked, though its first cluster is its own.
TEST(FatDamage, ChainsThatJoinAreCrossLinked) {
  FatBuilder disk;
  const std::string a = contents_of(3 * 1024, 1);
  const std::uint16_t first = disk.add_file(0, "A.DAT", a);
  const std::uint16_t own = disk.allocate(1);
  disk.set_fat(own, static_cast<std::uint16_t>(first + 1));
  disk.write_cluster(own, std::string(1024, 'b'));
  disk.add_raw_entry(0, make_entry("B.DAT", 0x20, 0, 0, own, 3 * 1024));
  const Extracted r = extract_all(disk.image(), {});
  EXPECT_EQ(r.out, "\"A.DAT\" \n\"B.DAT\"  " + damage_text(FileDamage::cross_linked) + "\n");
  const auto& got = r.tree.files.at("./B.DAT").bytes;
  EXPECT_EQ(std::string(got.begin(), got.end()), std::string(1024, 'b') + a.substr(1024));
}

// A boot sector whose own sector count leaves no room for its FATs or for
// one data cluster is no FAT: it is refused with its reason, and the shell
// says "error" and then why.
TEST(FatDamage, AnImpossibleLayoutIsRefusedWithItsReason) {
  struct Row {
    const char* what;
    std::function<void(WideFatBuilder&)> change;
    MessageId why;
    std::string line;
  };
  const Row rows[] = {
      {"FAT32 count that ends inside its FATs", [](WideFatBuilder& d) { d.set_total_sectors(100); },
       MessageId::fat_area_past_volume, "the boot sector's FATs end at sector 1058, past the 100 sectors it counts\n"},
      {"FAT32 data area just at its count",
       [](WideFatBuilder& d) { d.set_total_sectors(32 + 2 * d.sectors_per_fat()); }, MessageId::fat_no_data_area, ""},
      {"FAT32 FATs of 0xFFFFFFFF sectors", [](WideFatBuilder& d) { d.set_sectors_per_fat(0xFFFFFFFF); },
       MessageId::fat_area_past_volume,
       "the boot sector's FATs end at sector 8589934622, past the 66658 sectors it counts\n"},
      {"FAT32 one data cluster", [](WideFatBuilder& d) { d.set_total_sectors(32 + 2 * d.sectors_per_fat() + 1); },
       MessageId::none, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    WideFatBuilder disk(WideLayout::fat32());
    disk.add_file(0, "A.DAT", "a");
    row.change(disk);
    const Result<FatFileSystem> opened = open_fat_volume(volume_of(disk.bytes()), false);
    EXPECT_EQ(opened ? MessageId::none : opened.error().id, row.why);
    if (row.why == MessageId::none) continue;

    ShellRig rig;
    rig.host.images["D.IMG"] = disk.bytes();
    open_new_image(rig.session, "D.IMG", 0);
    EXPECT_EQ(rig.session.file_system, nullptr);
    EXPECT_TRUE(rig.out.text.starts_with("error\n")) << rig.out.text;
    EXPECT_EQ(rig.out.text, "error\n" + note_text(opened.error()) + "\n");
    if (!row.line.empty()) {
      EXPECT_EQ(rig.out.text, "error\n" + row.line);
    }
  }
}

// The geometry report prints its sizes unsigned: a FAT of 2^31 sectors is
// not "-2147483648".
TEST(FatDamage, TheGeometryReportPrintsSizesUnsigned) {
  WideFatBuilder disk(WideLayout::fat32());
  disk.set_sectors_per_fat(0x80000000u);
  disk.set_total_sectors(0xFFFFFFFFu);
  disk.bytes()[16] = 1;  // one FAT copy, which the count leaves room for
  ShellRig rig;
  rig.host.images["D.IMG"] = disk.bytes();
  open_new_image(rig.session, "D.IMG", 0);
  EXPECT_NE(rig.out.text.find("      FAT size = 2147483648 sector\n"), std::string::npos) << rig.out.text;
}

}  // namespace
}  // namespace brv::testing
