// The table of containers: which container claims a file and how strongly,
// the order candidates are tried in, and what a candidate that refuses
// leaves behind: the next one, and a note naming it and its reason.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "console/texts.h"
#include "disk/containers.h"
#include "disk/detect.h"
#include "tests/support/d88_builder.h"
#include "tests/support/fat_builder.h"
#include "tests/support/fdd_builder.h"
#include "tests/support/hard_disk_builder.h"
#include "tests/support/harness.h"
#include "tests/support/opened_container.h"

namespace brv::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

const HardDiskGeometry kIde = HardDiskGeometry::ide(6);

Bytes hard_disk_bytes() { return Bytes(static_cast<std::size_t>(kIde.bytes()), 0x4E); }

// Every container once, each with its name, the kind of disk it holds and
// an identify; the plain dump last.
TEST(ContainerTable, EachContainerOnceWithItsKind) {
  const struct {
    const ContainerFormat* format;
    const char* name;
    DiskKind kind;
  } rows[] = {
      {&kNfdFormat, "NFD", DiskKind::floppy},    {&kNhdFormat, "NHD", DiskKind::hard_disk},
      {&kFddFormat, "FDD", DiskKind::floppy},    {&kVirtual98HddFormat, "HDD", DiskKind::hard_disk},
      {&kSlhFormat, "SLH", DiskKind::hard_disk}, {&kDimFormat, "DIM", DiskKind::floppy},
      {&kVhdFormat, "VHD", DiskKind::hard_disk}, {&kD88Format, "D88", DiskKind::floppy},
      {&kFdiFormat, "FDI", DiskKind::floppy},    {&kHdiFormat, "HDI", DiskKind::hard_disk},
      {&kDcuFormat, "DCU", DiskKind::floppy},    {&kThdFormat, "THD", DiskKind::hard_disk},
      {&kRawFormat, "raw", DiskKind::dump},
  };
  const auto table = container_table();
  ASSERT_EQ(table.size(), std::size(rows));
  for (std::size_t i = 0; i < table.size(); ++i) {
    SCOPED_TRACE(rows[i].name);
    EXPECT_EQ(table[i], rows[i].format);
    EXPECT_EQ(table[i]->name, rows[i].name);
    EXPECT_EQ(table[i]->kind, rows[i].kind);
    EXPECT_NE(table[i]->identify, nullptr);
  }
}

std::vector<const ContainerFormat*> formats_of(const Bytes& bytes, const std::string& path = "DISK.IMG") {
  std::vector<const ContainerFormat*> out;
  for (const Recognised& r : candidates(MemoryImageFile(bytes), path, {})) out.push_back(r.format);
  return out;
}

// The candidates, strongest first and equals in table order: a name before
// a signature, a signature before a structure that adds up, that before a
// size that fits; the plain dump takes every file and comes last.
TEST(ContainerTable, CandidatesByConfidenceThenTableOrder) {
  FatBuilder fat;
  fat.add_file(0, "A.TXT", "a");
  const Bytes hd = hard_disk_bytes();
  const struct {
    const char* what;
    Bytes bytes;
    std::string path;
    std::vector<const ContainerFormat*> formats;
  } rows[] = {
      {"a plain dump", fat.image(), "DISK.IMG", {&kRawFormat}},
      {"zeros named DCU", Bytes(4096), "DISK.DCU", {&kDcuFormat, &kRawFormat}},
      {"an NHD with a VHD footer",
       vhd_image(nhd_image(hd, kIde), kIde),
       "DISK.IMG",
       {&kNhdFormat, &kVhdFormat, &kRawFormat}},
      {"a VHD of an HDI", vhd_image(hdi_image(hd, kIde), kIde), "DISK.IMG", {&kVhdFormat, &kHdiFormat, &kRawFormat}},
      {"an HDI of a THD", hdi_image(thd_image(hd, 12), kIde), "DISK.IMG", {&kHdiFormat, &kRawFormat}},
      {"a THD", thd_image(Bytes(12 * 8 * 33 * 256, 0x4E), 12), "DISK.IMG", {&kThdFormat, &kRawFormat}},
      {"a D88 named DCU", d88_image(fat.image()), "DISK.DCU", {&kDcuFormat, &kD88Format, &kRawFormat}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(formats_of(row.bytes, row.path), row.formats);
    EXPECT_EQ(detect(MemoryImageFile(row.bytes), row.path, {}), row.formats.front());
  }
}

// A VHD footer of a dynamic disk after an HDI: the VHD, the stronger, is
// refused, and the file is read as the next candidate, not as the plain
// dump; the note names the VHD and says why.
TEST(ContainerTable, ARefusalHandsTheFileToTheNextCandidate) {
  VhdOptions dynamic;
  dynamic.disk_type = 3;
  const Bytes image = vhd_image(hdi_image(hard_disk_bytes(), kIde), kIde, dynamic);
  EXPECT_EQ(detect(MemoryImageFile(image), "DISK.IMG", {}), &kVhdFormat);
  const OpenedContainer opened = open_container_of(image);
  EXPECT_EQ(opened.format, &kHdiFormat);
  ASSERT_EQ(opened.disks.size(), 1u);
  EXPECT_EQ(opened.disks[0].kind, DiskKind::hard_disk);
  EXPECT_EQ(english_notes(opened),
            std::vector<std::string>{"VHD image not read: a dynamic disk, which brv does not read"});
}

// An FDD whose signature is right but which brv cannot read: known by it,
// refused with the reason, and read as a plain dump.
TEST(ContainerTable, AnUnreadableFddIsRefusedWithItsReason) {
  FatBuilder fat;
  fat.add_file(0, "A.TXT", "a");
  const Bytes fdd = fdd_image(fat.image());
  Bytes no_slots = fdd;
  std::fill(no_slots.begin() + 0xDC, no_slots.begin() + 0xDC + 160 * 26 * 12, std::uint8_t{0xFF});
  const struct {
    const char* what;
    Bytes bytes;
    MessageId id;
    const char* note;
  } rows[] = {
      {"cut inside its header", Bytes(fdd.begin(), fdd.begin() + 0x1000), MessageId::container_header_cut,
       "FDD image not read: the file ends inside its header"},
      {"no slot used", no_slots, MessageId::container_no_sectors, "FDD image not read: it holds no sectors"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(detect(MemoryImageFile(row.bytes), "DISK.FDD", {}), &kFddFormat);
    const OpenedContainer opened = open_container_of(row.bytes, "DISK.FDD");
    EXPECT_EQ(opened.format, &kRawFormat);
    ASSERT_EQ(opened.notes.size(), 1u);
    EXPECT_EQ(opened.notes[0].id, row.id);
    EXPECT_EQ(opened.notes[0].subject, "FDD");
    EXPECT_EQ(english_notes(opened), std::vector<std::string>{row.note});
  }
}

// The shell says the notes on the file before the disk it opens: here the
// disks of a D88 file past the bound (small FAT disks of two cylinders),
// and the last disk read is the last one -p reaches.
TEST(ContainerTable, TheShellSaysTheNotesOnTheFile) {
  FatBuilder fat({1024, 1, 1, 2, 64, 1, 32, 0xFE});
  fat.add_file(0, "A.TXT", "a");
  const Bytes one = d88_image(fat.image());
  Bytes image;
  for (int i = 0; i < 66; ++i) image.insert(image.end(), one.begin(), one.end());
  const std::string dir = make_temp_dir();
  write_file(dir + "/MANY.D88", image);
  const ProcessResult r = run_brv({"-p64", dir + "/MANY.D88"}, "end\n", {"LC_ALL=C.UTF-8"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("2 more disks of the file were not read: brv reads the first 64\nDisk 64 of 64\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("D88 image, 2HD, 2 cylinders × 2 heads × 8 sectors of 1024 bytes\n"), std::string::npos)
      << r.out;
  const ProcessResult past = run_brv({"-p65", dir + "/MANY.D88"}, "", {"LC_ALL=C.UTF-8"});
  EXPECT_NE(past.out.find(": no disk 65 in this image, which holds 64\n"), std::string::npos) << past.out;
}

}  // namespace
}  // namespace brv::testing
