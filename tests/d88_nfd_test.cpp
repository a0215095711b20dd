// D88 and NFD images: the builders wrap a raw disk, brv's reader gives back
// every sector with its state, floptool (MAME) reads the same bytes, and
// the binary extracts the same tree as from the raw disk.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "disk/mapped_disk.h"
#include "tests/support/d88_builder.h"
#include "tests/support/fat_builder.h"
#include "tests/support/floppy_geometry.h"
#include "tests/support/harness.h"
#include "tests/support/nfd_builder.h"
#include "tests/support/opened_container.h"

extern char** environ;

namespace brv::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;
using States = std::map<std::uint64_t, SectorState>;

// A raw disk whose every sector differs from every other: byte i of sector
// s is (s × 7 + i + seed) mod 251.
Bytes patterned(std::size_t sectors, std::size_t size, unsigned seed = 0) {
  Bytes b(sectors * size);
  for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>((i / size * 7 + i % size + seed) % 251);
  return b;
}

const Bytes& disk_2hd() {
  static const Bytes b = patterned(77 * 2 * 8, 1024);
  return b;
}

const Bytes& disk_144() {
  static const Bytes b = patterned(80 * 2 * 18, 512);
  return b;
}

const Bytes& disk_1d() {
  static const Bytes b = patterned(40 * 16, 256);
  return b;
}

const Bytes& disk_1dd() {
  static const Bytes b = patterned(80 * 16, 256);
  return b;
}

const Bytes& disk_two_tracks(std::size_t size) {
  static const Bytes b1024 = patterned(2 * 8, 1024);
  static const Bytes b512 = patterned(2 * 8, 512);
  return size == 1024 ? b1024 : b512;
}

Bytes read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct Variant {
  const char* what;
  Bytes image;
  const Bytes* raw;
  std::uint32_t sector_size;
  const ContainerFormat* format;
  States states;  // every other sector present
  std::string description;
  bool floptool_reads;  // whether floptool gives the same raw disk back
  const char* floptool_format;
};

std::vector<Variant> variants() {
  const std::string d88_2hd = "D88 image, 2HD, 77 cylinders × 2 heads × 8 sectors of 1024 bytes";
  const std::string geometry_2hd = "77 cylinders × 2 heads × 8 sectors of 1024 bytes";
  const auto d88 = [](D88Options o) { return d88_image(disk_2hd(), o); };
  const auto nfd = [](NfdOptions o) { return nfd_image(disk_2hd(), o); };
  D88Options shuffled;
  shuffled.shuffle = true;
  D88Options old_header;
  old_header.old_header = true;
  D88Options missing;
  missing.sectors[20].stored = false;
  missing.sectors[8].stored = false;  // the first sector of track 1
  D88Options crc;
  crc.sectors[21].status = 0xB0;
  D88Options deleted;
  deleted.sectors[22].deleted_mark = 0x10;
  D88Options deleted_status;
  deleted_status.sectors[23].status = 0x10;  // the status alone says deleted data
  D88Options count;
  count.count_field = 0x1000;
  D88Options hd144;
  hd144.sector_size = 512;
  hd144.sectors_per_track = 18;
  hd144.shuffle = true;
  // Single-sided media have one track per cylinder.
  D88Options one_head_1d;
  one_head_1d.media = 0x30;
  one_head_1d.heads = 1;
  one_head_1d.sector_size = 256;
  one_head_1d.sectors_per_track = 16;
  D88Options one_head_1dd = one_head_1d;
  one_head_1dd.media = 0x40;
  // Two tracks that disagree, each as common as the other: the longer
  // track sets the sectors per track, the lower first R the first sector,
  // the smaller size the sector size.
  D88Options second_track_half_stored;
  for (std::uint64_t lba = 12; lba < 16; ++lba) second_track_half_stored.sectors[lba].stored = false;
  D88Options second_track_from_r2;
  second_track_from_r2.sectors[8].stored = false;
  D88Options as_many_of_1024;
  as_many_of_1024.sector_size = 512;
  for (std::uint64_t lba = 0; lba < 16; ++lba) as_many_of_1024.copies.push_back({lba, 0xAA, 0x00, 0, 3});
  NfdOptions r0;
  NfdOptions r1;
  r1.r1 = true;
  NfdOptions r0_missing;
  r0_missing.sectors[9].stored = false;
  NfdOptions r1_missing = r0_missing;
  r1_missing.r1 = true;
  NfdOptions r1_retry;
  r1_retry.r1 = true;
  r1_retry.sectors[3].retry = 2;
  r1_retry.sectors[100].retry = 1;
  NfdOptions r0_marks;
  r0_marks.sectors[30].bios_status = 0xB0;
  r0_marks.sectors[31].st1 = 0x20;  // DE: a CRC error
  r0_marks.sectors[32].st2 = 0x01;  // MD: no data address mark
  r0_marks.sectors[33].ddam = 1;
  r0_marks.sectors[34].st1 = 0x80;  // EN alone: the read ended at the track's end, no error
  r0_marks.sectors[35].st1 = 0x01;  // MA: no ID address mark
  r0_marks.sectors[36].st1 = 0x04;  // ND: no data
  r0_marks.sectors[37].st2 = 0x20;  // DD: a CRC error in the data field
  NfdOptions r1_marks = r0_marks;
  r1_marks.r1 = true;
  const States marks = {{30, SectorState::error},   {31, SectorState::error}, {32, SectorState::error},
                        {33, SectorState::deleted}, {35, SectorState::error}, {36, SectorState::error},
                        {37, SectorState::error}};

  return {
      {"d88", d88({}), &disk_2hd(), 1024, &kD88Format, {}, d88_2hd, true, "d88"},
      {"d88 shuffled", d88(shuffled), &disk_2hd(), 1024, &kD88Format, {}, d88_2hd, true, "d88"},
      {"d88 0x2A0 header", d88(old_header), &disk_2hd(), 1024, &kD88Format, {}, d88_2hd, true, "d88"},
      {"d88 sectors left out",
       d88(missing),
       &disk_2hd(),
       1024,
       &kD88Format,
       {{20, SectorState::missing}, {8, SectorState::missing}},
       d88_2hd,
       true,
       "d88"},
      {"d88 data CRC error",
       d88(crc),
       &disk_2hd(),
       1024,
       &kD88Format,
       {{21, SectorState::error}},
       d88_2hd,
       true,
       "d88"},
      {"d88 deleted mark",
       d88(deleted),
       &disk_2hd(),
       1024,
       &kD88Format,
       {{22, SectorState::deleted}},
       d88_2hd,
       true,
       "d88"},
      {"d88 deleted status",
       d88(deleted_status),
       &disk_2hd(),
       1024,
       &kD88Format,
       {{23, SectorState::deleted}},
       d88_2hd,
       true,
       "d88"},
      {"d88 sector count 0x1000", d88(count), &disk_2hd(), 1024, &kD88Format, {}, d88_2hd, false, "d88"},
      {"d88 1.44M",
       d88_image(disk_144(), hd144),
       &disk_144(),
       512,
       &kD88Format,
       {},
       "D88 image, 2HD, 80 cylinders × 2 heads × 18 sectors of 512 bytes",
       false,
       "d88"},
      {"d88 1D",
       d88_image(disk_1d(), one_head_1d),
       &disk_1d(),
       256,
       &kD88Format,
       {},
       "D88 image, 1D, 40 cylinders × 1 head × 16 sectors of 256 bytes",
       false,
       "d88"},
      {"d88 1DD",
       d88_image(disk_1dd(), one_head_1dd),
       &disk_1dd(),
       256,
       &kD88Format,
       {},
       "D88 image, 1DD, 80 cylinders × 1 head × 16 sectors of 256 bytes",
       false,
       "d88"},
      {"d88 two tracks, the second half stored",
       d88_image(disk_two_tracks(1024), second_track_half_stored),
       &disk_two_tracks(1024),
       1024,
       &kD88Format,
       {{12, SectorState::missing}, {13, SectorState::missing}, {14, SectorState::missing}, {15, SectorState::missing}},
       "D88 image, 2HD, 1 cylinder × 2 heads × 8 sectors of 1024 bytes",
       false,
       "d88"},
      {"d88 two tracks, the second from R 2",
       d88_image(disk_two_tracks(1024), second_track_from_r2),
       &disk_two_tracks(1024),
       1024,
       &kD88Format,
       {{8, SectorState::missing}},
       "D88 image, 2HD, 1 cylinder × 2 heads × 8 sectors of 1024 bytes",
       false,
       "d88"},
      {"d88 as many sectors of 1024 as of 512",
       d88_image(disk_two_tracks(512), as_many_of_1024),
       &disk_two_tracks(512),
       512,
       &kD88Format,
       {},
       "D88 image, 2HD, 1 cylinder × 2 heads × 8 sectors of 512 bytes",
       false,
       "d88"},
      {"nfd r0", nfd(r0), &disk_2hd(), 1024, &kNfdFormat, {}, "NFD image (r0), " + geometry_2hd, true, "nfd"},
      {"nfd r1", nfd(r1), &disk_2hd(), 1024, &kNfdFormat, {}, "NFD image (r1), " + geometry_2hd, true, "nfd"},
      {"nfd r0 slot not stored",
       nfd(r0_missing),
       &disk_2hd(),
       1024,
       &kNfdFormat,
       {{9, SectorState::missing}},
       "NFD image (r0), " + geometry_2hd,
       false,
       "nfd"},
      {"nfd r1 sector not stored",
       nfd(r1_missing),
       &disk_2hd(),
       1024,
       &kNfdFormat,
       {{9, SectorState::missing}},
       "NFD image (r1), " + geometry_2hd,
       true,
       "nfd"},
      {"nfd r1 retry copies",
       nfd(r1_retry),
       &disk_2hd(),
       1024,
       &kNfdFormat,
       {},
       "NFD image (r1), " + geometry_2hd,
       false,
       "nfd"},
      {"nfd r0 status marks", nfd(r0_marks), &disk_2hd(), 1024, &kNfdFormat, marks, "NFD image (r0), " + geometry_2hd,
       true, "nfd"},
      {"nfd r1 status marks", nfd(r1_marks), &disk_2hd(), 1024, &kNfdFormat, marks, "NFD image (r1), " + geometry_2hd,
       true, "nfd"},
  };
}

void expect_disk(const Disk& disk, const Bytes& raw, std::uint32_t size, const States& states) {
  ASSERT_EQ(disk.sector_size(), size);
  ASSERT_EQ(disk.sector_count(), raw.size() / size);
  Bytes sector(size);
  for (std::uint64_t lba = 0; lba < disk.sector_count(); ++lba) {
    const auto it = states.find(lba);
    const SectorState state = it == states.end() ? SectorState::present : it->second;
    const SectorRead got = disk.read(lba, sector);
    EXPECT_EQ(got.state, state) << lba;
    const auto from = raw.begin() + static_cast<std::ptrdiff_t>(lba * size);
    const Bytes expected = state == SectorState::missing ? Bytes(size, 0) : Bytes(from, from + size);
    EXPECT_EQ(sector, expected) << lba;
    EXPECT_EQ(got.held, state == SectorState::missing ? 0u : size) << lba;
  }
}

TEST(D88Nfd, EverySectorWithItsState) {
  for (const Variant& v : variants()) {
    SCOPED_TRACE(v.what);
    ASSERT_EQ(detect(MemoryImageFile(v.image), "DISK.IMG", {}), v.format);
    const OpenedContainer opened = open_container_of(v.image);
    ASSERT_EQ(opened.format, v.format);
    EXPECT_TRUE(opened.notes.empty());
    const std::vector<DiskInImage>& disks = opened.disks;
    ASSERT_EQ(disks.size(), 1u);
    EXPECT_EQ(disks[0].kind, DiskKind::floppy);
    EXPECT_EQ(english_description(disks[0]), v.description);
    expect_disk(*disks[0].disk, *v.raw, v.sector_size, v.states);
  }
}

// floptool reads the same images into the same raw disk. It reads neither
// status bytes nor marks, so a sector brv calls an error or deleted still
// compares by its bytes; it skips no retry copies and takes 0x1000 sectors
// as 16, so those variants are not compared, nor sectors left out. In r0
// it takes a track's sectors from its first slots, as though empty slots
// came only at the end, so the r0 row with an empty slot in the middle is
// not compared either. It lays
// every 2HD D88 track out at 360 rpm, where 18 sectors of 512 bytes do not
// fit ("Incorrect layout on track 0"), so the 1.44M row is not either, nor
// the single-sided and two-track rows, which are no 2HD disk of 77
// cylinders, all its PC-98 raw output can be.
TEST(D88Nfd, FloptoolReadsTheSameSectors) {
  if (access("/usr/bin/floptool", X_OK) != 0) GTEST_SKIP() << "floptool (mame-tools) is not installed";
  const std::string dir = make_temp_dir();
  for (const Variant& v : variants()) {
    if (!v.floptool_reads) continue;
    SCOPED_TRACE(v.what);
    const std::string in = dir + "/in." + v.floptool_format;
    const std::string out = dir + "/out.hdm";
    write_file(in, v.image);
    std::filesystem::remove(out);
    ASSERT_EQ(run_quiet({"/usr/bin/floptool", "flopconvert", v.floptool_format, "pc98", in, out}), 0);
    const Bytes got = read_all(out);
    ASSERT_EQ(got.size(), v.raw->size());
    for (std::size_t lba = 0; lba < got.size() / v.sector_size; ++lba) {
      const auto it = v.states.find(lba);
      if (it != v.states.end() && it->second == SectorState::missing) continue;
      const auto at = static_cast<std::ptrdiff_t>(lba * v.sector_size);
      EXPECT_TRUE(std::equal(got.begin() + at, got.begin() + at + v.sector_size, v.raw->begin() + at)) << lba;
    }
  }
}

// A sector whose ID a track holds twice, as copy-protected disks have it:
// the first copy stored whole and without an error is the sector; a copy
// with an error gives way to a later whole one; of two with errors the
// first stays. A copy stored short (its data length less than its size) is
// a read error, its missing bytes zeros.
TEST(D88Nfd, TheFirstWholeCopyOfASectorWins) {
  constexpr std::uint64_t kLba = 12;  // track 1, R 5
  constexpr std::uint8_t kFill = 0xAA;
  enum class Read { first, first_half, copy };  // the bytes the sector reads as
  struct Row {
    const char* what;
    D88Sector first;
    D88Copy again;
    SectorState state;
    Read bytes;
  };
  const D88Sector whole;
  const D88Sector crc{true, 0xB0, 0, 0};
  const D88Sector half{true, 0x00, 0, 512};
  const Row rows[] = {
      {"a whole copy, then another", whole, {kLba, kFill, 0x00, 0}, SectorState::present, Read::first},
      {"a whole copy, then one with a CRC error", whole, {kLba, kFill, 0xB0, 0}, SectorState::present, Read::first},
      {"a CRC error, then a whole copy", crc, {kLba, kFill, 0x00, 0}, SectorState::present, Read::copy},
      {"a CRC error, then another", crc, {kLba, kFill, 0xB0, 0}, SectorState::error, Read::first},
      {"a short copy, then a whole one", half, {kLba, kFill, 0x00, 0}, SectorState::present, Read::copy},
      {"a short copy, then another", half, {kLba, kFill, 0x00, 512}, SectorState::error, Read::first_half},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    D88Options o;
    o.sectors[kLba] = row.first;
    o.copies = {row.again};
    Bytes expected = disk_2hd();
    const auto sector = expected.begin() + static_cast<std::ptrdiff_t>(kLba * 1024);
    if (row.bytes == Read::copy) std::fill(sector, sector + 1024, kFill);
    if (row.bytes == Read::first_half) std::fill(sector + 512, sector + 1024, std::uint8_t{0});
    const Bytes image = d88_image(disk_2hd(), o);
    ASSERT_EQ(detect(MemoryImageFile(image), "DISK.IMG", {}), &kD88Format);
    const OpenedContainer opened = open_container_of(image);
    const std::vector<DiskInImage>& disks = opened.disks;
    ASSERT_EQ(disks.size(), 1u);
    EXPECT_EQ(english_description(disks[0]), "D88 image, 2HD, 77 cylinders × 2 heads × 8 sectors of 1024 bytes");
    States states;
    if (row.state != SectorState::present) states[kLba] = row.state;
    expect_disk(*disks[0].disk, expected, 1024, states);
  }
}

// Two disks one after the other in one file: each is read with its own
// header, name and sectors.
TEST(D88Nfd, TwoDisksInOneD88File) {
  const Bytes second_raw = patterned(80 * 2 * 18, 512, 100);
  D88Options first;
  first.name = "FIRST";
  first.sectors[5].status = 0xB0;
  D88Options second;
  second.name = sjis("二枚目");
  second.sector_size = 512;
  second.sectors_per_track = 18;
  second.sectors[7].stored = false;
  Bytes image = d88_image(disk_2hd(), first);
  const Bytes b = d88_image(second_raw, second);
  image.insert(image.end(), b.begin(), b.end());

  const OpenedContainer opened = open_container_of(image);
  ASSERT_EQ(opened.format, &kD88Format);
  EXPECT_TRUE(opened.notes.empty());
  const std::vector<DiskInImage>& disks = opened.disks;
  ASSERT_EQ(disks.size(), 2u);
  EXPECT_EQ(disks[0].name, "FIRST");
  EXPECT_EQ(disks[1].name, sjis("二枚目"));
  EXPECT_EQ(english_description(disks[1]), "D88 image, 2HD, 80 cylinders × 2 heads × 18 sectors of 512 bytes");
  expect_disk(*disks[0].disk, disk_2hd(), 1024, {{5, SectorState::error}});
  expect_disk(*disks[1].disk, second_raw, 512, {{7, SectorState::missing}});

  // Bytes after the last disk that make no header are not a disk.
  image.resize(image.size() + 100, 0xEE);
  EXPECT_EQ(open_container_of(image).disks.size(), 2u);
}

// A D88 file of many tiny disks (one 128-byte sector a side): the first 64
// are read, and a note on the file says how many after them were not.
TEST(D88Nfd, DisksPastTheBoundAreCountedAndSaid) {
  D88Options tiny;
  tiny.sector_size = 128;
  tiny.sectors_per_track = 1;
  const struct {
    std::size_t disks;
    std::vector<std::string> notes;
  } rows[] = {
      {64, {}},
      {65, {"1 more disk of the file was not read: brv reads the first 64"}},
      {1000, {"936 more disks of the file were not read: brv reads the first 64"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.disks);
    Bytes image;
    for (std::size_t i = 0; i < row.disks; ++i) {
      tiny.name = "DISK" + std::to_string(i + 1);
      const Bytes one = d88_image(patterned(2, 128, static_cast<unsigned>(i)), tiny);
      image.insert(image.end(), one.begin(), one.end());
    }
    const OpenedContainer opened = open_container_of(image);
    ASSERT_EQ(opened.format, &kD88Format);
    ASSERT_EQ(opened.disks.size(), 64u);
    EXPECT_EQ(opened.disks.back().name, "DISK64");
    expect_disk(*opened.disks.back().disk, patterned(2, 128, 63), 128, {});
    EXPECT_EQ(english_notes(opened), row.notes);
    if (row.disks > 64) {
      EXPECT_EQ(opened.notes[0].id, MessageId::d88_disks_not_read);
      EXPECT_EQ(opened.notes[0].numbers[0], row.disks - 64);
    }
  }
}

// A disk of 752 bytes whose tracks 0 and 163 name sectors 1 and 24 of
// 16 KiB (size code 7) and store no data: its IDs imply a disk of 164
// tracks of 24 such sectors, 61.5 MiB, which the file does not hold.
Bytes hostile_disk() {
  Bytes d(0x2B0);
  d[0x1B] = 0x20;
  Bytes track;
  for (const std::uint8_t r : {std::uint8_t{1}, std::uint8_t{24}}) {
    Bytes sector(16);
    sector[2] = r;
    sector[3] = 7;
    track.insert(track.end(), sector.begin(), sector.end());
  }
  put_le32(d, 0x20, 0x2B0);
  put_le32(d, 0x20 + 4 * 163, static_cast<std::uint32_t>(0x2B0 + track.size()));
  d.insert(d.end(), track.begin(), track.end());
  d.insert(d.end(), track.begin(), track.end());
  put_le32(d, 0x1C, static_cast<std::uint32_t>(d.size()));
  return d;
}

// 64 such disks in one file of 47 KiB: every disk has the geometry its IDs
// give, and holds only the four sectors it names, read errors for the data
// the file lacks; a sector the file does not name costs nothing.
TEST(D88Nfd, SectorsTheFileLacksCostNothing) {
  Bytes image;
  for (int i = 0; i < 64; ++i) {
    const Bytes one = hostile_disk();
    image.insert(image.end(), one.begin(), one.end());
  }
  const OpenedContainer opened = open_container_of(image);
  ASSERT_EQ(opened.format, &kD88Format);
  ASSERT_EQ(opened.disks.size(), 64u);
  EXPECT_TRUE(opened.notes.empty());
  for (const DiskInImage& disk : opened.disks) {
    EXPECT_EQ(english_description(disk), "D88 image, 2HD, 82 cylinders × 2 heads × 24 sectors of 16384 bytes");
    EXPECT_EQ(disk.disk->sector_count(), 164u * 24);
    const auto* mapped = dynamic_cast<const MappedDisk*>(disk.disk.get());
    ASSERT_NE(mapped, nullptr);
    EXPECT_EQ(mapped->stored_sectors(), 4u);
    EXPECT_EQ(disk.disk->probe(0).state, SectorState::error);
    EXPECT_EQ(disk.disk->probe(23).state, SectorState::error);
    EXPECT_EQ(disk.disk->probe(1).state, SectorState::missing);
    EXPECT_EQ(disk.disk->probe(163 * 24 + 23).state, SectorState::error);
    Bytes sector(16384, 0xEE);
    disk.disk->read(0, sector);
    EXPECT_EQ(sector, Bytes(16384, 0));
  }
}

// A D88 file cut short is read as far as it goes, as its table names it:
// the sectors the file holds whole are there, one it ends inside is a read
// error with zeros for what it lacks, and the rest are missing. The disk's
// note says how much of it the file holds.
TEST(D88Nfd, ACutFileReadsWhatItHolds) {
  const Bytes whole = d88_image(disk_2hd());
  constexpr std::size_t kHeader = 0x2B0;
  constexpr std::size_t kSlot = 16 + 1024;  // a sector's header, then its data
  constexpr std::uint64_t kCutSector = 40;  // on track 5
  const struct {
    const char* what;
    std::size_t cut;
    SectorState cut_sector;  // the state of the first sector the file does not hold whole
    std::size_t held;        // bytes of it the file holds
  } rows[] = {
      {"at a sector's header", kHeader + kCutSector * kSlot, SectorState::missing, 0},
      {"inside a sector's header", kHeader + kCutSector * kSlot + 8, SectorState::missing, 0},
      {"inside a sector's data", kHeader + kCutSector * kSlot + 16 + 300, SectorState::error, 300},
      {"at the last sector's data", whole.size() - 1024, SectorState::error, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    const Bytes image(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(row.cut));
    ASSERT_EQ(detect(MemoryImageFile(image), "DISK.IMG", {}), &kD88Format);
    const OpenedContainer opened = open_container_of(image);
    ASSERT_EQ(opened.disks.size(), 1u);
    EXPECT_TRUE(opened.notes.empty());
    const DiskInImage& disk = opened.disks[0];
    EXPECT_EQ(english_description(disk), "D88 image, 2HD, 77 cylinders × 2 heads × 8 sectors of 1024 bytes");
    EXPECT_EQ(english_notes(disk), "the file holds " + std::to_string(row.cut) + " of the disk's " +
                                       std::to_string(whole.size()) + " bytes; the rest is not in the image");
    const std::uint64_t first_lost = (row.cut - kHeader) / kSlot;
    Bytes expected = disk_2hd();
    States states;
    for (std::uint64_t lba = first_lost; lba < 77 * 2 * 8; ++lba) states[lba] = SectorState::missing;
    states[first_lost] = row.cut_sector;
    const auto from = expected.begin() + static_cast<std::ptrdiff_t>(first_lost * 1024 + row.held);
    std::fill(from, expected.begin() + static_cast<std::ptrdiff_t>((first_lost + 1) * 1024), std::uint8_t{0});
    expect_disk(*disk.disk, expected, 1024, states);
  }
}

// Three disks in a file whose second says it runs past the file's end:
// the second is read as far as its tracks go, its last track no longer
// than its others, its note saying how much of it was read, and the third
// is found where the second's tracks end.
TEST(D88Nfd, ADiskWhoseSizeRunsPastTheFileIsReadAsFarAsItsTracksGo) {
  const Bytes second_raw = patterned(77 * 2 * 8, 1024, 50);
  Bytes image;
  std::size_t second_size = 0;
  for (const char* name : {"ONE", "TWO", "THREE"}) {
    D88Options o;
    o.name = name;
    Bytes one = d88_image(std::string(name) == "TWO" ? second_raw : disk_2hd(), o);
    if (std::string(name) == "TWO") {
      second_size = one.size();
      put_le32(one, 0x1C, 0x00FFFFFF);
    }
    image.insert(image.end(), one.begin(), one.end());
  }
  const OpenedContainer opened = open_container_of(image);
  ASSERT_EQ(opened.format, &kD88Format);
  EXPECT_TRUE(opened.notes.empty());
  ASSERT_EQ(opened.disks.size(), 3u);
  EXPECT_EQ(opened.disks[0].name, "ONE");
  EXPECT_EQ(opened.disks[1].name, "TWO");
  EXPECT_EQ(opened.disks[2].name, "THREE");
  EXPECT_EQ(english_notes(opened.disks[0]), "");
  EXPECT_EQ(english_notes(opened.disks[1]), "the file holds " + std::to_string(second_size) +
                                                " of the disk's 16777215 bytes; the rest is not in the image");
  EXPECT_EQ(english_notes(opened.disks[2]), "");
  expect_disk(*opened.disks[0].disk, disk_2hd(), 1024, {});
  expect_disk(*opened.disks[1].disk, second_raw, 1024, {});
  expect_disk(*opened.disks[2].disk, disk_2hd(), 1024, {});

  // The same disk last in the file, its size past the end: read whole.
  const Bytes last(image.begin(), image.end() - static_cast<std::ptrdiff_t>(d88_image(disk_2hd()).size()));
  const OpenedContainer two = open_container_of(last);
  ASSERT_EQ(two.disks.size(), 2u);
  expect_disk(*two.disks[1].disk, second_raw, 1024, {});
}

Bytes with(Bytes b, std::size_t at, std::initializer_list<std::uint8_t> bytes) {
  std::copy(bytes.begin(), bytes.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
  return b;
}

// Raw dumps and other containers never pass for D88 or NFD; a D88 header
// with one field out of line is not one.
TEST(D88Nfd, DetectionIsStrict) {
  FatBuilder fat;
  fat.add_file(0, "A.TXT", "a");
  const Bytes raw = fat.image();
  Bytes fdi(4096);
  fdi = with(fdi, 0x04, {0x90});
  fdi = with(fdi, 0x08, {0x00, 0x10});
  fdi = with(fdi, 0x0C, {0x00, 0x40, 0x13});
  fdi = with(fdi, 0x10, {0x00, 0x04});
  fdi = with(fdi, 0x14, {8});
  fdi = with(fdi, 0x18, {2});
  fdi = with(fdi, 0x1C, {77});
  fdi.insert(fdi.end(), raw.begin(), raw.end());
  const Bytes good = d88_image(disk_2hd());
  const Bytes bigger = with(good, 0x1C, {0xFF, 0xFF, 0xFF, 0x00});
  const Bytes past_a_floppy = with(good, 0x1C, {0x01, 0x00, 0x00, 0x04});
  const Bytes nfd = nfd_image(disk_2hd());
  struct Row {
    const char* what;
    Bytes bytes;
    const ContainerFormat* expected;
  };
  const Row rows[] = {
      {"a raw 2HD dump", raw, &kRawFormat},
      {"a DCU image", fat.image(true), &kRawFormat},
      {"an FDI image", fdi, &kFdiFormat},
      {"zeros", Bytes(4096), &kRawFormat},
      {"d88 reserved byte set", with(good, 0x15, {1}), &kRawFormat},
      {"d88 unknown media", with(good, 0x1B, {0x50}), &kRawFormat},
      {"d88 disk size past what a floppy holds", past_a_floppy, &kRawFormat},
      {"d88 disk size below the header", with(good, 0x1C, {0x00, 0x01, 0x00, 0x00}), &kRawFormat},
      {"d88 first track inside the header", with(good, 0x20, {0x00, 0x01, 0x00, 0x00}), &kRawFormat},
      {"d88 tracks descending", with(good, 0x28, {0xB0, 0x02, 0x00, 0x00}), &kRawFormat},
      {"d88 track past the disk", with(good, 0x2AC, {0xFF, 0xFF, 0xFF, 0x7F}), &kRawFormat},
      {"nfd wrong revision", with(nfd, 13, {'2'}), &kRawFormat},
      {"nfd header size past the file", with(nfd, 0x110, {0xFF, 0xFF, 0xFF, 0x7F}), &kRawFormat},
      {"nfd header size below the common header", with(nfd, 0x110, {0x10, 0, 0, 0}), &kRawFormat},
      {"d88", good, &kD88Format},
      {"d88 disk size past the file: a disk cut short", bigger, &kD88Format},
      {"nfd", nfd, &kNfdFormat},
  };
  for (const Row& row : rows) EXPECT_EQ(detect(MemoryImageFile(row.bytes), "DISK.IMG", {}), row.expected) << row.what;
}

std::map<std::string, std::string> tree_of(const std::string& root) {
  std::map<std::string, std::string> tree;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    const std::string path = std::filesystem::relative(entry.path(), root).string();
    if (entry.is_directory()) {
      tree[path + "/"] = "";
    } else {
      const Bytes b = read_all(entry.path().string());
      tree[path] = std::string(b.begin(), b.end());
    }
  }
  return tree;
}

// The binary extracts the same tree from each container as from the raw
// disk, and says what the image is on the line after the geometry report
// (in English here, whose words are the ones checked).
TEST(D88Nfd, ExtractsTheTreeOfTheRawDisk) {
  FatBuilder fat;
  fat.add_volume_label("CONTAINER");
  fat.add_file(0, "README.TXT", "read me\r\n", dos_date(1993, 5, 6), dos_time(7, 8, 10));
  fat.add_file(0, sjis("日本語.TXT"), sjis("日本語\r\n"));
  const std::uint16_t docs = fat.add_dir(0, "DOCS");
  const std::uint16_t sub = fat.add_dir(docs, "SUB");
  fat.add_file(sub, "DEEP.TXT", std::string(5000, 'd'));
  const Bytes raw = fat.image();
  NfdOptions r1;
  r1.r1 = true;
  r1.sectors[40].retry = 1;
  D88Options d88;
  d88.shuffle = true;
  struct Row {
    const char* what;
    Bytes image;
    std::string description;
  };
  const std::string geometry = "77 cylinders × 2 heads × 8 sectors of 1024 bytes";
  const Row rows[] = {
      {"d88", d88_image(raw, d88), "D88 image, 2HD, " + geometry},
      {"nfd r0", nfd_image(raw), "NFD image (r0), " + geometry},
      {"nfd r1", nfd_image(raw, r1), "NFD image (r1), " + geometry},
  };
  const std::string dir = make_temp_dir();
  write_file(dir + "/RAW.IMG", raw);
  ASSERT_EQ(run_brv({"-e" + dir + "/raw", dir + "/RAW.IMG"}, "").status, 0);
  const auto expected = tree_of(dir + "/raw");
  ASSERT_EQ(expected.count("DOCS/SUB/DEEP.TXT"), 1u);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const std::string image = dir + "/DISK." + std::string(row.what).substr(0, 3);
    const std::string dest = dir + "/" + std::string(row.what).replace(3, 1, "_");
    write_file(image, row.image);
    const ProcessResult r = run_brv({"-e" + dest, image}, "", {"LC_ALL=C.UTF-8"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(tree_of(dest), expected);
    const std::string report_end = "Max root files = 192 files\n\n(help: the commands)\n";
    const std::size_t report = r.out.find(report_end);
    ASSERT_NE(report, std::string::npos) << r.out;
    EXPECT_EQ(r.out.find(row.description + "\n"), report + report_end.size()) << r.out;
  }
}

}  // namespace
}  // namespace brv::testing
