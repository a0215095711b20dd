// Every container around one 2HD disk: `brv -e` of the container gives what
// mcopy -s -m (mtools) takes out of the raw disk inside, names, bytes and
// modification times.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/d88_builder.h"
#include "tests/support/dcu_builder.h"
#include "tests/support/dim_builder.h"
#include "tests/support/fat_builder.h"
#include "tests/support/fdd_builder.h"
#include "tests/support/fdi_builder.h"
#include "tests/support/harness.h"
#include "tests/support/host_trees.h"
#include "tests/support/nfd_builder.h"
#include "tests/support/test_data.h"

namespace brv::testing {
namespace {

namespace fs = std::filesystem;

// The tree holds a file two directories down and an empty one. LONG.DOC has 40 * 1024 + 17 = 40977
// bytes, so it takes more than one sector and ends 17 bytes into its last. Seconds are even
// because a DOS time counts them in steps of two; 23:59:58 is the latest it can hold.
std::vector<std::uint8_t> disk_with_a_tree() {
  FatBuilder disk;
  disk.add_file(0, "README.TXT", "read me\r\n", dos_date(1994, 4, 4), dos_time(4, 4, 4));
  const std::uint16_t docs = disk.add_dir(0, "DOCS", dos_date(1993, 3, 3), dos_time(3, 3, 2));
  disk.add_file(docs, "LONG.DOC", contents_of(40 * 1024 + 17, 5), dos_date(1995, 5, 5), dos_time(5, 5, 6));
  const std::uint16_t sub = disk.add_dir(docs, "SUB", dos_date(1992, 2, 2), dos_time(2, 2, 2));
  disk.add_file(sub, "DEEP.TXT", "deep", dos_date(1991, 1, 1), dos_time(1, 1, 0));
  disk.add_file(0, "EMPTY.DAT", "", dos_date(1990, 12, 31), dos_time(23, 59, 58));
  return disk.image();
}

TEST(ContainerInterop, EveryContainerGivesWhatMcopyTakesFromTheRawDisk) {
  // mcopy supplies the reference, so without it there is nothing to compare with and the test is
  // skipped, not failed.
  if (access("/usr/bin/mcopy", X_OK) != 0) GTEST_SKIP() << "mcopy (mtools) is not installed";
  const std::string dir = make_temp_dir();
  const std::vector<std::uint8_t> raw = disk_with_a_tree();
  write_file(dir + "/RAW.IMG", raw);
  fs::create_directories(dir + "/mcopy");
  // -s goes into subdirectories and -m keeps modification times.
  ASSERT_EQ(run_mcopy({"-s", "-m", "-i", dir + "/RAW.IMG", "::*", dir + "/mcopy/"}, dir), 0);
  const auto reference = tree_of(dir + "/mcopy");
  // Guards against an empty or shallow reference, which an extraction with the same gap would
  // equal.
  ASSERT_EQ(reference.count("DOCS/SUB/DEEP.TXT"), 1u);

  NfdOptions r1;
  r1.r1 = true;
  const std::vector<std::pair<std::string, std::vector<std::uint8_t>>> images = {
      {"DISK.FDI", fdi_image(raw)},
      {"DISK.DIM", dim_image(raw)},
      {"DISK.FDD", fdd_image(raw)},
      {"DISK.D88", d88_image(raw)},
      {"DISK.NFD", nfd_image(raw)},
      {"DISK1.NFD", nfd_image(raw, r1)},
      {"DISK.DCU", dcu_image(raw, DcuTracks::every)},
      {"USED.DCU", dcu_image(raw, DcuTracks::used_only)},
      {"DISK.HDM", raw},
  };
  for (const auto& [name, bytes] : images) {
    SCOPED_TRACE(name);
    // Named as a plain image, so only the content tells the container.
    const std::string path = dir + "/" + name + ".img";
    write_file(path, bytes);
    // One output directory for each container, so that files left by one cannot fill a gap in the
    // next.
    const std::string out = dir + "/out-" + name;
    const ProcessResult r = run_brv({"-e" + out, path}, "", {"LC_ALL=C.UTF-8", "LANGUAGE=ja_JP.UTF-8", "TZ=UTC"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    // The whole trees are compared: an extra file fails just as a missing one does.
    EXPECT_EQ(tree_of(out), reference);
  }
}

}  // namespace
}  // namespace brv::testing
