/*
 * Checks how command-line arguments become an Options value, and how a run's outcome becomes an
 * exit status and a summary line. Each table-driven test walks rows that pair an input with the
 * expected result, calls parse_options, status_after_images or extract_summary, and compares what
 * comes back. The parsing tables list only what a user would type, so their loops put a program
 * name in front before parsing. Rows are independent of each other: each call starts from fresh
 * arguments or a fresh record.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "driver/options.h"
#include "driver/run.h"

namespace brv::testing {
namespace {

// Rows fill this by position, so the field order is part of every row: swapping two of the five
// flags would still compile and test the wrong option.
struct OptionsCase {
  std::vector<std::string> args;  // without the program name
  bool help;
  bool extract;
  bool force_2hd;
  bool force_dcu;
  bool never_overwrite;
  std::string dest;
  // Arguments without a leading dash, in the order typed. One with a dash is left out even when it
  // matches no option, as "-x" and "-2x" show.
  std::vector<std::string> images;
};

// A pass over every argument for each option: "-h", "-e*", "-2", "-d",
// "-n". Case folds for the option letter only; whatever follows "-e" is kept
// as typed.
TEST(Options, APassOverEveryArgumentForEachOption) {
  // The last "-e" decides the destination, even a bare one: "-eA:/OUT" then "-e" ends with "".
  // Text after "-e" belongs to it, so "-e-h" gives the destination "-h" and no help. The other
  // letters must stand alone: "-nx" and "-2x" set nothing.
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
    // Rows have no names, so a failure shows the arguments themselves, quoted to keep their
    // boundaries visible.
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

// -pN chooses disk N, from 1; the last -p wins, and an N that is no such
// number chooses nothing.
TEST(Options, DiskChosenByP) {
  struct Row {
    std::vector<std::string> args;
    // 0 means that no disk was chosen, which is unambiguous because disks count from 1.
    std::size_t volume;
  };
  // All that follows "-p" must be a number: "-p2x" gives 0, not 2. Two digits pass, as in "-p12",
  // but "-p9999999" is out of range and also gives 0.
  const Row rows[] = {
      {{"A.D88"}, 0},     {{"-p2", "A.D88"}, 2}, {{"-P1", "A.D88"}, 1},   {{"-p3", "-p1", "A"}, 1},
      {{"-p", "A"}, 0},   {{"-p0", "A"}, 0},     {{"-px", "A"}, 0},       {{"-p2x", "A"}, 0},
      {{"-p-1", "A"}, 0}, {{"-p12", "A"}, 12},   {{"-p9999999", "A"}, 0},
  };
  for (const auto& row : rows) {
    std::vector<std::string> args{"brv"};
    args.insert(args.end(), row.args.begin(), row.args.end());
    // front() needs a row with at least one argument.
    EXPECT_EQ(parse_options(args).opt_volume, row.volume) << row.args.front();
  }
}

// Argument 0 is the program, whatever it is called.
TEST(Options, ProgramNameIsNeverAnOption) {
  // Here "-h" stands at index 0, with no program name before it, so it must be skipped.
  EXPECT_FALSE(parse_options({"-h", "IMG"}).opt_help);
  const Options o = parse_options({"-eX"});
  EXPECT_FALSE(o.opt_extract);
  EXPECT_EQ(o.extract_dest, "");
  EXPECT_TRUE(parse_options({"IMG"}).image_arguments.empty());
}

// With -e every report makes the status 1; without, only a missing image.
TEST(ExitStatus, AfterTheLastImage) {
  struct Row {
    bool extract, missing, had_failure, copies_reported;
    int status;
  };
  // The third and seventh rows differ only in extract: the same failure gives 0 without it and 1
  // with it.
  const Row rows[] = {
      {false, false, false, false, 0}, {false, true, false, false, 1}, {false, false, true, false, 0},
      {false, false, false, true, 0},  {true, false, false, false, 0}, {true, true, false, false, 1},
      {true, false, true, false, 1},   {true, false, false, true, 1},  {true, true, true, true, 1},
  };
  for (const auto& row : rows) {
    const RunRecord record{row.missing, row.had_failure, row.copies_reported};
    EXPECT_EQ(status_after_images(row.extract, record), row.status)
        << "extract " << row.extract << ", missing " << row.missing << ", failure " << row.had_failure << ", reported "
        << row.copies_reported;
  }
}

TEST(ExitStatus, TheSummaryOfAnExtraction) {
  struct Row {
    std::uint64_t copied, damaged, not_copied;
    const char* line;
  };
  // The last row guards the counter width: a signed conversion would print UINT64_MAX as -1, and a
  // cut to 32 bits would turn 1ull << 32 into 0. The wording stays "files" for a count of 1.
  const Row rows[] = {
      {0, 0, 0, "brv: 0 files copied, 0 damaged, 0 not copied\n"},
      {1, 0, 0, "brv: 1 files copied, 0 damaged, 0 not copied\n"},
      {12, 3, 4, "brv: 12 files copied, 3 damaged, 4 not copied\n"},
      {UINT64_MAX, UINT64_MAX - 1, 1ull << 32,
       "brv: 18446744073709551615 files copied, 18446744073709551614 damaged, 4294967296 not copied\n"},
  };
  for (const auto& row : rows) {
    CopyRecord copies;
    copies.copied = row.copied;
    copies.damaged = row.damaged;
    copies.not_copied = row.not_copied;
    EXPECT_EQ(extract_summary(copies), row.line);
  }
}

}  // namespace
}  // namespace brv::testing

namespace brv::testing {
namespace {

// Unlike "-H", "--HELP" is not folded to lower case and counts as unknown. The first unknown
// stays, so "--zap" does not replace "--frob", whereas a later "-e" or "-p" does replace an
// earlier one. A bare "--" and the single-dash "-x" are not recorded as unknown.
TEST(Options, LongOptionsAreSpeltExactlyAndTheFirstUnknownIsKept) {
  const struct {
    std::vector<std::string> args;
    bool help, version;
    std::string unknown;
  } rows[] = {
      {{"--help"}, true, false, ""},
      {{"--version", "A.IMG"}, false, true, ""},
      {{"--HELP"}, false, false, "--HELP"},
      {{"--frob", "--zap"}, false, false, "--frob"},
      {{"--", "-x", "A.IMG"}, false, false, ""},
  };
  for (const auto& row : rows) {
    std::vector<std::string> args{"brv"};
    args.insert(args.end(), row.args.begin(), row.args.end());
    const Options o = parse_options(args);
    // Index 1 is the row's first argument, after the program name, so each row needs at least one.
    EXPECT_EQ(o.opt_help, row.help) << args[1];
    EXPECT_EQ(o.opt_version, row.version) << args[1];
    EXPECT_EQ(o.unknown_long_option, row.unknown) << args[1];
  }
}

}  // namespace
}  // namespace brv::testing
