// The file-system seam (image/file_system.h) as the commands and the
// extractor see it: opening a volume, the root and the directories it
// names, a file's runs with their damage, and the words of its notes.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "console/texts.h"
#include "disk/raw.h"
#include "host/image_file.h"
#include "image/file_system.h"
#include "shell/run_image.h"
#include "tests/support/assembled_disk.h"
#include "tests/support/fat_builder.h"
#include "tests/support/harness.h"
#include "tests/support/test_data.h"
#include "tests/support/wide_fat_builder.h"

namespace brv::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

Volume volume_of(Bytes bytes) { return Volume::whole(open_raw(std::make_shared<MemoryImageFile>(std::move(bytes)))); }

std::unique_ptr<FileSystem> open_fs(Volume volume) {
  Result<std::unique_ptr<FileSystem>> opened = open_file_system(std::move(volume), false);
  if (!opened) {
    ADD_FAILURE() << "refused: message " << static_cast<int>(opened.error().id);
    return nullptr;
  }
  return std::move(*opened);
}

std::vector<FileEntry> entries_of(const FileSystem& fs, DirectoryId dir) {
  std::vector<FileEntry> out;
  fs.walk(dir, [&](const FileEntry& e) {
    out.push_back(e);
    return out.size() > 100 ? WalkStep::stop : WalkStep::next;
  });
  return out;
}

std::vector<std::string> names_of(const std::vector<FileEntry>& entries) {
  std::vector<std::string> names;
  for (const FileEntry& e : entries) names.push_back(e.short_name.up_to_spaces());
  return names;
}

const FileEntry* named(const std::vector<FileEntry>& entries, const std::string& name) {
  for (const FileEntry& e : entries)
    if (e.short_name.up_to_spaces() == name) return &e;
  return nullptr;
}

// A disk with TOP.TXT in the root and SUB/IN.TXT, in each FAT width.
struct WidthRow {
  const char* what;
  Bytes bytes;
  std::vector<std::uint32_t> root_units;  // FAT32's root lives in a chain; FAT12's and FAT16's in an area
};

std::vector<WidthRow> width_rows() {
  FatBuilder fat12;
  fat12.add_file(0, "TOP.TXT", "top");
  fat12.add_file(fat12.add_dir(0, "SUB"), "IN.TXT", "in");
  WideFatBuilder fat16(WideLayout::fat16());
  fat16.add_file(0, "TOP.TXT", "top");
  fat16.add_file(fat16.add_dir(0, "SUB"), "IN.TXT", "in");
  WideFatBuilder fat32(WideLayout::fat32());
  fat32.add_file(0, "TOP.TXT", "top");
  fat32.add_file(fat32.add_dir(0, "SUB"), "IN.TXT", "in");
  return {{"FAT12", fat12.image(), {}}, {"FAT16", fat16.bytes(), {}}, {"FAT32", fat32.bytes(), {2}}};
}

// The root is the default directory on every width, though FAT32 keeps it
// in a chain of its own; a first-level directory's "..", which holds 0,
// names it too, and reading it gives the root's entries.
TEST(FileSystemSeam, TheRootAndDotDotNameTheRootOnEveryFatWidth) {
  for (const WidthRow& row : width_rows()) {
    SCOPED_TRACE(row.what);
    const auto fs = open_fs(volume_of(row.bytes));
    ASSERT_TRUE(fs);
    EXPECT_TRUE(fs->is_root(kRootDirectory));
    EXPECT_EQ(*fs->directory_units(kRootDirectory), row.root_units);
    const std::vector<FileEntry> root = entries_of(*fs, kRootDirectory);
    EXPECT_EQ(names_of(root), (std::vector<std::string>{"TOP.TXT", "SUB"}));

    const FileEntry* sub = named(root, "SUB");
    ASSERT_TRUE(sub);
    EXPECT_TRUE(sub->is_directory);
    EXPECT_FALSE(fs->is_root(sub->directory));
    EXPECT_EQ(*fs->directory_units(sub->directory), std::vector<std::uint32_t>{sub->directory.value});
    const std::vector<FileEntry> inside = entries_of(*fs, sub->directory);
    EXPECT_EQ(names_of(inside), (std::vector<std::string>{".", "..", "IN.TXT"}));
    const FileEntry* dotdot = named(inside, "..");
    ASSERT_TRUE(dotdot);
    EXPECT_TRUE(dotdot->is_dot_entry);
    EXPECT_TRUE(fs->is_root(dotdot->directory));
    EXPECT_EQ(names_of(entries_of(*fs, dotdot->directory)), names_of(root));
  }
}

// The prompt starts at the root the seam names, enters SUB by the identity
// its entry gives, and lists each in turn, on every width.
TEST(FileSystemSeam, ThePromptListsTheRootAndASubDirectoryOnEveryFatWidth) {
  for (const WidthRow& row : width_rows()) {
    SCOPED_TRACE(row.what);
    ShellRig rig;
    rig.host.images["A.IMG"] = row.bytes;
    const std::string out = rig.run("A.IMG", "dir\ncd SUB\ndir\ncd ..\ndir\n");
    const std::size_t sub_prompt = out.find("A.IMG\\SUB\\>");
    ASSERT_NE(sub_prompt, std::string::npos) << out;
    const std::size_t back = out.find("A.IMG\\>", sub_prompt);
    ASSERT_NE(back, std::string::npos) << out;
    const std::string at_root = out.substr(0, sub_prompt);
    const std::string in_sub = out.substr(sub_prompt, back - sub_prompt);
    const std::string root_again = out.substr(back);
    for (const std::string& listing : {at_root, root_again}) {
      EXPECT_NE(listing.find("TOP      TXT"), std::string::npos) << listing;
      EXPECT_EQ(listing.find("IN       TXT"), std::string::npos) << listing;
    }
    EXPECT_NE(in_sub.find("IN       TXT"), std::string::npos) << in_sub;
    EXPECT_EQ(in_sub.find("TOP      TXT"), std::string::npos) << in_sub;
  }
}

// ---------------------------------------------------------------------------
// A file's runs

struct RunRow {
  const char* what;
  std::uint32_t size;                 // the entry's
  std::map<int, SectorState> states;  // by the file's cluster index
  std::vector<FileRun> runs;          // volume offsets from the file's first cluster
};

bool same_runs(const std::vector<FileRun>& got, const std::vector<FileRun>& want) {
  if (got.size() != want.size()) return false;
  for (std::size_t i = 0; i < got.size(); ++i) {
    const FileRun& g = got[i];
    const FileRun& w = want[i];
    if (g.volume_offset != w.volume_offset || g.length != w.length || g.held != w.held ||
        g.read_error != w.read_error || g.units != w.units)
      return false;
  }
  return true;
}

std::string describe(const std::vector<FileRun>& runs) {
  std::string s;
  for (const FileRun& r : runs)
    s += "{at " + std::to_string(r.volume_offset) + " len " + std::to_string(r.length) + " held " +
         std::to_string(r.held) + (r.read_error ? " error" : "") + " units " + std::to_string(r.units) + "} ";
  return s;
}

// A file of five clusters: three in a row, one cluster of another file in
// between, then two more in a row. A run holds clusters that follow each
// other on the disk; a cluster the image lacks ends the run it is in, and a
// read error marks its run; the runs cover the size, or the chain where it
// ends first.
TEST(FileSystemSeam, AFilesRunsSayWhereItsBytesStandAndWhatTheImageLacks) {
  constexpr std::uint64_t k = 1024;       // a cluster
  const std::uint64_t third_run = 5 * k;  // offsets below are from the first cluster
  const RunRow rows[] = {
      {"whole", 5 * k - 100, {}, {{0, 3 * k, 3 * k, false, 3}, {4 * k, 2 * k - 100, 2 * k - 100, false, 2}}},
      {"a read error in the second cluster",
       5 * k - 100,
       {{1, SectorState::error}},
       {{0, 3 * k, 3 * k, true, 3}, {4 * k, 2 * k - 100, 2 * k - 100, false, 2}}},
      {"the fourth cluster missing",
       5 * k - 100,
       {{3, SectorState::missing}},
       {{0, 3 * k, 3 * k, false, 3}, {4 * k, k, 0, false, 1}, {third_run, k - 100, k - 100, false, 1}}},
      {"the second cluster missing",
       5 * k - 100,
       {{1, SectorState::missing}},
       {{0, 2 * k, k, false, 2}, {2 * k, k, k, false, 1}, {4 * k, 2 * k - 100, 2 * k - 100, false, 2}}},
      {"a size past the chain's end", 8 * k, {}, {{0, 3 * k, 3 * k, false, 3}, {4 * k, 2 * k, 2 * k, false, 2}}},
      {"an empty file", 0, {}, {}},
  };
  for (const RunRow& row : rows) {
    SCOPED_TRACE(row.what);
    FatBuilder disk;
    const std::uint16_t first = disk.allocate(3);
    disk.add_file(0, "OTHER.DAT", "between");
    const std::uint16_t rest = disk.allocate(2);
    disk.set_fat(static_cast<std::uint16_t>(first + 2), rest);
    const std::uint16_t clusters[] = {first, static_cast<std::uint16_t>(first + 1),
                                      static_cast<std::uint16_t>(first + 2), rest,
                                      static_cast<std::uint16_t>(rest + 1)};
    ASSERT_EQ(rest, first + 4);
    disk.add_raw_entry(0, make_entry("RUNS.DAT", 0x20, 0, 0, row.size == 0 ? 0 : first, row.size));
    std::map<std::uint64_t, SectorState> states;
    for (const auto& [index, state] : row.states) states[disk.cluster_offset(clusters[index]) / k] = state;

    const auto fs = open_fs(Volume::whole(assembled(disk.image(), states)));
    ASSERT_TRUE(fs);
    const FileEntry* file = nullptr;
    const std::vector<FileEntry> root = entries_of(*fs, kRootDirectory);
    file = named(root, "RUNS.DAT");
    ASSERT_TRUE(file);
    std::vector<FileRun> got;
    const auto runs = fs->file_runs(*file);
    while (const std::optional<FileRun> run = runs->next()) {
      FileRun r = *run;
      r.volume_offset -= disk.cluster_offset(first);
      got.push_back(r);
    }
    EXPECT_TRUE(same_runs(got, row.runs)) << "got " << describe(got) << "\nwant " << describe(row.runs);
  }
}

// A run holds at most kRunBytes, in whole clusters.
TEST(FileSystemSeam, ARunHoldsAtMostTheRunSize) {
  FatBuilder disk;
  const std::string data(1100 * 1024 + 10, 'r');
  const std::uint16_t first = disk.add_file(0, "LONG.DAT", data);
  const auto fs = open_fs(volume_of(disk.image()));
  ASSERT_TRUE(fs);
  const FileEntry* file = nullptr;
  const std::vector<FileEntry> root = entries_of(*fs, kRootDirectory);
  file = named(root, "LONG.DAT");
  ASSERT_TRUE(file);
  const auto runs = fs->file_runs(*file);
  const std::optional<FileRun> one = runs->next();
  const std::optional<FileRun> two = runs->next();
  ASSERT_TRUE(one && two);
  EXPECT_FALSE(runs->next());
  EXPECT_EQ(one->volume_offset, disk.cluster_offset(first));
  EXPECT_EQ(one->length, kRunBytes);
  EXPECT_EQ(one->units, kRunBytes / 1024);
  EXPECT_EQ(two->volume_offset, disk.cluster_offset(first) + kRunBytes);
  EXPECT_EQ(two->length, data.size() - kRunBytes);
  EXPECT_EQ(two->units, 77u);
  EXPECT_EQ(two->held, two->length);
}

// ---------------------------------------------------------------------------
// Opening, and the words of the notes

TEST(FileSystemSeam, OpeningGivesTheRefusalOrTheNoteAsAMessage) {
  Bytes odd_sector(16384);
  odd_sector[11] = 0x00;
  odd_sector[12] = 0x03;  // 768 bytes
  odd_sector[13] = 1;
  odd_sector[14] = 1;
  odd_sector[16] = 2;
  odd_sector[17] = 16;
  odd_sector[22] = 1;
  const auto refused = open_file_system(volume_of(odd_sector), false);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().id, MessageId::fat_sector_size);
  EXPECT_EQ(refused.error().numbers[0], 768u);

  const auto noise = open_file_system(volume_of(Bytes(5000, 0x37)), false);
  ASSERT_FALSE(noise);
  EXPECT_EQ(noise.error().id, MessageId::no_file_system);

  FatBuilder disk;
  Bytes no_block = disk.image();
  std::fill(no_block.begin() + 11, no_block.begin() + 24, std::uint8_t{0});
  const auto standard = open_file_system(volume_of(no_block), false);
  ASSERT_TRUE(standard);
  const std::optional<Message> note = (*standard)->opening_note();
  ASSERT_TRUE(note);
  EXPECT_EQ(note->id, MessageId::standard_geometry);
  EXPECT_EQ(note->subject, "2HD");
  EXPECT_FALSE(open_file_system(volume_of(disk.image()), false).value()->opening_note());
  const GeometryReport g = (*standard)->geometry_report();
  EXPECT_EQ(g.sector_size, 1024);
  EXPECT_EQ(g.max_root_files, 192);
}

// English as brv printed it before these were values; Japanese of its own.
TEST(FileSystemTexts, EveryNoteInEnglishAsPrintedAndInJapanese) {
  const struct {
    Message message;
    const char* english;
  } rows[] = {
      {damage_message(FileDamage::chain_short), "damaged: the cluster chain ends before the file's size"},
      {damage_message(FileDamage::not_in_image), "damaged: part of the file is not in the image"},
      {damage_message(FileDamage::read_error), "damaged: part of the file was stored with read errors"},
      {damage_message(FileDamage::directory_lost), "damaged: the directory has no cluster on the disk"},
      {damage_message(FileDamage::directory_not_in_image), "damaged: part of the directory is not in the image"},
      {damage_message(FileDamage::directory_too_long),
       "damaged: the directory runs on past 65536 entries; the rest is not read"},
      {{MessageId::standard_geometry, 0, {512, 18, 80, 0}, "1.44M"},
       "No parameter block in the boot sector: read as a 1.44M disk (512-byte sectors, 18 per track, 80 "
       "cylinders)"},
      {{MessageId::fat_sector_size, 0, {768, 0, 0, 0}, ""},
       "the boot sector's sector size, 768 bytes, is not a multiple of 512"},
      {{MessageId::no_file_system, 0, {}, ""}, "nothing on the volume reads as a file system"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.english);
    EXPECT_EQ(message_text(row.message, Language::english), row.english);
    EXPECT_EQ(note_text(row.message), row.english);
    const std::string japanese = message_text(row.message, Language::japanese);
    EXPECT_FALSE(japanese.empty());
    EXPECT_NE(japanese, row.english);
  }
}

}  // namespace
}  // namespace brv::testing
