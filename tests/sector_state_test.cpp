// Disks put together in memory, sector by sector, and what the reader makes
// of sectors that are missing or were stored with a read error or a
// deleted mark.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "disk/volume.h"
#include "extract/extract_files.h"
#include "image/open_fat_volume.h"
#include "shell/run_image.h"
#include "tests/support/assembled_disk.h"
#include "tests/support/fat_builder.h"
#include "tests/support/harness.h"
#include "tests/support/test_data.h"

namespace brv::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(AssembledDisk, SectorsAsPutAndMissingOnesAsZeros) {
  AssembledDisk disk(512, 4);
  const Bytes a(512, 'a');
  const Bytes half(100, 'h');
  disk.put(0, a);
  disk.put(1, half, SectorState::error);
  disk.put(3, a, SectorState::deleted);
  disk.put(9, a);  // past the disk: ignored
  EXPECT_EQ(disk.sector_count(), 4u);
  Bytes out(512, 0xEE);
  EXPECT_EQ(disk.read(0, out).state, SectorState::present);
  EXPECT_EQ(out, a);
  const SectorRead one = disk.read(1, out);
  EXPECT_EQ(one.state, SectorState::error);
  EXPECT_EQ(one.held, 512u);
  EXPECT_EQ(std::count(out.begin(), out.begin() + 100, 'h'), 100);
  EXPECT_EQ(std::count(out.begin() + 100, out.end(), 0), 412);
  out.assign(512, 0xEE);
  EXPECT_EQ(disk.read(2, out).state, SectorState::missing);
  EXPECT_EQ(std::count(out.begin(), out.end(), 0), 512);
  EXPECT_EQ(disk.probe(3).state, SectorState::deleted);
  EXPECT_EQ(disk.probe(4).state, SectorState::missing);
  EXPECT_TRUE(disk.read_error_in(600, 10));
  EXPECT_FALSE(disk.read_error_in(1536, 512));
}

struct StateRow {
  const char* what;
  std::map<std::uint16_t, SectorState> clusters;  // the state of the sector of each cluster named, from 0
  std::string line_end;                           // what follows the spinner on the file's line
  bool damaged;
};

// A file of five clusters whose third one's sector is missing, or stored
// with a read error or a deleted mark. The clusters after a missing one
// still arrive; a read error is copied and said; a deleted mark alone is
// no damage. A file with both says what the image lacks.
TEST(SectorStates, ExtractionSaysWhatTheImageLacks) {
  const StateRow rows[] = {
      {"missing", {{2, SectorState::missing}}, " damaged: part of the file is not in the image\n", true},
      {"read error", {{2, SectorState::error}}, " damaged: part of the file was stored with read errors\n", true},
      {"deleted mark", {{2, SectorState::deleted}}, "\n", false},
      {"a read error, then a missing sector",
       {{1, SectorState::error}, {3, SectorState::missing}},
       " damaged: part of the file is not in the image\n",
       true},
      {"a missing sector, then a read error",
       {{1, SectorState::missing}, {3, SectorState::error}},
       " damaged: part of the file is not in the image\n",
       true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    FatBuilder builder;
    const std::string data = contents_of(5 * 1024, 3);
    const std::uint16_t first = builder.add_file(0, "FIVE.DAT", data);
    std::map<std::uint64_t, SectorState> unusual;
    for (const auto& [index, state] : row.clusters)
      unusual[builder.cluster_offset(static_cast<std::uint16_t>(first + index)) / 1024] = state;
    const auto disk = assembled(builder.image(), unusual);
    const Result<FatFileSystem> opened = open_fat_volume(Volume::whole(disk), false);
    ASSERT_TRUE(opened);

    StringSink out;
    ScriptInput in;
    Console console(out, in, true);
    MemoryTree tree;
    auto dest = memory_destination(tree, "./");
    CopyRecord record;
    extract_files(*opened, console, "*", kRootDirectory, *dest, record, "A.IMG");
    console.finish();
    EXPECT_EQ(out.text, "\"FIVE.DAT\" " + row.line_end);
    ASSERT_EQ(tree.files.count("./FIVE.DAT"), 1u);
    const auto& got = tree.files.at("./FIVE.DAT");
    EXPECT_EQ(got.size, data.size());
    std::string expected = data;
    for (const auto& [index, state] : row.clusters)
      if (state == SectorState::missing) std::fill_n(expected.begin() + index * 1024, 1024, '\0');
    std::string written(got.bytes.begin(), got.bytes.end());
    written.resize(static_cast<std::size_t>(got.size), '\0');
    EXPECT_EQ(written, expected);
    EXPECT_EQ(record.damaged, row.damaged ? 1u : 0u);
  }
}

// cat shows a file stored with a read error whole, then says so.
TEST(SectorStates, CatShowsAReadErrorAfterTheFile) {
  FatBuilder builder;
  const std::uint16_t first = builder.add_file(0, "NOTE.TXT", "line one\nline two\n");
  const std::uint64_t sector = builder.cluster_offset(first) / 1024;
  ShellRig rig;
  const auto disk = assembled(builder.image(), {{sector, SectorState::error}});
  rig.session.file_system = std::make_unique<FatFileSystem>(std::move(*open_fat_volume(Volume::whole(disk), false)));
  rig.session.cwd.set_image("A.IMG");
  rig.in.append("cat NOTE.TXT\n \nend\n");
  run_prompt(rig.session);
  rig.console.finish();
  EXPECT_NE(rig.out.text.find("line one\nline two\n-- damaged: part of the file was stored with read errors --\n"),
            std::string::npos)
      << rig.out.text;
}

}  // namespace
}  // namespace brv::testing
