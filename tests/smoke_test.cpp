/*
 * Drives the program in two ways: a FAT disk built in memory is listed through ShellRig, and a run
 * with no arguments must give status 2 and the usage text.
 */
#include <gtest/gtest.h>

#include "tests/support/fat_builder.h"
#include "tests/support/harness.h"

namespace brv::testing {
namespace {

TEST(Smoke, SampleImageOpensAndListsAtThePrompt) {
  ShellRig rig;
  FatBuilder disk;
  disk.add_file(0, "README.TXT", "hello\r\n", dos_date(1995, 3, 3), dos_time(12, 34, 0));
  rig.host.images["A.IMG"] = disk.image();
  const std::string out = rig.run("A.IMG", "dir\nend\n");
  // The 7 is the size of hello plus CR and LF.
  EXPECT_NE(out.find("README   TXT        7 95-03-03   12:34\n"), std::string::npos) << out;
}

TEST(Smoke, BinaryShowsUsageWithoutArguments) {
  const auto r = run_brv({}, "");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.out.find("使い方"), std::string::npos);
}

}  // namespace
}  // namespace brv::testing
