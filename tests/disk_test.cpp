// The disk layer: a sector dump read from its image file, the generic
// byte reads over a disk's sectors, volumes, the choice of container, and
// an image file cut short while it is open.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "disk/containers.h"
#include "disk/dcu.h"
#include "disk/detect.h"
#include "disk/linear_disk.h"
#include "disk/volume.h"
#include "driver/options.h"
#include "host/posix_host.h"
#include "shell/run_image.h"
#include "tests/support/fat_builder.h"
#include "tests/support/harness.h"

namespace brv::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Byte i of the file is i mod 251, so every byte tells where it came from.
Bytes numbered(std::size_t n) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(i % 251);
  return b;
}

bool is_numbered_from(const Bytes& bytes, std::size_t from, std::size_t count, std::uint64_t file_offset) {
  for (std::size_t i = 0; i < count; ++i)
    if (bytes[from + i] != static_cast<std::uint8_t>((file_offset + i) % 251)) return false;
  return true;
}

std::size_t zeros_from(const Bytes& bytes, std::size_t from) {
  return static_cast<std::size_t>(std::count(bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.end(), 0));
}

// --- A dump in its file ------------------------------------------------------

// Sectors stand in order behind the header; the sector the file ends in is
// held in part, the rest reads as zeros, and later sectors are missing.
TEST(LinearDisk, SectorsBehindTheHeaderUpToTheFilesEnd) {
  struct Row {
    const char* what;
    std::size_t file_size;
    std::uint64_t header;
    std::uint64_t sectors;
    std::uint32_t last_held;  // of the last sector
  };
  const Row rows[] = {
      {"whole sectors", 4096, 0, 4, 1024},
      {"ends inside sector 2", 2500, 0, 3, 452},
      {"behind a header", 162 + 2048 + 10, 162, 3, 10},
      {"header only", 162, 162, 0, 0},
      {"shorter than the header", 100, 162, 0, 0},
      {"empty file", 0, 0, 0, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    const LinearDisk disk(std::make_shared<MemoryImageFile>(numbered(row.file_size)), row.header, 1024);
    ASSERT_EQ(disk.sector_count(), row.sectors);
    Bytes sector(1024, 0xAA);
    for (std::uint64_t lba = 0; lba < row.sectors; ++lba) {
      sector.assign(1024, 0xAA);
      const SectorRead got = disk.read(lba, sector);
      const std::uint32_t held = lba + 1 == row.sectors ? row.last_held : 1024;
      EXPECT_EQ(got.state, SectorState::present) << lba;
      EXPECT_EQ(got.held, held) << lba;
      EXPECT_TRUE(is_numbered_from(sector, 0, held, row.header + lba * 1024)) << lba;
      EXPECT_EQ(zeros_from(sector, held), 1024u - held) << lba;
      EXPECT_EQ(disk.probe(lba).held, held) << lba;
    }
    sector.assign(1024, 0xAA);
    const SectorRead past = disk.read(row.sectors, sector);
    EXPECT_EQ(past.state, SectorState::missing);
    EXPECT_EQ(past.held, 0u);
    EXPECT_EQ(zeros_from(sector, 0), 1024u);
    EXPECT_EQ(disk.probe(row.sectors + 1000000).state, SectorState::missing);
  }
}

// A disk that stores sectors one by one, some of them not at all: the byte
// reads every container shares go through its sectors.
class SparseDisk : public Disk {
 public:
  SparseDisk(std::uint32_t size, std::uint64_t count) : size_(size), count_(count) {}
  std::map<std::uint64_t, SectorRead> unusual;  // every other sector is present and whole

  std::uint32_t sector_size() const override { return size_; }
  std::uint64_t sector_count() const override { return count_; }
  SectorRead read(std::uint64_t lba, std::span<std::uint8_t> out) const override {
    const SectorRead got = probe(lba);
    for (std::uint32_t i = 0; i < size_; ++i)
      out[i] = i < got.held ? static_cast<std::uint8_t>((lba * size_ + i) % 251) : 0;
    return got;
  }
  SectorRead probe(std::uint64_t lba) const override {
    const auto it = unusual.find(lba);
    return it != unusual.end() ? it->second : SectorRead{SectorState::present, size_};
  }
  // Its bytes are made when read; they stand nowhere to be copied from.
  Stretch locate(std::uint64_t, std::uint64_t) const override { return {}; }

 private:
  std::uint32_t size_;
  std::uint64_t count_;
};

// A read stops at the first byte the disk does not hold and gives zeros
// from there, whatever the sectors after it hold; a sector stored with an
// error or deleted mark still counts as held.
TEST(DiskBytes, ReadsStopAtTheFirstByteNotHeld) {
  struct Row {
    const char* what;
    std::map<std::uint64_t, SectorRead> unusual;
    std::uint64_t offset;
    std::size_t length;
    std::uint64_t held;
  };
  const Row rows[] = {
      {"all present, unaligned", {}, 300, 1000, 1000},
      {"sector 2 missing", {{2, {}}}, 100, 1000, 924},
      {"starts in a missing sector", {{1, {}}}, 600, 200, 0},
      {"sector 1 held in part", {{1, {SectorState::present, 100}}}, 0, 2048, 612},
      {"error and deleted marks", {{1, {SectorState::error, 512}}, {2, {SectorState::deleted, 512}}}, 0, 2048, 2048},
      {"runs past the last sector", {}, 3000, 2000, 1096},
      {"wholly past the last sector", {}, 9000, 100, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    SparseDisk disk(512, 8);
    disk.unusual = row.unusual;
    Bytes out(row.length, 0xAA);
    EXPECT_EQ(disk.read_bytes(row.offset, out), row.held);
    EXPECT_TRUE(is_numbered_from(out, 0, static_cast<std::size_t>(row.held), row.offset));
    EXPECT_EQ(zeros_from(out, static_cast<std::size_t>(row.held)), row.length - row.held);
    EXPECT_EQ(disk.held_bytes(row.offset, row.length), row.held);
  }
}

// A volume reads its own sectors, from its first one; bytes of the disk
// past its end are not its own.
TEST(Volume, ReadsItsOwnSectorsOnly) {
  const auto disk = std::make_shared<SparseDisk>(512, 8);
  const Volume volume(disk, 2 * 512, 3 * 512);
  EXPECT_EQ(volume.size(), 3u * 512);
  Bytes out(1000, 0xAA);
  EXPECT_EQ(volume.read(100, out), 1000u);
  EXPECT_TRUE(is_numbered_from(out, 0, 1000, 2 * 512 + 100));
  EXPECT_EQ(volume.read(1200, out), 336u);
  EXPECT_TRUE(is_numbered_from(out, 0, 336, 2 * 512 + 1200));
  EXPECT_EQ(zeros_from(out, 336), 1000u - 336);
  EXPECT_EQ(volume.held(1200, 1000), 336u);
  EXPECT_EQ(volume.read(5000, out), 0u);

  // A volume cannot reach past the disk.
  EXPECT_EQ(Volume(disk, 6 * 512, 100 * 512).size(), 2u * 512);
  EXPECT_EQ(Volume(disk, 100 * 512, 512).size(), 0u);
  EXPECT_EQ(Volume(disk, 6 * 512 + 100, 512).start(), 6u * 512 + 100);
  EXPECT_EQ(Volume::whole(disk).size(), 8u * 512);
}

// --- Which container -----------------------------------------------------

TEST(Detect, DcuByNameOrForceElseAPlainDump) {
  struct Row {
    const char* path;
    bool force_dcu;
    const ContainerFormat* container;
  };
  const Row rows[] = {
      {"DISK.DCU", false, &kDcuFormat},
      {"disk.dcp", false, &kDcuFormat},
      {"DISK.IMG", false, &kRawFormat},
      {"DISK.IMG", true, &kDcuFormat},
  };
  const MemoryImageFile file(Bytes(4096));
  for (const auto& row : rows) EXPECT_EQ(detect(file, row.path, DiskOptions{row.force_dcu}), row.container) << row.path;
}

// The DCU rule looks at the path's last three characters, any case.
TEST(Detect, DcuExtensionByTheMatcher) {
  struct Case {
    const char* path;
    bool force;
    bool dcu;
  };
  const Case cases[] = {
      {"DISK.DCU", false, true},  {"disk.dcp", false, true},   {"Disk.Dcu", false, true}, {"OLDDCU", false, true},
      {"img/x.dCp", false, true}, {"dcu", false, true},        {"DISK.DC", false, false}, {"DISK.FDI", false, false},
      {"DCU.IMG", false, false},  {"DISK.DCU ", false, false}, {"cu", false, false},      {"", false, false},
      {"DISK.DCX", false, false}, {"DISK.FDI", true, true},    {"cu", true, true},        {"", true, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(path_is_dcu(c.path, c.force), c.dcu) << "'" << c.path << "' force " << c.force;
  }
}

// --- An image file cut short while it is open -------------------------------

// The image is read, never mapped: when its file shrinks under the prompt,
// what is gone reads as missing and the file shows as damaged; nothing
// faults.
TEST(ImageFileShrinks, PromptReadsWhatIsLeft) {
  FatBuilder disk;
  disk.add_file(0, "BIG.DAT", std::string(5000, '#'));  // no '#' in the prompt's path
  const std::string dir = make_temp_dir();
  const std::string path = dir + "/CUT.IMG";
  write_file(path, disk.image());

  StringSink out;
  ScriptInput in;
  Console console(out, in, false);
  PosixHost host(true);
  Options options;
  Session session(options, console, host);
  open_new_image(session, path, 0);
  ASSERT_TRUE(session.file_system);

  // Half of the file's five clusters stay.
  const std::uint64_t cut = disk.cluster_offset(2) + 2500;
  ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(cut)), 0);
  out.text.clear();
  in.append("cat BIG.DAT\n \nend\n");
  EXPECT_EQ(run_prompt(session), RunOutcome::ended);
  console.finish();
  EXPECT_EQ(std::count(out.text.begin(), out.text.end(), '#'), 2500);
  EXPECT_NE(out.text.find("damaged: part of the file is not in the image"), std::string::npos);

  const auto opened = host.open(path);
  ASSERT_TRUE(opened);
  const auto& file = *opened;
  Bytes buffer(4096, 0xAA);
  EXPECT_EQ(file->read_at(cut - 10, buffer), 10u);
  EXPECT_EQ(file->read_at(cut + 10, buffer), 0u);
}

}  // namespace
}  // namespace brv::testing
