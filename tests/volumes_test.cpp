// Images that hold several disks: each disk in turn, as an image of its
// own, under its own heading; -e writes disk N under DEST/N/; -pN takes
// only disk N.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/d88_builder.h"
#include "tests/support/fat_builder.h"
#include "tests/support/harness.h"
#include "tests/support/test_data.h"

namespace brv::testing {
namespace {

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
  std::vector<std::uint8_t> file = d88_image(first.image(), a);
  const std::vector<std::uint8_t> more = d88_image(second.image(), b);
  file.insert(file.end(), more.begin(), more.end());
  const std::string dir = make_temp_dir();
  write_file(dir + "/GAME.D88", file);
  return dir;
}

TEST(Volumes, ExtractionWritesEachDiskUnderItsNumber) {
  const std::string dir = two_disk_folder();
  const ProcessResult r = run_brv({"-eout", "GAME.D88"}, "", kUtf8, dir);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(read_all(dir + "/out/1/ONE.TXT"), "first disk");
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
  EXPECT_EQ(read_all(dir + "/out/TWO.TXT"), "second disk");
  EXPECT_EQ(read_all(dir + "/out/SAME.TXT"), "from disk 2");
  EXPECT_EQ(count_of(r.out, "brv : GAME.D88"), 1u) << r.out;
  EXPECT_NE(r.out.find("Disk 2 of 2: GAME B\n"), std::string::npos) << r.out;

  const ProcessResult none = run_brv({"-p3", "-eout3", "GAME.D88"}, "", kUtf8, dir);
  EXPECT_EQ(none.status, 1) << none.out << none.err;
  EXPECT_NE(none.out.find("GAME.D88: no disk 3 in this image, which holds 2\n"), std::string::npos) << none.out;
}

// At the prompt, close goes on to the next disk; end ends them all.
TEST(Volumes, CloseAtThePromptGoesOnToTheNextDisk) {
  const std::string dir = two_disk_folder();
  const ProcessResult r = run_brv({"GAME.D88"}, "dir\nclose\ndir\nclose\n", kUtf8, dir);
  EXPECT_EQ(r.status, 0) << r.err;
  const std::size_t one = r.out.find("ONE      TXT");
  const std::size_t second_heading = r.out.find("Disk 2 of 2");
  const std::size_t two = r.out.find("TWO      TXT");
  ASSERT_NE(one, std::string::npos) << r.out;
  ASSERT_NE(two, std::string::npos) << r.out;
  EXPECT_LT(one, second_heading);
  EXPECT_LT(second_heading, two);

  const ProcessResult ended = run_brv({"GAME.D88"}, "end\n", kUtf8, dir);
  EXPECT_EQ(ended.out.find("Disk 2 of 2"), std::string::npos) << ended.out;
}

}  // namespace
}  // namespace brv::testing
