#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/options.h"

namespace brv::testing {
namespace {

struct OptionsCase {
  std::vector<std::string> args;  // without the program name
  bool help;
  bool extract;
  bool force_2hd;
  bool force_dcu;
  bool never_overwrite;
  std::string dest;
  std::vector<std::string> images;
};

// Five passes over every argument: "-h", "-e*", "-2", "-d", "-n". Case folds
// for the option letter only; whatever follows "-e" is kept as typed.
TEST(Options, FivePassesOverEveryArgument) {
  const OptionsCase cases[] = {
      {{}, false, false, false, false, false, "", {}},
      {{"-e"}, false, true, false, false, false, "", {}},
      {{"-h", "DISK.DCU"}, true, false, false, false, false, "", {"DISK.DCU"}},
      {{"-H", "DISK.DCU"}, true, false, false, false, false, "", {"DISK.DCU"}},
      {{"-hx", "DISK.DCU"}, false, false, false, false, false, "", {"DISK.DCU"}},
      {{"-x", "DISK.DCU"}, false, false, false, false, false, "", {"DISK.DCU"}},
      {{"DISK.DCU", "-e"}, false, true, false, false, false, "", {"DISK.DCU"}},
      {{"-eA:/OUT", "-eB:", "X.DCU"}, false, true, false, false, false, "B:", {"X.DCU"}},
      {{"-eA:/OUT", "X.DCU", "-e"}, false, true, false, false, false, "", {"X.DCU"}},
      {{"-Eb:/out/", "X.DCU"}, false, true, false, false, false, "b:/out/", {"X.DCU"}},
      {{"-eD:\\soft\\", "X.DCU"}, false, true, false, false, false, "D:\\soft\\", {"X.DCU"}},
      {{"-e-h", "X.DCU"}, false, true, false, false, false, "-h", {"X.DCU"}},
      {{"X.DCU", "-2", "-D"}, false, false, true, true, false, "", {"X.DCU"}},
      {{"-2x", "-dd", "-", "--", "X.DCU"}, false, false, false, false, false, "", {"X.DCU"}},
      {{"-d", "-h", "-e/tmp/x", "-2", "X"}, true, true, true, true, false, "/tmp/x", {"X"}},
      {{"-n", "X.DCU"}, false, false, false, false, true, "", {"X.DCU"}},
      {{"X.DCU", "-N", "-eout"}, false, true, false, false, true, "out", {"X.DCU"}},
      {{"-nx", "-en", "-n-", "X.DCU"}, false, true, false, false, false, "n", {"X.DCU"}},
      {{"A.DCU", "-2", "b/B.IMG", "C.DCU"}, false, false, true, false, false, "", {"A.DCU", "b/B.IMG", "C.DCU"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args{"brv"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    std::string shown;
    for (const auto& a : c.args) shown += "'" + a + "' ";
    const Options o = parse_options(args);
    EXPECT_EQ(o.opt_help, c.help) << shown;
    EXPECT_EQ(o.opt_extract, c.extract) << shown;
    EXPECT_EQ(o.opt_force_2hd, c.force_2hd) << shown;
    EXPECT_EQ(o.opt_force_dcu, c.force_dcu) << shown;
    EXPECT_EQ(o.opt_never_overwrite, c.never_overwrite) << shown;
    EXPECT_EQ(o.extract_dest, c.dest) << shown;
    EXPECT_EQ(o.image_arguments, c.images) << shown;
  }
}

// Argument 0 is the program, whatever it is called.
TEST(Options, ProgramNameIsNeverAnOption) {
  EXPECT_FALSE(parse_options({"-h", "IMG"}).opt_help);
  const Options o = parse_options({"-eX"});
  EXPECT_FALSE(o.opt_extract);
  EXPECT_EQ(o.extract_dest, "");
  EXPECT_TRUE(parse_options({"IMG"}).image_arguments.empty());
}

}  // namespace
}  // namespace brv::testing
