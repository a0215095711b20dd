// Images that hold several disks: each disk in turn, as an image of its
// own, under its own heading; -e writes disk N under DEST/N/; -pN takes
// only disk N. The file is opened once, whichever volumes are walked.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "disk/opened_image.h"
#include "image/file_system.h"
#include "shell/run_image.h"
#include "tests/support/d88_builder.h"
#include "tests/support/fat_builder.h"
#include "tests/support/hard_disk_builder.h"
#include "tests/support/harness.h"
#include "tests/support/partition_builder.h"
#include "tests/support/test_data.h"

namespace brv::testing {
namespace {

// Walks images of several volumes at two levels: the first tests run the built program on a
// two-disk D88 file in a temporary directory, the later ones work in memory, where the host counts
// the openings of each path and keeps the files written. The in-memory tests mostly put a D88 of
// three disks and an HDI of three partitions through the same checks, so both kinds of walk must
// behave alike. Index n of kFiles, kListed, contents() and places means the same volume
// throughout, so a change to one needs the others changed too.
const std::vector<std::string> kUtf8 = {"LC_ALL=C.UTF-8", "LANGUAGE=ja_JP.UTF-8"};

// Two disks in one D88 file, each with a file of its own and one file of
// the same name with different contents.
std::string two_disk_folder() {
  FatBuilder first;
  first.add_file(0, "ONE.TXT", "first disk");
  first.add_file(0, "SAME.TXT", "from disk 1");
  FatBuilder second;
  second.add_file(0, "TWO.TXT", "second disk");
  second.add_file(0, "SAME.TXT", "from disk 2");
  D88Options a;
  a.name = "GAME A";
  D88Options b;
  b.name = "GAME B";
  // Single-disk D88 images laid end to end form a file of several disks, so appending the second
  // image makes it disk 2.
  std::vector<std::uint8_t> file = d88_image(first.image(), a);
  const std::vector<std::uint8_t> more = d88_image(second.image(), b);
  file.insert(file.end(), more.begin(), more.end());
  const std::string dir = make_temp_dir();
  write_file(dir + "/GAME.D88", file);
  return dir;
}

TEST(Volumes, ExtractionWritesEachDiskUnderItsNumber) {
  const std::string dir = two_disk_folder();
  // The relative names GAME.D88 and out both resolve in dir, the directory the program is run in.
  const ProcessResult r = run_brv({"-eout", "GAME.D88"}, "", kUtf8, dir);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(read_all(dir + "/out/1/ONE.TXT"), "first disk");
  // SAME.TXT is on both disks, so this fails if disk 2 is written over disk 1.
  EXPECT_EQ(read_all(dir + "/out/1/SAME.TXT"), "from disk 1");
  EXPECT_EQ(read_all(dir + "/out/2/TWO.TXT"), "second disk");
  EXPECT_EQ(read_all(dir + "/out/2/SAME.TXT"), "from disk 2");
  EXPECT_EQ(count_of(r.out, "\nbrv : GAME.D88\n\n"), 2u) << r.out;
  EXPECT_NE(r.out.find("Disk 1 of 2: GAME A\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Disk 2 of 2: GAME B\n"), std::string::npos) << r.out;
  EXPECT_LT(r.out.find("Disk 1 of 2"), r.out.find("Disk 2 of 2"));
}

TEST(Volumes, PTakesOnlyTheDiskChosenStraightIntoTheDestination) {
  const std::string dir = two_disk_folder();
  const ProcessResult r = run_brv({"-p2", "-eout", "GAME.D88"}, "", kUtf8, dir);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  // With one disk chosen there is no number directory: the file is out/TWO.TXT, not out/2/TWO.TXT.
  EXPECT_EQ(read_all(dir + "/out/TWO.TXT"), "second disk");
  EXPECT_EQ(read_all(dir + "/out/SAME.TXT"), "from disk 2");
  EXPECT_EQ(count_of(r.out, "brv : GAME.D88"), 1u) << r.out;
  EXPECT_NE(r.out.find("Disk 2 of 2: GAME B\n"), std::string::npos) << r.out;

  // A disk number past the last one ends with status 1 and a message that gives the count.
  const ProcessResult none = run_brv({"-p3", "-eout3", "GAME.D88"}, "", kUtf8, dir);
  EXPECT_EQ(none.status, 1) << none.out << none.err;
  EXPECT_NE(none.out.find("GAME.D88: no disk 3 in this image, which holds 2\n"), std::string::npos) << none.out;
}

// At the prompt, close goes on to the next disk; end ends them all.
TEST(Volumes, CloseAtThePromptGoesOnToTheNextDisk) {
  const std::string dir = two_disk_folder();
  // The first close leads to disk 2; the second finds no disk left, and the program ends with
  // status 0.
  const ProcessResult r = run_brv({"GAME.D88"}, "dir\nclose\ndir\nclose\n", kUtf8, dir);
  EXPECT_EQ(r.status, 0) << r.err;
  const std::size_t one = r.out.find("ONE      TXT");
  const std::size_t second_heading = r.out.find("Disk 2 of 2");
  const std::size_t two = r.out.find("TWO      TXT");
  // second_heading needs no such check: npos is the largest value, so a missing heading fails the
  // comparison with two below.
  ASSERT_NE(one, std::string::npos) << r.out;
  ASSERT_NE(two, std::string::npos) << r.out;
  EXPECT_LT(one, second_heading);
  EXPECT_LT(second_heading, two);

  const ProcessResult ended = run_brv({"GAME.D88"}, "end\n", kUtf8, dir);
  EXPECT_EQ(ended.out.find("Disk 2 of 2"), std::string::npos) << ended.out;
}

// --- one opened image, walked in the process --------------------------------

const std::array<std::string, 3> kFiles = {"ONE.TXT", "TWO.TXT", "THREE.TXT"};
// The names as dir prints them: the base padded to eight columns, a space, then the extension. ONE
// therefore has six spaces after it and THREE has four.
const std::array<std::string, 3> kListed = {"ONE      TXT", "TWO      TXT", "THREE    TXT"};

// An image of three volumes, volume N holding kFiles[N - 1] with "volume N"
// in it, and the line that names each.
struct ThreeVolumes {
  const char* what;
  std::string path;
  std::vector<std::uint8_t> bytes;
  // Each line ends with its newline, so a search matches the disk or partition name to its end.
  std::array<std::string, 3> places;
};

// Takes an index from 0 but writes a number from 1: contents(0) is "volume 1".
std::string contents(std::size_t n) { return "volume " + std::to_string(n + 1); }

// Three disks in one D88 file.
ThreeVolumes three_disk_d88() {
  ThreeVolumes t{"a D88 file of three disks",
                 "GAME.D88",
                 {},
                 {"Disk 1 of 3: DISK A\n", "Disk 2 of 3: DISK B\n", "Disk 3 of 3: DISK C\n"}};
  for (std::size_t n = 0; n < 3; ++n) {
    FatBuilder disk;
    disk.add_file(0, kFiles[n], contents(n));
    D88Options o;
    // The sum is an integer, so the cast is needed to append a letter: n = 1 gives "DISK B", as in
    // places[1].
    o.name = std::string("DISK ") + static_cast<char>('A' + n);
    const std::vector<std::uint8_t> one = d88_image(disk.image(), o);
    t.bytes.insert(t.bytes.end(), one.begin(), one.end());
  }
  return t;
}

// Three FAT12 partitions of two cylinders each behind a PC-98 table, in an HDI.
ThreeVolumes three_partition_hdi() {
  ThreeVolumes t{"an HDI of three FAT partitions",
                 "DISK.HDI",
                 {},
                 {"Volume 1 of 3: ONE\n", "Volume 2 of 3: TWO\n", "Volume 3 of 3: THREE\n"}};
  // A cylinder is 8 * 17 = 136 sectors of 512 bytes, or 69632 bytes. The volume size and the
  // cylinder count below repeat these numbers and must change with them.
  const DiskLayout layout{0, 8, 17, 512};
  std::vector<Pc98Partition> parts(3);
  for (std::size_t n = 0; n < 3; ++n) {
    // The volume has 2 * 8 * 17 = 272 sectors, exactly the two cylinders its partition is given.
    FatBuilder fat({512, 1, 1, 2, 64, 2, 2 * 8 * 17, 0xF8});
    fat.add_file(0, kFiles[n], contents(n));
    parts[n].bytes = fat.image();
    // The partitions start at cylinders 1, 3 and 5, each where the one before ends, and cylinder 0
    // is left to the table.
    parts[n].first_cylinder = static_cast<std::uint32_t>(1 + 2 * n);
    parts[n].cylinders = 2;
    // The partition takes the file name up to the dot, so ONE.TXT gives the ONE that places[0]
    // expects.
    parts[n].name = kFiles[n].substr(0, kFiles[n].find('.'));
  }
  const std::vector<std::uint8_t> raw = pc98_disk(layout, parts);
  // The geometry's cylinder count comes from the finished disk's size, so it follows any change to
  // the partitions.
  t.bytes = hdi_image(raw, HardDiskGeometry::ide(static_cast<std::uint32_t>(raw.size() / (8 * 17 * 512))));
  return t;
}

std::vector<ThreeVolumes> three_volume_images() { return {three_disk_d88(), three_partition_hdi()}; }

// The opened image lists every volume with its disk and its place in the
// disk's table, which the prompt, -pN and -e then number from it.
TEST(OpenedImageFile, ListsEveryVolumeOfEveryDiskWithItsPlace) {
  // first_of_disk is the index, among all volumes of the image, of the first one on the same disk,
  // and of_disk is how many that disk has. The D88's second volume is {1, 1, 1}, alone on its
  // disk; the HDI's three all have {0, 0, 3}. A volume's number on its disk is its index less
  // first_of_disk, plus one: 2 - 0 + 1 = 3 for the HDI's last.
  struct Place {
    std::size_t disk_index, first_of_disk, of_disk;
  };
  struct Row {
    ThreeVolumes image;
    const char* format;
    std::size_t disks;
    PartitionScheme scheme;
    std::array<Place, 3> places;
  };
  const Row rows[] = {
      {three_disk_d88(), "D88", 3, PartitionScheme::none, {{{0, 0, 1}, {1, 1, 1}, {2, 2, 1}}}},
      {three_partition_hdi(), "HDI", 1, PartitionScheme::pc98, {{{0, 0, 3}, {0, 0, 3}, {0, 0, 3}}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.image.what);
    // The bytes come from memory, so the path is only a label here. The function passed last is
    // the check applied to a volume, here for a boot sector.
    Result<OpenedImage> opened = open_image_file(std::make_shared<MemoryImageFile>(row.image.bytes), row.image.path, {},
                                                 [](const Volume& v) { return holds_boot_sector(v); });
    ASSERT_TRUE(opened.ok());
    ASSERT_NE(opened->format, nullptr);
    EXPECT_EQ(opened->format->name, row.format);
    EXPECT_EQ(opened->path, row.image.path);
    EXPECT_EQ(opened->disks.size(), row.disks);
    // Several volumes alone do not make an image partitioned: the D88 has three, but each is a
    // whole disk without a table.
    EXPECT_EQ(opened->partitioned(), row.scheme != PartitionScheme::none);
    ASSERT_EQ(opened->volumes.size(), 3u);
    for (std::size_t n = 0; n < 3; ++n) {
      const ImageVolume& v = opened->volumes[n];
      EXPECT_EQ(v.disk_index, row.places[n].disk_index) << n;
      EXPECT_EQ(v.first_of_disk, row.places[n].first_of_disk) << n;
      EXPECT_EQ(v.of_disk, row.places[n].of_disk) << n;
      EXPECT_EQ(v.scheme, row.scheme) << n;
      EXPECT_TRUE(v.found.fat) << n;
      // Addresses are compared, so disk_of must return the element of disks itself and not an
      // equal copy.
      EXPECT_EQ(&opened->disk_of(v), &opened->disks[v.disk_index]) << n;
    }
  }
}

TEST(OpenedOnce, CloseAfterTheFirstVolumeGivesTheSecondWithoutOpeningTheFileAgain) {
  for (const ThreeVolumes& t : three_volume_images()) {
    SCOPED_TRACE(t.what);
    ShellRig rig;
    rig.host.images[t.path] = t.bytes;
    const std::string out = rig.run(t.path, "dir\nclose\ndir\nend\n");
    const std::size_t first = out.find(t.places[0]);
    const std::size_t one = out.find(kListed[0]);
    // This heading is printed on moving to a later volume. A run in memory prints none before the
    // first, so the first match belongs to volume 2.
    const std::size_t heading = out.find("\nbrv : " + t.path + "\n\n");
    const std::size_t second = out.find(t.places[1]);
    const std::size_t two = out.find(kListed[1]);
    // Only the ends of the chain are asserted: if a position between them were npos, the largest
    // value, one of the comparisons below would fail.
    ASSERT_NE(first, std::string::npos) << out;
    ASSERT_NE(two, std::string::npos) << out;
    EXPECT_LT(first, one);
    EXPECT_LT(one, heading);
    EXPECT_LT(heading, second);
    EXPECT_LT(second, two);
    EXPECT_EQ(out.find(t.places[2]), std::string::npos) << out;
    // A second match would mean that the dir after close still listed the first volume.
    EXPECT_EQ(count_of(out, kListed[0]), 1u) << out;
    EXPECT_EQ(rig.host.opens[t.path], 1) << out;
    EXPECT_FALSE(rig.session.file_system);
  }
}

TEST(OpenedOnce, PTwoTakesOnlyTheSecondVolume) {
  for (const ThreeVolumes& t : three_volume_images()) {
    SCOPED_TRACE(t.what);
    ShellRig rig;
    // The option counts from 1, so 2 selects places[1] and kListed[1].
    rig.options.opt_volume = 2;
    rig.host.images[t.path] = t.bytes;
    const std::string out = rig.run(t.path, "dir\nclose\n");
    EXPECT_NE(out.find(t.places[1]), std::string::npos) << out;
    EXPECT_EQ(out.find(t.places[0]), std::string::npos) << out;
    EXPECT_EQ(out.find(t.places[2]), std::string::npos) << out;
    EXPECT_EQ(count_of(out, kListed[1]), 1u) << out;
    EXPECT_EQ(out.find(kListed[0]), std::string::npos) << out;
    EXPECT_EQ(out.find(kListed[2]), std::string::npos) << out;
    // After close, no further volume of this image.
    EXPECT_EQ(out.find("brv : "), std::string::npos) << out;
    EXPECT_EQ(rig.host.opens[t.path], 1) << out;
    EXPECT_FALSE(rig.session.had_failure);
  }
}

TEST(OpenedOnce, ExtractionWritesEachVolumeUnderItsNumberFromOneOpening) {
  for (const ThreeVolumes& t : three_volume_images()) {
    SCOPED_TRACE(t.what);
    ShellRig rig;
    rig.options.opt_extract = true;
    rig.options.extract_dest = "out";
    rig.host.images[t.path] = t.bytes;
    const std::string out = rig.run(t.path, "");
    std::vector<std::string> written;
    for (const auto& [path, file] : rig.host.tree.files) written.push_back(path);
    // The whole list is compared, so an extra file fails the test as well as a missing one.
    EXPECT_EQ(written, (std::vector<std::string>{"out/1/ONE.TXT", "out/2/TWO.TXT", "out/3/THREE.TXT"})) << out;
    for (std::size_t n = 0; n < 3; ++n) {
      const std::string path = "out/" + std::to_string(n + 1) + "/" + kFiles[n];
      // Stops here if the file is missing, since at() below would throw.
      ASSERT_EQ(rig.host.tree.files.count(path), 1u) << path;
      const std::vector<std::uint8_t>& bytes = rig.host.tree.files.at(path).bytes;
      EXPECT_EQ(std::string(bytes.begin(), bytes.end()), contents(n)) << path;
      EXPECT_NE(out.find(t.places[n]), std::string::npos) << out;
    }
    // Two headings for three volumes, as the first has none in a run in memory.
    EXPECT_EQ(count_of(out, "\nbrv : " + t.path + "\n\n"), 2u) << out;
    EXPECT_EQ(rig.host.opens[t.path], 1) << out;
    EXPECT_FALSE(rig.session.had_failure);
  }
}

// `open` at the prompt reads the new file once and leaves the walk of the
// one before: close then ends that image's volumes.
TEST(OpenedOnce, OpenAtThePromptReplacesTheOpenedImage) {
  const ThreeVolumes t = three_disk_d88();
  ShellRig rig;
  rig.host.images[t.path] = t.bytes;
  FatBuilder other;
  other.add_file(0, "OTHER.TXT", "another image");
  rig.host.images["OTHER.IMG"] = other.image();
  // The line after open answers its question for a file name. The close then ends the run, where
  // without the open it would have gone on to disk 2.
  const std::string out = rig.run(t.path, "open\nOTHER.IMG\ndir\nclose\n");
  EXPECT_NE(out.find("OTHER    TXT"), std::string::npos) << out;
  EXPECT_EQ(out.find(t.places[1]), std::string::npos) << out;
  EXPECT_EQ(rig.host.opens[t.path], 1);
  EXPECT_EQ(rig.host.opens["OTHER.IMG"], 1);

  // Left at the prompt after `open`, the session's opened image is the new one.
  ShellRig held;
  // The images are opened by direct calls and not by a script, so the session can be examined
  // while it still holds them.
  held.host.images[t.path] = t.bytes;
  held.host.images["OTHER.IMG"] = other.image();
  ASSERT_EQ(open_new_image(held.session, t.path, 1), VolumeChoice::opened);
  ASSERT_NE(held.session.opened, nullptr);
  EXPECT_EQ(held.session.opened->path, t.path);
  // All three volumes are listed although only one has been chosen.
  EXPECT_EQ(held.session.opened->volumes.size(), 3u);
  // Holding this pointer keeps the first image alive, so the new one cannot be given the same
  // address and the comparison below is sure to tell them apart.
  const std::shared_ptr<const OpenedImage> before = held.session.opened;
  ASSERT_EQ(open_new_image(held.session, "OTHER.IMG", 0), VolumeChoice::opened);
  EXPECT_NE(held.session.opened, before);
  EXPECT_EQ(held.session.opened->path, "OTHER.IMG");
  EXPECT_EQ(held.session.opened->volumes.size(), 1u);
  EXPECT_EQ(held.session.cwd.image_path(), "OTHER.IMG");
}

}  // namespace
}  // namespace brv::testing
