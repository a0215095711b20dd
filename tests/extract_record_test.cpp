// What a copy records and how far it goes: directory clusters walked once
// however the directories point into each other, the counts and names kept
// across the images of a run, existing files kept, and a copy cut short by
// a failed write or a signal.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "extract/copy_record.h"
#include "extract/extract_files.h"
#include "host/interrupt.h"
#include "shell/run_image.h"
#include "tests/support/fat_builder.h"
#include "tests/support/harness.h"
#include "tests/support/test_data.h"

namespace brv::testing {
namespace {

std::size_t lines_with(const std::string& text, std::string_view piece) { return count_of(text, piece); }

struct Copied {
  bool ok = false;
  std::string out;
  CopyRecord record;
  MemoryTree tree;
};

Copied copy_all(std::vector<std::uint8_t> disk, MemoryTree tree = {}, Existing existing = Existing::replace) {
  Copied c;
  c.tree = std::move(tree);
  StringSink out;
  ScriptInput in;
  Console console(out, in, true);
  const FatFileSystem fs = fs_from(std::move(disk));
  auto dest = memory_destination(c.tree, "./", existing);
  c.ok = extract_files(fs, console, "*", kRootDirectory, *dest, c.record, "A.IMG");
  console.finish();
  c.out = out.text;
  return c;
}

// ---------------------------------------------------------------------------
// Directories that point into each other

struct BombRow {
  const char* what;
  std::vector<std::uint8_t> (*disk)();
  std::set<std::string> dirs;  // exactly the directories made
  std::string message;         // the one kind of line reported
  std::size_t message_lines;   // how often it is printed
  std::uint64_t not_copied;
};

// One directory of 100 sub-directories, each of them the directory itself.
std::vector<std::uint8_t> all_lead_back() {
  FatBuilder disk;
  const std::uint16_t d = disk.add_dir(0, "D");
  for (int i = 0; i < 100; ++i) disk.add_raw_entry(d, make_entry("S" + std::to_string(i), 0x10, 0, 0, d, 0));
  return disk.image();
}

// A directory of five clusters whose entries start sub-directories in the
// middle of its own chain.
std::vector<std::uint8_t> into_its_own_chain() {
  FatBuilder disk;
  const std::uint16_t d = disk.allocate(5);
  disk.add_raw_entry(0, make_entry("D", 0x10, 0, 0, d, 0));
  for (int i = 1; i <= 3; ++i)
    disk.add_raw_entry(d, make_entry("IN" + std::to_string(i), 0x10, 0, 0, static_cast<std::uint16_t>(d + i), 0));
  return disk.image();
}

// Two directories whose chains run into one cluster: B's first cluster is
// its own, its second is A's.
std::vector<std::uint8_t> chains_merge() {
  FatBuilder disk;
  const std::uint16_t a = disk.add_dir(0, "A");
  disk.add_file(a, "X.TXT", "x");
  const std::uint16_t shared = disk.allocate(1);
  disk.set_fat(a, shared);
  const std::uint16_t b = disk.add_dir(0, "B");
  disk.set_fat(b, shared);
  return disk.image();
}

// Sixteen entries of the root, and of every level below, reach the same
// next directory: 16^4 paths through four directories.
std::vector<std::uint8_t> fan_out() {
  FatBuilder disk;
  std::uint16_t parent = 0;
  std::vector<std::uint16_t> levels;
  for (int level = 0; level < 4; ++level) levels.push_back(disk.allocate(1));
  for (int level = 0; level < 4; ++level) {
    for (int i = 0; i < 16; ++i)
      disk.add_raw_entry(parent, make_entry("L" + std::to_string(level) + "_" + std::to_string(i), 0x10, 0, 0,
                                            levels[static_cast<std::size_t>(level)], 0));
    parent = levels[static_cast<std::size_t>(level)];
  }
  disk.add_file(parent, "LEAF.TXT", "leaf");
  return disk.image();
}

TEST(ExtractBounds, EveryDirectoryClusterIsWalkedOnce) {
  const BombRow rows[] = {
      {"sub-directories that are their own parent",
       all_lead_back,
       {"./D"},
       "\"S0\" leads back to a directory above it; not copied.\n",
       1,
       100},
      {"sub-directories inside their parent's chain",
       into_its_own_chain,
       {"./D"},
       "shares its clusters with a directory copied before it; not copied.\n",
       3,
       3},
      {"chains that run into each other",
       chains_merge,
       {"./A"},
       "\"B\" shares its clusters with a directory copied before it; not copied.\n",
       1,
       1},
      {"sixteen ways into each level",
       fan_out,
       {"./L0_0", "./L0_0/L1_0", "./L0_0/L1_0/L2_0", "./L0_0/L1_0/L2_0/L3_0"},
       "shares its clusters with a directory copied before it; not copied.\n",
       4,
       60},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    const Copied c = copy_all(row.disk());
    std::set<std::string> dirs;
    for (const auto& [path, times] : c.tree.dirs) dirs.insert(path);
    EXPECT_EQ(dirs, row.dirs);
    EXPECT_EQ(lines_with(c.out, row.message), row.message_lines) << c.out;
    EXPECT_EQ(c.record.not_copied, row.not_copied);
    EXPECT_TRUE(c.record.reported);
  }
  // The leaf of the fan-out arrives once.
  const Copied fan = copy_all(fan_out());
  EXPECT_EQ(fan.tree.files.size(), 1u);
  EXPECT_EQ(fan.tree.files.count("./L0_0/L1_0/L2_0/L3_0/LEAF.TXT"), 1u);
}

// ---------------------------------------------------------------------------
// The record of a run

TEST(CopyRecord, NamesAreKeptPerDirectoryAndCopy) {
  CopyRecord r;
  const std::uint32_t a = r.image_index("A.IMG");
  const std::uint32_t b = r.image_index("B.IMG");
  EXPECT_EQ(r.image_index("A.IMG"), a);
  EXPECT_EQ(r.image_path(b), "B.IMG");
  const std::uint32_t out = r.destination("out/");
  EXPECT_EQ(r.destination("out/"), out);
  const std::uint32_t sub = r.directory(out, "SUB");
  EXPECT_EQ(r.directory(out, "SUB"), sub);
  EXPECT_NE(r.directory(sub, "SUB"), sub);
  EXPECT_NE(r.destination("other/"), out);

  const std::uint32_t first = r.next_walk();
  const std::uint32_t second = r.next_walk();
  const std::uint32_t third = r.next_walk();
  EXPECT_FALSE(r.claim(out, "F", first, a).same_walk);
  EXPECT_TRUE(r.claim(out, "F", first, a).same_walk);
  EXPECT_FALSE(r.claim(sub, "F", first, a).same_walk);  // another directory
  const auto again = r.claim(out, "F", second, a);      // the same image copied again
  EXPECT_FALSE(again.same_walk);
  EXPECT_FALSE(again.other_image);
  const auto other = r.claim(out, "F", third, b);
  EXPECT_FALSE(other.same_walk);
  ASSERT_TRUE(other.other_image);
  EXPECT_EQ(*other.other_image, a);
}

// -e of two images into one destination merges them; a file of the second
// that replaces one of the first says so, and the run is not whole.
TEST(CopyRecord, LaterImageReplacingAFileSaysWhichImageItCameFrom) {
  Options options;
  options.opt_extract = true;
  ShellRig rig(true, options);
  FatBuilder first;
  first.add_file(0, "README.TXT", "first");
  first.add_file(0, "ONLY1.TXT", "1");
  FatBuilder second;
  second.add_file(0, "README.TXT", "second");
  rig.host.images["A.IMG"] = first.image();
  rig.host.images["B.IMG"] = second.image();
  run_image(rig.session, "A.IMG");
  EXPECT_FALSE(rig.session.copies.reported);
  run_image(rig.session, "B.IMG");
  rig.console.finish();
  EXPECT_EQ(count_of(rig.out.text, "./README.TXT replaces the file copied from A.IMG.\n"), 1u) << rig.out.text;
  EXPECT_EQ(rig.host.tree.files.at("./README.TXT").bytes, (std::vector<std::uint8_t>{'s', 'e', 'c', 'o', 'n', 'd'}));
  EXPECT_EQ(rig.host.tree.files.count("./ONLY1.TXT"), 1u);
  EXPECT_TRUE(rig.session.copies.reported);
  EXPECT_EQ(rig.session.copies.copied, 3u);

  // The same image again replaces its own files in silence.
  const std::size_t before = rig.out.text.size();
  run_image(rig.session, "B.IMG");
  rig.console.finish();
  EXPECT_EQ(rig.out.text.find("replaces", before), std::string::npos);
}

TEST(CopyRecord, CountsCopiedDamagedAndNotCopied) {
  FatBuilder disk;
  disk.add_file(0, "GOOD.TXT", "good");
  disk.add_raw_entry(0, raw_entry("SHORT   TXT", 0x20, put_data(disk, "abc"), 5000));  // chain ends early
  disk.add_raw_entry(0, raw_entry("GOOD    TXT", 0x20, put_data(disk, "dup"), 3));     // the same name again
  const Copied c = copy_all(disk.image());
  EXPECT_TRUE(c.ok);
  EXPECT_EQ(c.record.copied, 2u);
  EXPECT_EQ(c.record.damaged, 1u);
  EXPECT_EQ(c.record.not_copied, 1u);
  EXPECT_TRUE(c.record.reported);

  FatBuilder whole;
  whole.add_file(0, "GOOD.TXT", "good");
  const Copied w = copy_all(whole.image());
  EXPECT_EQ(w.record.copied, 1u);
  EXPECT_FALSE(w.record.reported);
}

// With existing files kept, a file already on the host stays as it is.
TEST(CopyRecord, ExistingFileKeptIsReported) {
  FatBuilder disk;
  disk.add_file(0, "README.TXT", "new");
  disk.add_file(0, "FRESH.TXT", "fresh");
  MemoryTree tree;
  tree.files["./README.TXT"].bytes = {'o', 'l', 'd'};
  const Copied c = copy_all(disk.image(), tree, Existing::keep);
  EXPECT_EQ(c.out, "\"README.TXT\" ./README.TXT exists; kept.\n\"FRESH.TXT\" \n");
  EXPECT_EQ(c.tree.files.at("./README.TXT").bytes, (std::vector<std::uint8_t>{'o', 'l', 'd'}));
  EXPECT_EQ(c.tree.files.count("./FRESH.TXT"), 1u);
  EXPECT_TRUE(c.ok);
  EXPECT_EQ(c.record.not_copied, 1u);
  EXPECT_TRUE(c.record.reported);
}

// ---------------------------------------------------------------------------
// A copy cut short

// A host whose files fail or interrupt the run at their first write, and
// which records what became of each.
struct Outcomes {
  std::set<std::string> finished, abandoned;
};

class TroubleFile : public HostFile {
 public:
  TroubleFile(Outcomes& o, std::string name, bool interrupt) : o_(o), name_(std::move(name)), interrupt_(interrupt) {}
  Result<void> write_at(std::uint64_t, std::span<const std::uint8_t>) override {
    if (interrupt_) {
      note_interrupt(SIGINT);
      return {};
    }
    return host_refusal(MessageId::host_error, ENOSPC);
  }
  Result<std::uint64_t> copy_from(const ImageFile&, std::uint64_t, std::uint64_t length, std::uint64_t) override {
    if (const Result<void> written = write_at(0, {}); !written) return written.error();
    return length;
  }
  Result<void> finish(std::uint64_t, const LocalTime&) override {
    o_.finished.insert(name_);
    return {};
  }
  void abandon() override { o_.abandoned.insert(name_); }

 private:
  Outcomes& o_;
  std::string name_;
  bool interrupt_;
};

class TroubleDir : public HostDir {
 public:
  TroubleDir(Outcomes& o, bool interrupt) : o_(o), interrupt_(interrupt) {}
  Result<std::unique_ptr<HostDir>> make_directory(const EntryName&) override {
    return host_refusal(MessageId::host_error);
  }
  Result<std::unique_ptr<HostFile>> create_file(const EntryName& name) override {
    return std::unique_ptr<HostFile>(std::make_unique<TroubleFile>(o_, host_name(name), interrupt_));
  }
  Result<void> set_times(const LocalTime&) override { return {}; }
  std::string host_name(const EntryName& name) const override { return host_entry_name(name, false); }
  std::string path_of(const EntryName& name) const override { return "./" + host_name(name); }

 private:
  Outcomes& o_;
  bool interrupt_;
};

// BIG.DAT (three clusters) then NEXT.TXT, copied into a host whose files
// fail or interrupt the run at their first write.
struct CutShort {
  std::string out;
  Outcomes outcomes;
  CopyRecord record;
  bool ok = false;
};

CutShort copy_cut_short(bool interrupt) {
  FatBuilder disk;
  disk.add_file(0, "BIG.DAT", std::string(3000, 'b'));
  disk.add_file(0, "NEXT.TXT", "next");
  CutShort c;
  TroubleDir dest(c.outcomes, interrupt);
  StringSink out;
  ScriptInput in;
  Console console(out, in, true);
  const FatFileSystem fs = fs_from(disk.image());
  c.ok = extract_files(fs, console, "*", kRootDirectory, dest, c.record, "A.IMG");
  clear_interrupt();
  console.finish();
  c.out = out.text;
  return c;
}

TEST(ExtractCutShort, FailedWriteGivesUpTheFileAndSaysWhy) {
  const CutShort c = copy_cut_short(false);
  EXPECT_FALSE(c.ok);
  EXPECT_EQ(c.out, std::string("\"BIG.DAT\" \ncan't write ./BIG.DAT: No space left on device.\n") +
                       "\"NEXT.TXT\" \ncan't write ./NEXT.TXT: No space left on device.\n");
  EXPECT_TRUE(c.outcomes.finished.empty());
  EXPECT_EQ(c.outcomes.abandoned, (std::set<std::string>{"BIG.DAT", "NEXT.TXT"}));
  EXPECT_EQ(c.record.not_copied, 2u);
  EXPECT_EQ(c.record.copied, 0u);
}

TEST(ExtractCutShort, SignalGivesUpTheFileInHandAndStopsTheCopy) {
  const CutShort c = copy_cut_short(true);
  EXPECT_EQ(c.out, "\"BIG.DAT\"  interrupted; not copied.\n");
  EXPECT_TRUE(c.outcomes.finished.empty());
  EXPECT_EQ(c.outcomes.abandoned, (std::set<std::string>{"BIG.DAT"}));
  EXPECT_EQ(c.record.not_copied, 1u);
}

}  // namespace
}  // namespace brv::testing
