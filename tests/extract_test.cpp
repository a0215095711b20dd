// The extractor, the cluster run copier and the spinner, driven in memory: a disk made by
// the builder, the console into a string, and the host tree in memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "console/spinner.h"
#include "extract/copy_run.h"
#include "extract/extract_files.h"
#include "host/image_file.h"
#include "image/fat_file_runs.h"
#include "image/image_state.h"
#include "tests/support/fat_builder.h"
#include "tests/support/harness.h"
#include "tests/support/hostile_cases.h"
#include "tests/support/test_data.h"

namespace brv::testing {
namespace {

// ---------------------------------------------------------------------------
// Helpers

std::string rep(std::string_view piece, int times) {
  // Joins `times` copies of `piece`. A count of zero or less gives an empty string, since the loop
  // never runs.
  std::string s;
  for (int i = 0; i < times; ++i) s += piece;
  return s;
}

// One extraction into the in-memory host tree.
struct Extraction {
  // The console is built on `out` before the body sets `out.terminal`, so the flag has its effect
  // when something is printed, not when the console is made. `disk` is moved into the file system,
  // which leaves the caller's builder free for another extraction.
  explicit Extraction(std::vector<std::uint8_t> disk, bool sjis_terminal = true, bool on_terminal = false)
      : console(out, in, sjis_terminal), fs(fs_from(std::move(disk))) {
    out.terminal = on_terminal;
  }

  // Extracts what matches `pattern` in directory `dir` into `tree`, with `prefix` in front of each
  // path kept there. The console is finished before returning, so `out.text` holds the full output
  // by the time a test compares it. The result is that of extract_files, whatever was printed.
  bool copy(std::string_view pattern = "*", std::uint16_t dir = kRootCluster, const std::string& prefix = "./") {
    auto dest = memory_destination(tree, prefix);
    const bool ok = extract_files(fs, console, pattern, DirectoryId{dir}, *dest);
    console.finish();
    return ok;
  }

  // The paths come back with their destination prefix and in sorted order, so a test compares the
  // whole set at once and an extra file fails it as surely as a missing one.
  std::set<std::string> files() const {
    std::set<std::string> s;
    for (const auto& [path, f] : tree.files) s.insert(path);
    return s;
  }
  std::set<std::string> dirs() const {
    std::set<std::string> s;
    for (const auto& [path, t] : tree.dirs) s.insert(path);
    return s;
  }
  // A path that was never written makes at() throw, so the test fails there instead of comparing
  // against an empty string.
  std::string bytes(const std::string& path) const {
    const auto& b = tree.files.at(path).bytes;
    return {b.begin(), b.end()};
  }

  // Members are built in this order: `console` is constructed from `out` and `in`, so both must
  // stay declared above it.
  StringSink out;
  ScriptInput in;
  Console console;
  FatFileSystem fs;
  MemoryTree tree;
};

// ---------------------------------------------------------------------------
// The spinner

struct StepRow {
  // One call of spinner_step: the counter handed in, the exact bytes expected on a terminal, and
  // the counter left behind.
  int before;
  const char* printed;
  int after;
};

TEST(Spinner, EachStepPrintsItsGlyphAndAdvancesOnATerminalOnly) {
  // Each glyph serves four counter values, and the rows take the first and last of each group: 4
  // and 7 both give 0xA1, 8 is already 'o'. The glyph is followed by a cursor-left so the next one
  // overwrites it. At 24 the '*' is printed without that move, so it stays on the line, and the
  // counter returns to 0.
  const StepRow rows[] = {
      {0, ".\033[1D", 1},   {3, ".\033[1D", 4},   {4, "\xA1\033[1D", 5}, {7, "\xA1\033[1D", 8}, {8, "o\033[1D", 9},
      {11, "o\033[1D", 12}, {12, "O\033[1D", 13}, {15, "O\033[1D", 16},  {16, "0\033[1D", 17},  {19, "0\033[1D", 20},
      {20, "@\033[1D", 21}, {23, "@\033[1D", 24}, {24, "*", 0},
  };
  for (const auto& row : rows) {
    // Off a terminal nothing is printed, yet the counter must move exactly as it does on one.
    for (const bool terminal : {true, false}) {
      StringSink out;
      out.terminal = terminal;
      ScriptInput in;
      Console console(out, in, true);
      int counter = row.before;
      spinner_step(console, counter);
      EXPECT_EQ(out.text, terminal ? row.printed : "") << "counter " << row.before;
      EXPECT_EQ(counter, row.after) << "counter " << row.before;
    }
  }
}

// The erase after a file's last step: only a glyph left under the cursor
// goes, and only on a terminal.
TEST(Spinner, TheEndErasesTheLastGlyphOnATerminal) {
  // A counter of 24 still has the last '@' under the cursor, so it is erased. A counter of 0 means
  // that no step was taken or that the last one printed '*', which the cursor has already passed;
  // erasing would then be pointless.
  const struct {
    int counter;
    bool terminal;
    const char* printed;
  } rows[] = {{1, true, "\033[K"}, {24, true, "\033[K"}, {0, true, ""}, {1, false, ""}, {0, false, ""}};
  for (const auto& row : rows) {
    StringSink out;
    out.terminal = row.terminal;
    ScriptInput in;
    Console console(out, in, true);
    spinner_end(console, row.counter);
    EXPECT_EQ(out.text, row.printed) << row.counter << (row.terminal ? " on a terminal" : " in a pipe");
  }
}

// In a pipe or a file each copied file's line is its quoted name, the
// damage note if any and the line end: no escape sequence at all.
TEST(Spinner, APipeGetsTheNameTheNoteAndTheLineEndOnly) {
  FatBuilder disk;
  disk.add_file(0, "SIXTY.DAT", contents_of(60 * kClusters2hd, 1));
  const std::uint16_t first = put_data(disk, contents_of(kClusters2hd, 2));
  // The size claims three clusters, but the data written for the entry fills one, so the chain
  // ends early and the line carries the damage note.
  disk.add_raw_entry(0,
                     make_entry("SHORT.DAT", 0x20, dos_date(1995, 1, 1), dos_time(1, 2, 4), first, 3 * kClusters2hd));
  for (const bool sjis_terminal : {true, false}) {
    Extraction x(disk.image(), sjis_terminal);
    x.copy();
    EXPECT_EQ(x.out.text, "\"SIXTY.DAT\" \n\"SHORT.DAT\" " + chain_short_line());
    EXPECT_EQ(x.out.text.find('\033'), std::string::npos);
  }
}

TEST(Spinner, SixtyClusterFileLineIsByteExact) {
  FatBuilder disk;
  const std::string data = contents_of(60 * kClusters2hd, 1);
  disk.add_file(0, "SIXTY.DAT", data);
  Extraction x(disk.image(), true, true);
  ASSERT_TRUE(x.copy());

  // One full cycle is 25 steps: six glyphs four times each, then a '*' that stays. Sixty clusters
  // make two cycles and ten steps more, which are four '.', four 0xA1 and two 'o'. The counter
  // ends at 10, so spinner_end adds the erase before the line end.
  const std::string cycle = rep(".\033[1D", 4) + rep("\xA1\033[1D", 4) + rep("o\033[1D", 4) + rep("O\033[1D", 4) +
                            rep("0\033[1D", 4) + rep("@\033[1D", 4) + "*";
  const std::string expected =
      "\"SIXTY.DAT\" " + cycle + cycle + rep(".\033[1D", 4) + rep("\xA1\033[1D", 4) + rep("o\033[1D", 2) + "\033[K\n";
  EXPECT_EQ(x.out.text, expected);
  EXPECT_EQ(count_of(x.out.text, "*"), 2u);
  // The last glyph, 'o', is erased once the file is done.
  ASSERT_GE(x.out.text.size(), 9u);
  // Nine bytes are one glyph, four for the cursor-left, three for the erase and one for the line
  // end.
  EXPECT_EQ(x.out.text.substr(x.out.text.size() - 9), "o\033[1D\033[K\n");
  EXPECT_EQ(x.bytes("./SIXTY.DAT"), data);
}

TEST(Spinner, UtfEightTerminalGetsTheHalfWidthFullStop) {
  FatBuilder disk;
  disk.add_file(0, "SIXTY.DAT", contents_of(60 * kClusters2hd, 2));
  Extraction x(disk.image(), /*sjis_terminal=*/false, /*on_terminal=*/true);
  ASSERT_TRUE(x.copy());
  EXPECT_EQ(x.out.text, "\"SIXTY.DAT\" " + as_utf8_terminal(spinner_on_terminal(60)) + "\n");
  EXPECT_NE(x.out.text.find("\xEF\xBD\xA1\033[1D"), std::string::npos);
  // No lone 0xA1 byte: every one is the tail of U+FF61.
  for (std::size_t i = 0; i < x.out.text.size(); ++i) {
    if (x.out.text[i] == '\xA1') {
      // The check for `i >= 2` comes first because `i - 2` would otherwise wrap round to a huge
      // position, for which compare() throws.
      EXPECT_TRUE(i >= 2 && x.out.text.compare(i - 2, 3, "\xEF\xBD\xA1") == 0) << i;
    }
  }
}

TEST(Spinner, CounterCarriesAcrossRunsOfALargeFile) {
  // More clusters than one run of the copy buffer holds.
  const std::uint32_t per_run = kRunBytes / kClusters2hd;
  // The 76 clusters beyond one run force a second one. If the counter started again with it, the
  // glyphs after the first run would no longer match those of one unbroken count.
  const int clusters = static_cast<int>(per_run) + 76;
  FatBuilder disk;
  // Taking 300 bytes off makes the file end inside its last cluster. That cluster still counts as
  // a full spinner step, but the host file must stop at the exact size.
  const std::string data = contents_of(static_cast<std::size_t>(clusters) * kClusters2hd - 300, 3);
  disk.add_file(0, "LARGE.BIN", data);
  Extraction x(disk.image(), true, true);
  ASSERT_TRUE(x.copy());
  EXPECT_EQ(x.out.text, "\"LARGE.BIN\" " + spinner_on_terminal(clusters) + "\n");
  EXPECT_EQ(x.tree.files.at("./LARGE.BIN").size, data.size());
  EXPECT_EQ(x.bytes("./LARGE.BIN"), data);
}

TEST(Spinner, SizeExactlyOneRunNeedsNoFurtherRead) {
  const std::uint32_t per_run = kRunBytes / kClusters2hd;
  FatBuilder disk;
  const std::string data = contents_of(std::size_t{per_run} * kClusters2hd, 4);
  disk.add_file(0, "RUN.BIN", data);
  disk.add_file(0, "NEXT.TXT", "next");
  Extraction x(disk.image(), true, true);
  ASSERT_TRUE(x.copy());
  // The second file's line opens with '.', the glyph of counter 0, so the count begins afresh for
  // each file. A further read after the full run would show as an extra glyph before the first
  // line end.
  EXPECT_EQ(x.out.text,
            "\"RUN.BIN\" " + spinner_on_terminal(static_cast<int>(per_run)) + "\n\"NEXT.TXT\" .\033[1D\033[K\n");
  EXPECT_EQ(x.bytes("./RUN.BIN"), data);
  EXPECT_EQ(x.bytes("./NEXT.TXT"), "next");
}

TEST(Spinner, SizeExactlyWholeClustersReadsNoMore) {
  FatBuilder disk;
  const std::string data = contents_of(3 * kClusters2hd, 5);
  disk.add_file(0, "THREE.BIN", data);
  Extraction x(disk.image(), true, true);
  ASSERT_TRUE(x.copy());
  // Three clusters give three steps: with no remainder in the size, there must be no fourth step
  // for a last piece of zero bytes.
  EXPECT_EQ(x.out.text, "\"THREE.BIN\" " + spinner_on_terminal(3) + "\n");
  EXPECT_EQ(x.bytes("./THREE.BIN"), data);
}

TEST(Spinner, HundredByteFileReadsOneCluster) {
  FatBuilder disk;
  const std::string data = contents_of(100, 6);
  disk.add_file(0, "HUNDRED.TXT", data, dos_date(1991, 7, 8), dos_time(9, 10, 12));
  Extraction x(disk.image(), true, true);
  ASSERT_TRUE(x.copy());
  // A single step leaves the counter at 1, so the one '.' is printed, backed over and erased.
  EXPECT_EQ(x.out.text, "\"HUNDRED.TXT\" .\033[1D\033[K\n");
  const MemoryFile& f = x.tree.files.at("./HUNDRED.TXT");
  EXPECT_EQ(f.size, 100u);
  EXPECT_EQ(x.bytes("./HUNDRED.TXT"), data);
  EXPECT_EQ(f.date, dos_date(1991, 7, 8));
  EXPECT_EQ(f.time, dos_time(9, 10, 12));
  EXPECT_TRUE(f.finished);
}

TEST(Spinner, EmptyFileReadsNoClusterButKeepsItsTimes) {
  // Size 0 reads nothing, whatever its first cluster says.
  for (const std::uint16_t first : {std::uint16_t{0}, std::uint16_t{1}, std::uint16_t{2}}) {
    FatBuilder disk;
    const std::uint16_t data = put_data(disk, contents_of(5000, 7));
    // The loop value 2 stands for the real cluster just filled with data, while 0 and 1 go into
    // the entry as they are. The case with real data is the telling one: nothing may be read from
    // it, because the size is 0.
    disk.add_raw_entry(
        0, make_entry("EMPTY.TXT", 0x20, dos_date(1999, 12, 31), dos_time(23, 59, 58), first == 2 ? data : first, 0));
    Extraction x(disk.image());
    ASSERT_TRUE(x.copy());
    EXPECT_EQ(x.out.text, "\"EMPTY.TXT\" \n") << "first cluster " << first;
    ASSERT_EQ(x.tree.files.count("./EMPTY.TXT"), 1u);
    const MemoryFile& f = x.tree.files.at("./EMPTY.TXT");
    EXPECT_TRUE(f.bytes.empty());
    EXPECT_EQ(f.size, 0u);
    EXPECT_EQ(f.date, dos_date(1999, 12, 31));
    EXPECT_EQ(f.time, dos_time(23, 59, 58));
    // With no data written at all, the file must still be finished, since its date and time are
    // set all the same.
    EXPECT_TRUE(f.finished);
  }
}

struct GeometryRow {
  const char* what;
  BuildGeometry geometry;
  // Length of the test file in clusters, the last of which is only half filled.
  int clusters;
};

TEST(Spinner, RunsFollowTheClusterSizeOfEachGeometry) {
  // The counts are multiples of 25, for example 1100 = 44 * 25, so the counter comes back to 0 and
  // each line ends with a '*' and no erase. In the last row 300 clusters of 8 sectors take 2400 of
  // the 2880 sectors, which leaves room for the FATs and the root.
  const GeometryRow rows[] = {
      {"2HD", BuildGeometry::pc98_2hd(), 1100},
      {"720K, 2 sectors a cluster", BuildGeometry::dd_720k(), 700},
      {"1.44M, 512-byte clusters", BuildGeometry::hd_144m(), 2100},
      {"4 KiB clusters", BuildGeometry{512, 8, 1, 2, 224, 9, 2880, 0xF0}, 300},
  };
  for (const auto& row : rows) {
    FatBuilder disk(row.geometry);
    const std::size_t cs = disk.cluster_size();
    const std::string data = contents_of(static_cast<std::size_t>(row.clusters) * cs - cs / 2, 8);
    disk.add_file(0, "BIG.DAT", data);
    Extraction x(disk.image(), true, true);
    ASSERT_TRUE(x.copy()) << row.what;
    EXPECT_EQ(x.out.text, "\"BIG.DAT\" " + spinner_on_terminal(row.clusters) + "\n") << row.what;
    EXPECT_EQ(x.bytes("./BIG.DAT"), data) << row.what;
  }
}

// ---------------------------------------------------------------------------
// A chain's runs (image/fat_file_runs.h), each copied by copy_run

// A host file in memory that counts the calls that wrote it.
struct RunFile : HostFile {
  // The 0x5A fill marks the bytes that nobody has written, so a test can tell a stretch left alone
  // from one written with zeros.
  explicit RunFile(std::size_t size = 0, std::uint8_t fill = 0x5A) : bytes(size, fill) {}
  Result<void> write_at(std::uint64_t offset, std::span<const std::uint8_t> b) override {
    ++calls;
    // The file grows to reach the end of the write and never shrinks. A gap between the old end
    // and `offset` is filled with zeros.
    if (offset + b.size() > bytes.size()) bytes.resize(static_cast<std::size_t>(offset + b.size()));
    std::copy(b.begin(), b.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset));
    return {};
  }
  Result<std::uint64_t> copy_from(const ImageFile& image, std::uint64_t image_offset, std::uint64_t length,
                                  std::uint64_t offset) override {
    ++calls;
    // Room for the full length is made before reading, so when the image ends early the tail keeps
    // what it held, or zeros if it is new. The return value is the number of bytes the image gave,
    // which is how a short image shows.
    if (offset + length > bytes.size()) bytes.resize(static_cast<std::size_t>(offset + length));
    const std::size_t got = image.read_at(
        image_offset, std::span(bytes).subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(length)));
    return std::uint64_t{got};
  }
  // The requested size and time are ignored, so `bytes` stays exactly as the copying calls left
  // it.
  Result<void> finish(std::uint64_t, const LocalTime&) override { return {}; }
  void abandon() override {}
  std::vector<std::uint8_t> bytes;
  // Counts write_at and copy_from together; with one call for each run, it tells how many runs a
  // chain was split into.
  int calls = 0;
};

// What the runs of a piece of a chain did.
struct ChainCopy {
  std::uint32_t clusters = 0;  // clusters of the chain the runs took
  // Set once any run reaches past the image and then kept, whereas `written` is lost at the first
  // run that fails. With no runs at all they keep these starting values.
  bool beyond_image = false;
  bool written = true;
};

struct RunDisk {
  RunDisk() { out.terminal = true; }
  // Ten clusters, 'A' to 'J', one after another on the disk.
  static std::vector<Cluster> fill(FatBuilder& disk) {
    std::vector<Cluster> clusters;
    // The letters make the origin of each byte visible in the copy. The clusters are allocated one
    // by one, but the tests count on them being neighbours on the disk.
    for (int k = 0; k < 10; ++k) {
      const std::uint16_t c = disk.allocate(1);
      disk.write_cluster(c, std::string(kClusters2hd, static_cast<char>('A' + k)));
      clusters.push_back(c);
    }
    return clusters;
  }
  // Copies `count` clusters of `of` from position `first` to `file`, run by
  // run, and moves the spinner by the clusters they took.
  ChainCopy copy(const ImageState& from, std::span<const Cluster> of, std::uint32_t first, std::uint32_t count,
                 int& counter, RunFile& file) {
    ChainCopy r;
    // The runs hold their own shared copy of the chain, so `of` need not outlive this call. The
    // length is `count` whole clusters, and `first` is an index into the chain, not a cluster
    // number.
    FatFileRuns runs(from, std::make_shared<const std::vector<Cluster>>(of.begin(), of.end()),
                     std::uint64_t{count} * kClusters2hd, first);
    std::uint64_t offset = 0;
    while (const std::optional<FileRun> run = runs.next()) {
      const RunCopy c = copy_run(from.volume(), *run, file, offset);
      r.clusters += run->units;
      r.beyond_image = r.beyond_image || c.beyond_image;
      r.written = r.written && c.written;
      // The offset moves by the run's full length even when the image held less of it, so later
      // runs keep their place in the file. It starts from 0 whatever `first` is.
      offset += run->length;
    }
    // The steps are made together after the last run, with no spinner_end, so the expected texts
    // here carry no erase at the end.
    spinner_steps(console, counter, r.clusters);
    return r;
  }
  FatBuilder disk;
  // The initialisers run from top to bottom: the chain must be filled before the image is taken
  // from the disk, or the image would lack the letters.
  std::vector<Cluster> chain = fill(disk);
  ImageState image = image_from(disk.image());
  StringSink out;
  ScriptInput in;
  Console console{out, in, true};
};

TEST(SpinnerCopyRun, CountZeroCopiesAndPrintsNothing) {
  RunDisk d;
  RunFile file(kClusters2hd);
  int counter = 7;
  const ChainCopy r = d.copy(d.image, d.chain, 0, 0, counter, file);
  EXPECT_EQ(r.clusters, 0u);
  EXPECT_EQ(counter, 7);
  EXPECT_TRUE(d.out.text.empty());
  EXPECT_EQ(file.calls, 0);
  EXPECT_TRUE(std::all_of(file.bytes.begin(), file.bytes.end(), [](std::uint8_t b) { return b == 0x5A; }));
}

TEST(SpinnerCopyRun, ShortChainWritesOnlyWhatItHas) {
  RunDisk d;
  const std::vector<Cluster> three(d.chain.begin(), d.chain.begin() + 3);
  RunFile file(10 * kClusters2hd);
  int counter = 0;
  // Ten clusters are asked for and the chain has three; the copy ends quietly with the chain and
  // reports neither damage nor a failed write.
  const ChainCopy r = d.copy(d.image, three, 0, 10, counter, file);
  EXPECT_EQ(r.clusters, 3u);
  EXPECT_FALSE(r.beyond_image);
  EXPECT_TRUE(r.written);
  EXPECT_EQ(counter, 3);
  EXPECT_EQ(d.out.text, spinner_for(3));
  for (std::size_t i = 0; i < file.bytes.size(); ++i) {
    // Within the three clusters the letter follows from the position, 'A' for the first and 'C'
    // for the third. Everything after them must still hold the fill.
    const auto want = static_cast<std::uint8_t>(i < 3 * kClusters2hd ? 'A' + i / kClusters2hd : 0x5A);
    ASSERT_EQ(file.bytes[i], want) << "byte " << i;
  }
}

TEST(SpinnerCopyRun, FirstIndexBeyondTheChainCopiesNothing) {
  RunDisk d;
  RunFile file;
  int counter = 3;
  // Index 10 is the first one past a chain of ten, the smallest that finds nothing.
  const ChainCopy r = d.copy(d.image, d.chain, 10, 4, counter, file);
  EXPECT_EQ(r.clusters, 0u);
  EXPECT_EQ(counter, 3);
  EXPECT_TRUE(d.out.text.empty());
  EXPECT_EQ(file.calls, 0);
}

TEST(SpinnerCopyRun, StartsAtTheGivenChainPosition) {
  RunDisk d;
  RunFile file;
  int counter = 0;
  const ChainCopy r = d.copy(d.image, d.chain, 4, 2, counter, file);
  EXPECT_EQ(r.clusters, 2u);
  ASSERT_EQ(file.bytes.size(), 2u * kClusters2hd);
  // Chain index 4 is 'E', and it lands at the start of the file: the offset in the file does not
  // follow the position in the chain.
  EXPECT_EQ(file.bytes.front(), 'E');
  EXPECT_EQ(file.bytes.back(), 'F');
}

TEST(SpinnerCopyRun, CounterAtTwentyFourPrintsTheStarFirst) {
  RunDisk d;
  RunFile file;
  int counter = 24;
  d.copy(d.image, d.chain, 0, 2, counter, file);
  // The first step finds 24, prints '*' and sets 0; the second prints '.' and leaves 1.
  EXPECT_EQ(d.out.text, "*.\033[1D");
  EXPECT_EQ(counter, 1);
}

TEST(SpinnerCopyRun, CounterCarriesFromRunToRun) {
  RunDisk d;
  // The chain copied three times over, 10 clusters a run: 30 steps in all.
  std::vector<Cluster> long_chain;
  for (int i = 0; i < 3; ++i) long_chain.insert(long_chain.end(), d.chain.begin(), d.chain.end());
  RunFile file;
  int counter = 0;
  // Each call writes at offset 0 again, so only the counter links the three. Thirty steps are one
  // cycle of 25 and five more, hence the 5 below.
  for (std::uint32_t first = 0; first < 30; first += 10) d.copy(d.image, long_chain, first, 10, counter, file);
  EXPECT_EQ(d.out.text, spinner_for(30));
  EXPECT_EQ(counter, 5);
  // The first '*' comes with the 25th cluster, not with a run's.
  EXPECT_EQ(d.out.text.find('*'), spinner_for(24).size());
}

// Clusters that follow each other on the disk go in one call; a cluster
// elsewhere starts another.
TEST(SpinnerCopyRun, ClustersInARowGoInOneCall) {
  RunDisk d;
  RunFile whole;
  int counter = 0;
  d.copy(d.image, d.chain, 0, 10, counter, whole);
  EXPECT_EQ(whole.calls, 1);
  std::vector<Cluster> broken = d.chain;
  // Exchanging 'E' and 'H' breaks the row on both sides of each of them, while the file must still
  // follow the order of the chain and not that of the disk.
  std::swap(broken[4], broken[7]);
  RunFile parts;
  d.copy(d.image, broken, 0, 10, counter, parts);
  EXPECT_EQ(parts.calls, 5);  // A-D, H, F-G, E, I-J
  std::string want;
  for (const char c : std::string("ABCDHFGEIJ")) want += std::string(kClusters2hd, c);
  EXPECT_EQ(std::string(parts.bytes.begin(), parts.bytes.end()), want);
}

TEST(SpinnerCopyRun, ClustersPastTheImageEndStayHoles) {
  RunDisk d;
  std::vector<std::uint8_t> bytes = d.disk.image();
  // The cut leaves 'A' whole, 100 bytes of 'B' and nothing of 'C'. The three clusters are still
  // one run and one call, and the spinner counts all three although most of the data is absent.
  const std::uint64_t cut = d.disk.cluster_offset(static_cast<std::uint16_t>(d.chain[1])) + 100;
  bytes.resize(static_cast<std::size_t>(cut));
  const ImageState cut_image = image_from(bytes);
  RunFile file(3 * kClusters2hd, 0);
  int counter = 0;
  const ChainCopy r = d.copy(cut_image, d.chain, 0, 3, counter, file);
  EXPECT_EQ(r.clusters, 3u);
  EXPECT_TRUE(r.beyond_image);
  EXPECT_EQ(d.out.text, spinner_for(3));
  EXPECT_EQ(file.calls, 1);
  for (std::size_t i = 0; i < file.bytes.size(); ++i) {
    const auto want = static_cast<std::uint8_t>(i < kClusters2hd ? 'A' : i < kClusters2hd + 100 ? 'B' : 0);
    ASSERT_EQ(file.bytes[i], want) << "byte " << i;
  }
}

// An image cut right after a file's last byte holds the whole file, though
// not the slack of its last cluster; one byte less and the file is damaged.
TEST(ExtractCutAfterTheFile, OnlyTheBytesTheFileTakesCount) {
  FatBuilder disk;
  const std::string data = contents_of(2 * kClusters2hd + 300, 3);
  const std::uint16_t first = disk.add_file(0, "TAIL.DAT", data);
  // The file takes three clusters in a row, so its last byte lies 300 bytes into the cluster at
  // `first + 2`. The rest of that cluster is slack.
  const std::uint64_t file_end = disk.cluster_offset(static_cast<std::uint16_t>(first + 2)) + 300;
  for (const std::uint64_t cut : {file_end, file_end - 1}) {
    SCOPED_TRACE(cut);
    std::vector<std::uint8_t> bytes = disk.image();
    bytes.resize(static_cast<std::size_t>(cut));
    Extraction x(bytes);
    x.copy();
    const bool whole = cut == file_end;
    EXPECT_EQ(x.out.text.find("not in the image") == std::string::npos, whole) << x.out.text;
    EXPECT_EQ(x.tree.files.at("./TAIL.DAT").size, data.size());
    // Number of the file's bytes in front of the cut: all of them for the first, one fewer for the
    // second. The size on the host stays the full one in both.
    const auto held = static_cast<std::size_t>(cut - disk.cluster_offset(first));
    EXPECT_EQ(x.bytes("./TAIL.DAT").substr(0, held), data.substr(0, held));
  }
}

// ---------------------------------------------------------------------------
// What gets copied, and where

struct AttributeRow {
  std::uint8_t attribute;
  const char* name;
};

TEST(ExtractFiles, EveryKindOfPlainFileIsCopiedWithBytesAndTimes) {
  // 0x27 is read-only, hidden, system and archive at once. The bits that make an entry a label
  // (0x08) or a directory (0x10) appear in no row.
  const AttributeRow rows[] = {
      {0x00, "PLAIN.TXT"},  {0x01, "RDONLY.TXT"},  {0x02, "HIDDEN.TXT"},
      {0x04, "SYSTEM.SYS"}, {0x20, "ARCHIVE.TXT"}, {0x27, "ALL.TXT"},
  };
  FatBuilder disk;
  int minute = 0;
  for (const auto& row : rows) {
    // The row number goes into the size, the contents and the minute, so data or times given to
    // the wrong file would show. Seconds are even, because FAT stores them in steps of two.
    disk.add_file(0, row.name, contents_of(1500u + static_cast<unsigned>(minute), static_cast<unsigned>(minute)),
                  dos_date(1993, 4, 5), dos_time(6, minute, 8), row.attribute);
    ++minute;
  }
  Extraction x(disk.image());
  ASSERT_TRUE(x.copy());
  // The second loop must count from 0 in the same order to rebuild the values each file was made
  // with.
  minute = 0;
  for (const auto& row : rows) {
    const auto m = static_cast<unsigned>(minute);
    const std::string path = std::string("./") + row.name;
    ASSERT_EQ(x.tree.files.count(path), 1u) << path;
    const MemoryFile& f = x.tree.files.at(path);
    EXPECT_EQ(x.bytes(path), contents_of(1500u + m, m)) << path;
    EXPECT_EQ(f.size, 1500u + m) << path;
    EXPECT_EQ(f.date, dos_date(1993, 4, 5)) << path;
    EXPECT_EQ(f.time, dos_time(6, minute, 8)) << path;
    EXPECT_TRUE(f.finished) << path;
    EXPECT_NE(x.out.text.find("\"" + std::string(row.name) + "\" \n"), std::string::npos) << path;
    ++minute;
  }
  EXPECT_TRUE(x.dirs().empty());
}

TEST(ExtractFiles, LabelDeletedEmptyAndDotSlotsAreNeverCopied) {
  FatBuilder disk;
  disk.add_volume_label("MYDISK");
  disk.add_file(0, "FIRST.TXT", "first");
  auto deleted = make_entry("GONE.TXT", 0x20, 0, 0, put_data(disk, "gone"), 4);
  // 0xE5 in the first name byte marks a deleted entry; its cluster and size are left intact, so
  // only that mark keeps it from being copied.
  deleted[0] = 0xE5;
  disk.add_raw_entry(0, deleted);
  // An empty slot in the middle, a live one after it, and one in the
  // second root sector.
  disk.put_entry(0, 5, make_entry("AFTER.TXT", 0x20, 0, 0, put_data(disk, "after"), 5));
  // Entries are 32 bytes, so slot 40 starts at byte 1280, past the first 1024-byte sector of the
  // root.
  disk.put_entry(0, 40, make_entry("LATER.TXT", 0x20, 0, 0, put_data(disk, "later"), 5));
  const std::uint16_t sub = disk.add_dir(0, "SUB");
  disk.add_file(sub, "IN.TXT", "in");
  Extraction x(disk.image());
  ASSERT_TRUE(x.copy());
  EXPECT_EQ(x.files(), (std::set<std::string>{"./FIRST.TXT", "./AFTER.TXT", "./LATER.TXT", "./SUB/IN.TXT"}));
  // The sub-directory's own "." and ".." would appear in this set if they were taken for
  // directories to copy.
  EXPECT_EQ(x.dirs(), (std::set<std::string>{"./SUB"}));
  EXPECT_EQ(x.bytes("./LATER.TXT"), "later");
  EXPECT_EQ(x.out.text.find("MYDISK"), std::string::npos);
  EXPECT_EQ(x.out.text.find("GONE"), std::string::npos);
}

TEST(ExtractFiles, TreeIsRebuiltUnderTheDestination) {
  FatBuilder disk;
  disk.add_file(0, "TOP.TXT", "top");
  const std::uint16_t sub = disk.add_dir(0, "SUB", dos_date(1990, 1, 2), dos_time(3, 4, 6));
  disk.add_file(sub, "MID.TXT", "mid", dos_date(1990, 2, 3), dos_time(4, 5, 6));
  const std::uint16_t deep = disk.add_dir(sub, "DEEP", dos_date(1991, 5, 6), dos_time(7, 8, 10));
  disk.add_file(deep, "LOW.TXT", "low");
  disk.add_file(deep, "TOP.TXT", "same name, other place");
  Extraction x(disk.image());
  ASSERT_TRUE(x.copy("*", kRootCluster, "out/"));
  EXPECT_EQ(x.files(),
            (std::set<std::string>{"out/TOP.TXT", "out/SUB/MID.TXT", "out/SUB/DEEP/LOW.TXT", "out/SUB/DEEP/TOP.TXT"}));
  // Both files are called TOP.TXT, so mixing up the two directories would show in their contents.
  EXPECT_EQ(x.bytes("out/TOP.TXT"), "top");
  EXPECT_EQ(x.bytes("out/SUB/DEEP/TOP.TXT"), "same name, other place");
  EXPECT_EQ(x.tree.files.at("out/SUB/MID.TXT").date, dos_date(1990, 2, 3));
  ASSERT_EQ(x.dirs(), (std::set<std::string>{"out/SUB", "out/SUB/DEEP"}));
  EXPECT_EQ(x.tree.dirs.at("out/SUB"), std::make_pair(dos_date(1990, 1, 2), dos_time(3, 4, 6)));
  EXPECT_EQ(x.tree.dirs.at("out/SUB/DEEP"), std::make_pair(dos_date(1991, 5, 6), dos_time(7, 8, 10)));
  // A sub-directory has no line of its own, only its files.
  EXPECT_EQ(x.out.text, "\"TOP.TXT\" \n\"MID.TXT\" \n\"LOW.TXT\" \n\"TOP.TXT\" \n");
}

TEST(ExtractFiles, MatchingDirectoryBringsItsWholeTree) {
  FatBuilder disk;
  disk.add_file(0, "SKIP.TXT", "skip");
  const std::uint16_t sub = disk.add_dir(0, "SUB");
  disk.add_file(sub, "ANY.DOC", "any");
  const std::uint16_t deep = disk.add_dir(sub, "DEEP");
  disk.add_file(deep, "NOEXT", "noext");
  Extraction x(disk.image());
  // The pattern is applied in the starting directory only. Neither ANY.DOC nor NOEXT matches
  // "SU*", yet both come along because the directory above them does.
  ASSERT_TRUE(x.copy("SU*"));
  EXPECT_EQ(x.files(), (std::set<std::string>{"./SUB/ANY.DOC", "./SUB/DEEP/NOEXT"}));
}

struct PatternRow {
  const char* pattern;
  std::set<std::string> copied;
};

TEST(ExtractFiles, PatternSelectsByTheHostName) {
  // "*.*" wants a dot in the name and so leaves out MAKEFILE, while "*" takes it. Eight question
  // marks fit DATA.BIN, where the dot counts as a character, but not the ten of README.TXT. Case
  // makes no difference, and an empty pattern matches nothing.
  const PatternRow rows[] = {
      {"*.*", {"./README.TXT", "./DATA.BIN"}},
      {"*", {"./README.TXT", "./DATA.BIN", "./MAKEFILE"}},
      {"MAKE*", {"./MAKEFILE"}},
      {"MAKEFILE", {"./MAKEFILE"}},
      {"*.TXT", {"./README.TXT"}},
      {"readme.txt", {"./README.TXT"}},
      {"????????", {"./DATA.BIN", "./MAKEFILE"}},
      {"NOTHING", {}},
      {"", {}},
  };
  FatBuilder disk;
  disk.add_file(0, "README.TXT", "read me");
  disk.add_file(0, "MAKEFILE", "all:");
  disk.add_file(0, "DATA.BIN", "data");
  for (const auto& row : rows) {
    Extraction x(disk.image());
    // Matching no entry counts as success, so true is expected for each pattern.
    EXPECT_TRUE(x.copy(row.pattern)) << row.pattern;
    EXPECT_EQ(x.files(), row.copied) << "pattern '" << row.pattern << "'";
    if (row.copied.empty()) {
      EXPECT_EQ(x.out.text, "") << row.pattern;
    }
  }
}

TEST(ExtractFiles, StartsInTheDirectoryItIsGiven) {
  FatBuilder disk;
  disk.add_file(0, "ROOT.TXT", "root");
  const std::uint16_t sub = disk.add_dir(0, "SUB");
  disk.add_file(sub, "IN.TXT", "in");
  const std::uint16_t deep = disk.add_dir(sub, "DEEP");
  disk.add_file(deep, "LOW.TXT", "low");
  Extraction x(disk.image());
  ASSERT_TRUE(x.copy("*", sub));
  // Paths are relative to the starting directory: SUB itself does not appear in them, and nothing
  // from the root above it is copied.
  EXPECT_EQ(x.files(), (std::set<std::string>{"./IN.TXT", "./DEEP/LOW.TXT"}));
}

// The one line that names `quoted` (with its quotes) and says it was not copied.
bool reported_not_copied(const std::string& out, const std::string& quoted) {
  std::size_t lines = 0;
  std::size_t start = 0;
  while (start < out.size()) {
    std::size_t end = out.find('\n', start);
    // Output that lacks a final line end still has its last line looked at.
    if (end == std::string::npos) end = out.size();
    const std::string line = out.substr(start, end - start);
    if (line.find(quoted) != std::string::npos && line.find("not copied") != std::string::npos) ++lines;
    start = end + 1;
  }
  // Exactly one line must match, so an entry reported twice fails just like one not reported.
  return lines == 1;
}

TEST(ExtractFiles, SecondEntryOfTheSameNameIsReportedNotCopied) {
  FatBuilder disk;
  disk.add_file(0, "TWICE.TXT", "the first one, longer", dos_date(2000, 1, 1));
  disk.add_file(0, "TWICE.TXT", "second", dos_date(2001, 2, 3));
  disk.add_file(0, "AFTER.TXT", "after");
  Extraction x(disk.image());
  x.copy();
  EXPECT_EQ(x.bytes("./TWICE.TXT"), "the first one, longer");
  // The first text has 21 bytes and the second has six; the size shows that the later entry
  // neither overwrote nor shortened the file.
  EXPECT_EQ(x.tree.files.at("./TWICE.TXT").size, 21u);
  EXPECT_EQ(x.tree.files.at("./TWICE.TXT").date, dos_date(2000, 1, 1));
  EXPECT_TRUE(reported_not_copied(x.out.text, "\"TWICE.TXT\"")) << x.out.text;
  EXPECT_EQ(x.bytes("./AFTER.TXT"), "after");
}

TEST(ExtractFiles, SecondDirectoryOfTheSameNameIsReportedNotCopied) {
  FatBuilder disk;
  const std::uint16_t a = disk.add_dir(0, "SUB");
  disk.add_file(a, "ONE.TXT", "one");
  const std::uint16_t b = disk.add_dir(0, "SUB");
  disk.add_file(b, "TWO.TXT", "two");
  disk.add_file(0, "AFTER.TXT", "after");
  Extraction x(disk.image());
  x.copy();
  // TWO.TXT is absent: the second SUB is not merged into the first, and the copy goes on with the
  // entries after it.
  EXPECT_EQ(x.files(), (std::set<std::string>{"./SUB/ONE.TXT", "./AFTER.TXT"}));
  EXPECT_TRUE(reported_not_copied(x.out.text, "\"SUB\"")) << x.out.text;
}

TEST(ExtractFiles, ShiftJisNamesPassAsStoredAndShowConverted) {
  FatBuilder disk;
  const std::string name = sjis("日本.TXT");
  const std::string kana = sjis("ｱｲｳ");
  // 0x5C is the backslash in ASCII, so code that looks at single bytes could take the second half
  // of this character for a separator.
  const std::string table = sjis("表");  // its trail byte is 0x5C
  disk.add_file(0, name, "nihon");
  const std::uint16_t sub = disk.add_dir(0, kana);
  disk.add_file(sub, table + ".DOC", "hyou");
  Extraction x(disk.image(), /*sjis_terminal=*/false);
  ASSERT_TRUE(x.copy());
  // The host decides how names become its own; it is handed the stored bytes.
  EXPECT_EQ(x.files(), (std::set<std::string>{"./" + name, "./" + kana + "/" + table + ".DOC"}));
  EXPECT_EQ(x.out.text, "\"日本.TXT\" \n\"表.DOC\" \n");
}

TEST(ExtractFiles, StoredLeadByteFiveIsTheShiftJisLeadE5) {
  FatBuilder disk;
  auto e = make_entry("XY.TXT", 0x20, 0, 0, put_data(disk, "e5"), 2);
  // A name that truly starts with 0xE5 would look deleted, so FAT stores 0x05 in its place and the
  // reader has to turn it back. The 0x40 after it completes a two-byte character.
  e[0] = 0x05;
  e[1] = 0x40;
  disk.add_raw_entry(0, e);
  Extraction x(disk.image());
  ASSERT_TRUE(x.copy());
  EXPECT_EQ(x.files(), (std::set<std::string>{"./\xE5\x40.TXT"}));
}

TEST(ExtractFiles, NothingMatchingPrintsNothing) {
  FatBuilder disk;
  disk.add_file(0, "A.TXT", "a");
  disk.add_dir(0, "SUB");
  Extraction x(disk.image());
  EXPECT_TRUE(x.copy("*.DOC"));
  EXPECT_EQ(x.out.text, "");
  EXPECT_TRUE(x.tree.files.empty());
  EXPECT_TRUE(x.tree.dirs.empty());
}

// ---------------------------------------------------------------------------
// Hostile images, one defect each: the shared cases into the memory tree,
// then the ones only a memory tree can stage

class MemoryDestination : public Destination {
 public:
  // The directory returned writes into the shared `tree_`, so whatever put_dir or put_file placed
  // there first is met by the copy.
  std::unique_ptr<HostDir> open() override { return memory_destination(tree_, kPrefix); }
  std::string prefix() const override { return kPrefix; }
  void put_dir(const std::string& path) override { tree_.dirs[kPrefix + path] = {0, 0}; }
  // Sets contents and size only; the date, the time and the finished mark stay as they were.
  void put_file(const std::string& path, const std::string& bytes) override {
    MemoryFile& f = tree_.files[kPrefix + path];
    f.bytes.assign(bytes.begin(), bytes.end());
    f.size = bytes.size();
  }
  std::set<std::string> files() const override { return relative(tree_.files); }
  std::set<std::string> dirs() const override { return relative(tree_.dirs); }
  std::string contents(const std::string& path) const override {
    const auto& b = tree_.files.at(kPrefix + path).bytes;
    return {b.begin(), b.end()};
  }
  // The bytes held are exactly those written: the rest of the size is a hole.
  void expect_made(const MadeFile& want) const override {
    const MemoryFile& f = tree_.files.at(kPrefix + want.path);
    // The bytes written may be fewer than the size when the data breaks off, so the two are
    // checked apart.
    EXPECT_EQ(contents(want.path), want.written);
    EXPECT_EQ(f.size, want.size);
    EXPECT_TRUE(f.finished);
    if (want.timed) {
      EXPECT_EQ(f.date, want.date);
      EXPECT_EQ(f.time, want.time);
    }
  }
  void expect_confined() const override {
    std::vector<std::string> paths;
    for (const auto& [path, f] : tree_.files) paths.push_back(path);
    for (const auto& [path, t] : tree_.dirs) paths.push_back(path);
    for (const auto& path : paths) {
      // The loop below starts right after the prefix, so a path without it must end the check
      // here.
      ASSERT_TRUE(path.starts_with(kPrefix)) << path;
      EXPECT_EQ(path.find('\0'), std::string::npos) << path;
      // Running while `at` is equal to the size catches a trailing slash: for "./A/" the last part
      // starts at 4, is empty and fails.
      for (std::size_t at = kPrefix.size(); at <= path.size();) {
        std::size_t end = path.find('/', at);
        if (end == std::string::npos) end = path.size();
        const std::string part = path.substr(at, end - at);
        EXPECT_TRUE(!part.empty() && part != "." && part != "..") << path;
        at = end + 1;
      }
    }
  }

 private:
  template <typename Map>
  static std::set<std::string> relative(const Map& map) {
    std::set<std::string> s;
    // A path outside the prefix is kept whole rather than dropped, so it spoils the comparison
    // with the expected set.
    for (const auto& [path, v] : map) s.insert(path.starts_with(kPrefix) ? path.substr(kPrefix.size()) : path);
    return s;
  }
  inline static const std::string kPrefix = "./";
  MemoryTree tree_;
};

class HostileIntoMemory : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileIntoMemory, Copy) {
  // Every case starts with an empty tree, so nothing carries over from the one before.
  MemoryDestination dest;
  expect_case(dest, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileIntoMemory, ::testing::ValuesIn(hostile_cases()), hostile_case_name);

TEST(ExtractHostile, RefusingHostIsReportedPerEntry) {
  FatBuilder disk;
  disk.add_file(0, "NOPE.TXT", "nope");
  const std::uint16_t sub = disk.add_dir(0, "NODIR");
  disk.add_file(sub, "IN.TXT", "in");
  disk.add_file(0, "FINE.TXT", "fine");
  Extraction x(disk.image());
  x.tree.blocked = {"./NOPE.TXT", "./NODIR"};
  // One refused entry is enough for false, but the copy goes on: FINE.TXT comes after both
  // refusals. IN.TXT is lost with its directory.
  EXPECT_FALSE(x.copy());
  EXPECT_NE(x.out.text.find("\"NOPE.TXT\" can't write ./NOPE.TXT.\n"), std::string::npos) << x.out.text;
  EXPECT_NE(x.out.text.find("./NODIR"), std::string::npos) << x.out.text;
  EXPECT_EQ(x.files(), (std::set<std::string>{"./FINE.TXT"}));
}

TEST(ExtractHostile, ZeroClusterSizeCopiesNoData) {
  FatBuilder disk;
  disk.add_file(0, "A.TXT", "abc");
  std::vector<std::uint8_t> bytes = disk.image();
  bytes[13] = 0;  // sectors per cluster
  Extraction x(bytes);
  x.copy();  // must return; what it reports is secondary
  // With no cluster size the data can't be found, so a file may hold less than its size but never
  // more.
  for (const auto& [path, f] : x.tree.files) EXPECT_LE(f.bytes.size(), f.size) << path;
}

}  // namespace
}  // namespace brv::testing
