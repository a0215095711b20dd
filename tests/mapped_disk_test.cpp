// A disk whose sectors are read from where the image file stores them:
// what each sector reads as, and where a run of its bytes stands.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "disk/mapped_disk.h"
#include "host/image_file.h"

namespace brv::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A file whose byte i is i mod 251, so that every place reads differently.
std::shared_ptr<const MemoryImageFile> numbered_file(std::size_t size) {
  Bytes b(size);
  for (std::size_t i = 0; i < size; ++i) b[i] = static_cast<std::uint8_t>(i % 251);
  return std::make_shared<MemoryImageFile>(std::move(b));
}

Bytes file_bytes(std::uint64_t from, std::size_t n) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>((from + i) % 251);
  return b;
}

// Sectors 0 and 1 stand one after the other in the file, sector 2 far from
// them and stored short, sector 4 filled, sector 5 filled with zeros; 3 and
// 6 are not stored. A second place of sector 0 and one past the disk are
// left out.
MappedDisk sample_disk() {
  std::vector<SectorPlace> places = {
      {2, 2000, 100, SectorState::error},          {0, 1000, 512, SectorState::present},
      {1, 1512, 512, SectorState::deleted},        {4, 0, 0, SectorState::present, true, 0xAA},
      {5, 0, 0, SectorState::present, true, 0x00}, {0, 3000, 512, SectorState::present},
      {9, 3000, 512, SectorState::present},
  };
  return MappedDisk(numbered_file(4096), 512, 7, std::move(places));
}

TEST(MappedDisk, EachSectorReadsFromItsPlace) {
  const MappedDisk disk = sample_disk();
  EXPECT_EQ(disk.sector_count(), 7u);
  EXPECT_EQ(disk.stored_sectors(), 5u);
  const struct {
    std::uint64_t lba;
    SectorState state;
    Bytes bytes;
  } rows[] = {
      {0, SectorState::present, file_bytes(1000, 512)}, {1, SectorState::deleted, file_bytes(1512, 512)},
      {3, SectorState::missing, Bytes(512, 0)},         {4, SectorState::present, Bytes(512, 0xAA)},
      {5, SectorState::present, Bytes(512, 0)},         {6, SectorState::missing, Bytes(512, 0)},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.lba);
    Bytes out(512, 0xEE);
    const SectorRead got = disk.read(row.lba, out);
    EXPECT_EQ(got.state, row.state);
    EXPECT_EQ(got.held, row.state == SectorState::missing ? 0u : 512u);
    EXPECT_EQ(out, row.bytes);
    EXPECT_EQ(disk.probe(row.lba).state, row.state);
  }
  Bytes out(512, 0xEE);
  EXPECT_EQ(disk.read(2, out).state, SectorState::error);
  Bytes short_sector = file_bytes(2000, 100);
  short_sector.resize(512, 0);
  EXPECT_EQ(out, short_sector);
  EXPECT_TRUE(disk.read_error_in(1100, 1));
  EXPECT_FALSE(disk.read_error_in(0, 1024));
}

// Sectors that follow each other on the disk and in the file are one
// stretch; a short sector's tail is zeros; a filled sector is memory.
TEST(MappedDisk, RunsOfBytesStandStretchByStretch) {
  const MappedDisk disk = sample_disk();
  const struct {
    const char* what;
    std::uint64_t offset, length;
    Stretch::Kind kind;
    std::uint64_t got, file_offset;
  } rows[] = {
      {"two sectors in a row in the file", 10, 2000, Stretch::Kind::file, 1014, 1010},
      {"asked for less", 10, 600, Stretch::Kind::file, 600, 1010},
      {"a sector stored short", 1024, 512, Stretch::Kind::file, 100, 2000},
      {"its tail", 1124, 1000, Stretch::Kind::zeros, 412, 0},
      {"a missing sector", 1536, 512, Stretch::Kind::none, 0, 0},
      {"a filled sector", 2048 + 12, 2000, Stretch::Kind::memory, 500, 0},
      {"a sector filled with zeros", 2560, 2000, Stretch::Kind::zeros, 512, 0},
      {"past the disk", 7 * 512, 512, Stretch::Kind::none, 0, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    const Stretch s = disk.locate(row.offset, row.length);
    EXPECT_EQ(s.kind, row.kind);
    EXPECT_EQ(s.length, row.got);
    if (row.kind == Stretch::Kind::file) {
      EXPECT_EQ(s.file_offset, row.file_offset);
    }
    if (row.kind == Stretch::Kind::memory) {
      EXPECT_EQ(s.memory[0], 0xAA);
    }
  }
  Bytes out(1536, 0xEE);
  EXPECT_EQ(disk.read_bytes(0, out), 1536u);
  Bytes want = file_bytes(1000, 1024);
  const Bytes third = file_bytes(2000, 100);
  want.insert(want.end(), third.begin(), third.end());
  want.resize(1536, 0);
  EXPECT_EQ(out, want);
  Bytes tail(1024, 0xEE);
  EXPECT_EQ(disk.read_bytes(1024, tail), 512u);  // stops at the missing sector
  EXPECT_TRUE(std::all_of(tail.begin() + 512, tail.end(), [](auto b) { return b == 0; }));
}

// A file that has shrunk since it was opened reads zeros where its bytes went.
TEST(MappedDisk, BytesTheFileNoLongerHoldsReadAsZeros) {
  const MappedDisk disk(numbered_file(1200), 512, 2, {{0, 1000, 512, SectorState::present}});
  Bytes out(512, 0xEE);
  EXPECT_EQ(disk.read(0, out).state, SectorState::present);
  Bytes want = file_bytes(1000, 200);
  want.resize(512, 0);
  EXPECT_EQ(out, want);
}

}  // namespace
}  // namespace brv::testing
