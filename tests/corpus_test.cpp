// The fuzz targets' regression corpus, replayed on every test run: the files
// under tests/corpus (fuzzer findings and the coverage they kept) and the rows
// built in code, through the very entries the fuzzers call. A row passes when
// it returns at all: the checked host trees abort on a bad name, a path made
// twice or a file written past its size, and the sanitizer build stops on
// any memory or undefined-behaviour fault.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "fuzz/corpus_rows.h"
#include "fuzz/driver_rig.h"
#include "fuzz/fuzz_rig.h"
#include "tests/support/fat_builder.h"
#include "tests/support/harness.h"

namespace brv::testing {
namespace {

std::vector<fuzz::CorpusRow> files_in(const std::string& folder) {
  std::vector<fuzz::CorpusRow> rows;
  const std::filesystem::path dir = std::filesystem::path(BRV_CORPUS) / folder;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    rows.push_back({entry.path().filename().string(),
                    std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>())});
  }
  std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  return rows;
}

TEST(Corpus, EveryInputRunsThroughItsFuzzTarget) {
  auto images = files_in("image");
  auto scripts = files_in("prompt");
  EXPECT_FALSE(images.empty());
  EXPECT_FALSE(scripts.empty());
  const std::size_t image_files = images.size();
  const std::size_t script_files = scripts.size();
  for (auto& row : fuzz::image_rows()) images.push_back(std::move(row));
  for (auto& row : fuzz::prompt_rows()) scripts.push_back(std::move(row));

  for (std::size_t i = 0; i < images.size(); ++i) {
    const auto& row = images[i];
    SCOPED_TRACE((i < image_files ? "tests/corpus/image/" : "image row ") + row.name);
    const fuzz::RunStats walked = fuzz::walk_image(row.bytes);
    const fuzz::RunStats extracted = fuzz::extract_image(row.bytes);
    if (row.name.rfind("sound-", 0) == 0) {
      // A sound disk really is read: listed, shown and copied. The plain
      // pass and the -2 pass list its root at least; read as DCU, a plain
      // dump is no FAT disk.
      EXPECT_GE(walked.opened, 2u);
      EXPECT_GE(walked.directories, 2u);
      EXPECT_GT(extracted.files_made, 0u);
    }
  }
  for (std::size_t i = 0; i < scripts.size(); ++i) {
    const auto& row = scripts[i];
    SCOPED_TRACE((i < script_files ? "tests/corpus/prompt/" : "prompt row ") + row.name);
    const fuzz::RunStats typed = fuzz::type_lines(row.bytes);
    EXPECT_GE(typed.opened, 1u);
  }
}

// The driver target's inputs: every file of tests/corpus/driver, every image
// row extracted with -e and every script typed at the fixed image, each run
// as the whole program on the host, which checks its promises on the disk
// afterwards (fuzz/driver_rig.h) and aborts on a broken one.
TEST(Corpus, EveryInputRunsThroughTheDriverOnTheHost) {
  const auto inputs = files_in("driver");
  EXPECT_FALSE(inputs.empty());
  for (const auto& row : inputs) {
    SCOPED_TRACE("tests/corpus/driver/" + row.name);
    const fuzz::DriverStats stats = fuzz::run_driver(row.bytes);
    EXPECT_GE(stats.status, 0);
  }
  for (const auto& row : fuzz::image_rows()) {
    SCOPED_TRACE("image row " + row.name);
    const fuzz::DriverStats stats = fuzz::run_driver(fuzz::driver_input(row.bytes, true, ""));
    EXPECT_EQ(stats.images, 1u);
    EXPECT_LE(stats.status, 1);
    // A sound disk really is copied (a row cut short may still be damaged).
    if (row.name.rfind("sound-", 0) == 0) {
      EXPECT_GT(stats.files_written, 0u);
    }
  }
  for (const auto& row : fuzz::prompt_rows()) {
    SCOPED_TRACE("prompt row " + row.name);
    const fuzz::DriverStats stats = fuzz::run_driver(
        fuzz::driver_input(fuzz::prompt_image(), false, std::string(row.bytes.begin(), row.bytes.end())));
    EXPECT_EQ(stats.status, 0);
  }
}

// What the fuzzers found, each kept as a test of what the fix does.

// Two entries of one name would make one host path twice: the second would
// silently replace the first. It is reported and left out.
TEST(FuzzFindings, SecondEntryOfTheSameNameIsReportedNotWrittenOver) {
  ShellRig rig;
  FatBuilder disk;
  disk.add_file(0, "TWIN.TXT", "first\r\n");
  disk.add_file(0, "TWIN.TXT", "second\r\n");
  const std::uint16_t d = disk.add_dir(0, "TWIN");
  disk.add_file(d, "IN.TXT", "in\r\n");
  disk.add_dir(0, "TWIN");
  rig.host.images["A.IMG"] = disk.image();
  const std::string out = rig.run("A.IMG", "copy * out\nend\n");
  EXPECT_NE(out.find("\"TWIN.TXT\" has the same name as an entry before it; not copied.\n"), std::string::npos) << out;
  EXPECT_NE(out.find("\"TWIN\" has the same name as an entry before it; not copied.\n"), std::string::npos) << out;
  ASSERT_EQ(rig.host.tree.files.count("out/TWIN.TXT"), 1u);
  const auto& bytes = rig.host.tree.files["out/TWIN.TXT"].bytes;
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "first\r\n");
  EXPECT_EQ(rig.host.tree.files.count("out/TWIN/IN.TXT"), 1u);
}

// Names that differ only in a '/' or NUL byte become the same host name.
TEST(FuzzFindings, NamesThatBecomeOneHostNameAreCopiedOnce) {
  ShellRig rig;
  FatBuilder disk;
  disk.add_file(0, "A/B.TXT", "slash\r\n");
  disk.add_file(0, "A_B.TXT", "underscore\r\n");
  rig.host.images["A.IMG"] = disk.image();
  const std::string out = rig.run("A.IMG", "copy * out\nend\n");
  EXPECT_NE(out.find("\"A_B.TXT\" has the same name as an entry before it; not copied.\n"), std::string::npos) << out;
  const auto& bytes = rig.host.tree.files["out/A_B.TXT"].bytes;
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "slash\r\n");
}

// Directories that share their clusters, level after level, have no loop
// but exponentially many paths: 16 entries a level, 8 levels. Each
// directory is copied once; every other entry that reaches it is reported.
TEST(FuzzFindings, DirectoriesSharingClustersAreCopiedOnce) {
  ShellRig rig;
  FatBuilder disk;
  std::vector<std::uint16_t> levels;
  for (int level = 0; level < 9; ++level) levels.push_back(disk.allocate(1));
  for (std::size_t level = 0; level + 1 < levels.size(); ++level)
    for (std::size_t k = 0; k < 16; ++k)
      disk.put_entry(levels[level], k, make_entry("D" + std::to_string(k), 0x10, 0, 0, levels[level + 1], 0));
  disk.add_raw_entry(0, make_entry("FAN", 0x10, 0, 0, levels.front(), 0));
  const std::uint16_t last = disk.allocate(1);
  disk.write_cluster(last, "last\r\n");
  disk.put_entry(levels.back(), 0, make_entry("LAST.TXT", 0x20, 0, 0, last, 6));
  rig.host.images["A.IMG"] = disk.image();
  const std::string out = rig.run("A.IMG", "copy * out\nend\n");
  std::string path = "out/FAN/";
  for (int level = 0; level < 8; ++level) path += "D0/";
  EXPECT_EQ(rig.host.tree.files.count(path + "LAST.TXT"), 1u);
  EXPECT_EQ(rig.host.tree.files.size(), 1u);
  EXPECT_EQ(rig.host.tree.dirs.size(), 9u);
  EXPECT_NE(out.find("\"D1\" shares its clusters with a directory copied before it; not copied.\n"), std::string::npos)
      << out;
}

// Clusters of 512 KiB (the largest a plausible parameter block gives)
// past the end of the image and sizes of nearly 2 GiB that the chain
// covers: each file is a hole with its size, reported as damaged, and none
// of it is read into the copy buffer, so that sixteen of them take no time.
TEST(FuzzFindings, FilesWhollyPastTheImageEndAreHolesWithoutReading) {
  ShellRig rig;
  FatBuilder disk(BuildGeometry{4096, 128, 1, 1, 16, 2, 4, 0xF8});
  constexpr std::uint16_t kLast = 4001;
  constexpr std::uint32_t kSize = (kLast - 1u) * 4096u * 128u;
  disk.declare_total_sectors((kLast + 1u) * 128u);
  for (std::uint16_t c = 2; c < kLast; ++c) disk.set_fat(c, static_cast<std::uint16_t>(c + 1));
  disk.set_fat(kLast, 0xFFF);
  for (int k = 0; k < 16; ++k)
    disk.add_raw_entry(0, make_entry("HUGE" + std::to_string(k) + ".DAT", 0x20, 0, 0, 2, kSize));
  std::vector<std::uint8_t> image = disk.image();
  while (!image.empty() && image.back() == 0) image.pop_back();
  rig.host.images["A.IMG"] = image;
  const std::string out = rig.run("A.IMG", "copy * out\nend\n");
  ASSERT_EQ(rig.host.tree.files.size(), 16u);
  for (const auto& [path, f] : rig.host.tree.files) {
    EXPECT_EQ(f.size, kSize) << path;
    EXPECT_TRUE(f.bytes.empty()) << path;
  }
  EXPECT_NE(out.find("\"HUGE15.DAT\" "), std::string::npos);
  EXPECT_NE(out.find("damaged: part of the file is not in the image\n"), std::string::npos) << out;
}

}  // namespace
}  // namespace brv::testing
