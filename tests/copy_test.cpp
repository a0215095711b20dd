// `copy` at the prompt and `-e` batch extraction: the command line parsing
// against the in-memory host, then the real binary writing real files.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "driver/options.h"
#include "image/file_damage.h"
#include "shell/run_image.h"
#include "tests/support/fat_builder.h"
#include "tests/support/harness.h"
#include "tests/support/test_data.h"

namespace brv::testing {
namespace {

namespace fs = std::filesystem;

// The paths of the files alone: directories are kept apart in tree.dirs and do not show here.
// Being a set, the result does not depend on the order of copying.
std::set<std::string> keys(const MemoryTree& tree) {
  std::set<std::string> s;
  for (const auto& [path, f] : tree.files) s.insert(path);
  return s;
}

// A small disk with a bit of everything a copy meets.
std::vector<std::uint8_t> sample_disk() {
  // Every live file and directory has a date and time of its own, so a stamp taken from the wrong
  // entry shows up. The seconds are even, as a DOS time cannot hold odd ones.
  FatBuilder disk;
  disk.add_volume_label("SAMPLE");
  disk.add_file(0, "README.TXT", "read me\r\n", dos_date(1995, 3, 3), dos_time(12, 34, 56));
  disk.add_file(0, "B.TXT", "bee", dos_date(1996, 4, 4), dos_time(1, 2, 4));
  disk.add_file(0, "MAKEFILE", "all:\r\n", dos_date(1997, 5, 5), dos_time(5, 6, 8));
  auto deleted = make_entry("GONE.TXT", 0x20, 0, 0, 0, 0);
  // 0xE5 as the first byte of its name marks a directory entry as deleted on a FAT disk.
  deleted[0] = 0xE5;
  disk.add_raw_entry(0, deleted);
  const std::uint16_t sub = disk.add_dir(0, "SUB", dos_date(1998, 6, 6), dos_time(6, 7, 10));
  disk.add_file(sub, "IN.TXT", "inside", dos_date(1999, 7, 7), dos_time(7, 8, 12));
  const std::uint16_t deep = disk.add_dir(sub, "DEEP", dos_date(2000, 8, 8), dos_time(8, 9, 14));
  disk.add_file(deep, "LOW.DOC", "low down", dos_date(2001, 9, 9), dos_time(9, 10, 16));
  return disk.image();
}

// What one script leaves: the text printed and the files and directories written to the in-memory
// host.
struct PromptRun {
  std::string out;
  MemoryTree tree;
};

// Runs a script on a disk opened as A.IMG. Each call makes its own rig, so nothing copied by one
// script is there for the next. The tree is copied out because the rig ends with the call.
PromptRun at_prompt(const std::string& script, std::vector<std::uint8_t> disk = sample_disk()) {
  ShellRig rig;
  rig.host.images["A.IMG"] = std::move(disk);
  PromptRun r;
  r.out = rig.run("A.IMG", script);
  r.tree = rig.host.tree;
  return r;
}

// ---------------------------------------------------------------------------
// The copy command line

struct CopyLineRow {
  const char* line;
  // The full paths expected, destination included; they start with "./" when the line names none.
  std::set<std::string> copied;
};

// The pattern starts right after the one space that follows the command, so a second space leaves
// it empty and nothing is copied. Before the destination any run of spaces is skipped, and words
// after it are dropped. A slash is added only if the destination does not end in one: "out" and
// "out/" both give out/B.TXT, while "out//" stays as typed. A directory is matched by its own name
// and then copied whole, so "SUB" brings LOW.DOC and "*.TXT" does not enter SUB. "*.*" wants a
// dot, which MAKEFILE lacks.
TEST(CopyCommand, PatternAndDestinationAreTakenFromTheLine) {
  const std::set<std::string> all_here = {"./README.TXT", "./B.TXT", "./MAKEFILE", "./SUB/IN.TXT",
                                          "./SUB/DEEP/LOW.DOC"};
  const CopyLineRow rows[] = {
      {"copy README.TXT", {"./README.TXT"}},
      {"copy *.TXT ", {"./README.TXT", "./B.TXT"}},
      {"copy *.TXT out", {"out/README.TXT", "out/B.TXT"}},
      {"copy *.TXT out/", {"out/README.TXT", "out/B.TXT"}},
      {"copy *.TXT out//", {"out//README.TXT", "out//B.TXT"}},
      {"copy *.TXT    out", {"out/README.TXT", "out/B.TXT"}},
      {"copy *.TXT a/b/c", {"a/b/c/README.TXT", "a/b/c/B.TXT"}},
      {"copy *.TXT /abs/dir", {"/abs/dir/README.TXT", "/abs/dir/B.TXT"}},
      {"copy * ..", {"../README.TXT", "../B.TXT", "../MAKEFILE", "../SUB/IN.TXT", "../SUB/DEEP/LOW.DOC"}},
      {"copy * /", {"/README.TXT", "/B.TXT", "/MAKEFILE", "/SUB/IN.TXT", "/SUB/DEEP/LOW.DOC"}},
      {"copy *.TXT out more", {"out/README.TXT", "out/B.TXT"}},
      {"copy *.TXT B:", {"B:/README.TXT", "B:/B.TXT"}},
      {"COPY *.TXT", {"./README.TXT", "./B.TXT"}},
      {"CoPy *.TXT", {"./README.TXT", "./B.TXT"}},
      {"copy readme.txt", {"./README.TXT"}},
      {"copy *", all_here},
      {"copy *.*", {"./README.TXT", "./B.TXT"}},
      {"copy MAKE*", {"./MAKEFILE"}},
      {"copy SUB", {"./SUB/IN.TXT", "./SUB/DEEP/LOW.DOC"}},
      {"copy SUB out", {"out/SUB/IN.TXT", "out/SUB/DEEP/LOW.DOC"}},
      {"copy", {}},
      {"copy ", {}},
      {"copy  *.TXT", {}},
      {"copy   ", {}},
      {"copyright *", {}},
      {"copy NOSUCH.TXT", {}},
  };
  for (const auto& row : rows) {
    const PromptRun r = at_prompt(std::string(row.line) + "\nend\n");
    EXPECT_EQ(keys(r.tree), row.copied) << "'" << row.line << "'";
    // Failure messages contain "can't", so even the lines that copy nothing must not complain.
    EXPECT_EQ(r.out.find("can't"), std::string::npos) << row.line;
    for (const auto& path : row.copied) {
      const std::string name = path.substr(path.rfind('/') + 1);
      EXPECT_NE(r.out.find("\"" + name + "\" "), std::string::npos) << row.line << ": " << name;
    }
  }
}

TEST(CopyCommand, LinesThatCopyNothingPrintNothing) {
  // An empty line stands in for the command, so that both runs print the same number of prompts
  // and the outputs can be compared whole.
  const std::string baseline = at_prompt("\nend\n").out;
  for (const char* line : {"copy", "copy ", "copy  *.TXT", "copy NOSUCH.TXT", "copy *.XYZ out"}) {
    const PromptRun r = at_prompt(std::string(line) + "\nend\n");
    EXPECT_EQ(r.out, baseline) << "'" << line << "'";
    EXPECT_TRUE(r.tree.files.empty()) << line;
    // A destination is not made before there is something to put in it: "copy *.XYZ out" leaves no
    // out behind.
    EXPECT_TRUE(r.tree.dirs.empty()) << line;
  }
}

// The size of 9 is the seven characters of "read me" plus CR and LF. Directories take the stamp of
// their own entry, not that of a file inside. at() throws for a missing path, which fails the
// test.
TEST(CopyCommand, CopiedFilesKeepBytesSizeDateAndTime) {
  const PromptRun r = at_prompt("copy * out\nend\n");
  const MemoryFile& readme = r.tree.files.at("out/README.TXT");
  EXPECT_EQ(std::string(readme.bytes.begin(), readme.bytes.end()), "read me\r\n");
  EXPECT_EQ(readme.size, 9u);
  EXPECT_EQ(readme.date, dos_date(1995, 3, 3));
  EXPECT_EQ(readme.time, dos_time(12, 34, 56));
  EXPECT_TRUE(readme.finished);
  const MemoryFile& low = r.tree.files.at("out/SUB/DEEP/LOW.DOC");
  EXPECT_EQ(std::string(low.bytes.begin(), low.bytes.end()), "low down");
  EXPECT_EQ(low.date, dos_date(2001, 9, 9));
  EXPECT_EQ(r.tree.dirs.at("out/SUB"), std::make_pair(dos_date(1998, 6, 6), dos_time(6, 7, 10)));
  EXPECT_EQ(r.tree.dirs.at("out/SUB/DEEP"), std::make_pair(dos_date(2000, 8, 8), dos_time(8, 9, 14)));
  // With nothing to report, the line ends right after the name and its space.
  EXPECT_NE(r.out.find("\"README.TXT\" \n"), std::string::npos);
  // Never the label, the deleted entry, nor "." and "..".
  EXPECT_EQ(r.out.find("SAMPLE"), std::string::npos);
  EXPECT_EQ(r.out.find("GONE"), std::string::npos);
  EXPECT_EQ(r.out.find("\".\""), std::string::npos);
  EXPECT_EQ(r.out.find("\"..\""), std::string::npos);
}

// Host paths start at the directory copied from: SUB itself is not part of them, only DEEP below
// it.
TEST(CopyCommand, StartsInTheDirectoryThatCdSelected) {
  const PromptRun r = at_prompt("cd SUB\ncopy *\ndir\nend\n");
  EXPECT_EQ(keys(r.tree), (std::set<std::string>{"./IN.TXT", "./DEEP/LOW.DOC"}));
  // The prompt, and the directory, are where they were.
  const std::size_t copied = r.out.find("\"LOW.DOC\" ");
  ASSERT_NE(copied, std::string::npos);
  // The search begins at the last copied name, because the same prompt was already printed after
  // cd and would match there.
  EXPECT_NE(r.out.find("A.IMG\\SUB\\>", copied), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("IN       TXT", copied), std::string::npos) << r.out;
}

// Bits 0x01, 0x02 and 0x04 are read-only, hidden and system; 0x27 is all three plus archive, 0x20.
// The entries also have a date and time of 0, which does not keep them from being copied.
TEST(CopyCommand, ReadOnlyHiddenAndSystemFilesAreCopied) {
  FatBuilder disk;
  disk.add_file(0, "RO.TXT", "ro", 0, 0, 0x01);
  disk.add_file(0, "HID.TXT", "hid", 0, 0, 0x02);
  disk.add_file(0, "SYS.SYS", "sys", 0, 0, 0x04);
  disk.add_file(0, "ALL.TXT", "all", 0, 0, 0x27);
  const PromptRun r = at_prompt("copy *\nend\n", disk.image());
  EXPECT_EQ(keys(r.tree), (std::set<std::string>{"./RO.TXT", "./HID.TXT", "./SYS.SYS", "./ALL.TXT"}));
}

// Each copy asks for a file again, with or without a destination, and nothing is made on the host.
TEST(CopyCommand, WithoutAnImageAsksForOne) {
  ShellRig rig;
  const std::string out = rig.run("NOPE.IMG", "copy *\ncopy * out\nend\n");
  EXPECT_EQ(count_of(out, "Please open file\n\n"), 2u) << out;
  EXPECT_TRUE(rig.host.tree.files.empty());
  EXPECT_TRUE(rig.host.tree.dirs.empty());
}

// The pattern has to be turned into Shift_JIS before it is matched: a half-width kana is one byte
// on the disk but three in UTF-8, and a kanji is two against three. "ｱ*" matches the directory, so
// IN.TXT comes along although its own name does not fit the pattern.
TEST(CopyCommand, ShiftJisPatternTypedInUtf8AndDestinationAsTyped) {
  FatBuilder disk;
  disk.add_file(0, sjis("日本.TXT"), "nihon");
  disk.add_file(0, "OTHER.TXT", "other");
  const std::uint16_t kana = disk.add_dir(0, sjis("ｱｲｳ"));
  disk.add_file(kana, "IN.TXT", "in");
  const PromptRun r = at_prompt("copy 日本.TXT 出力\ncopy ｱ* 先\nend\n", disk.image());
  // The memory host keeps the image's own bytes for names; the typed
  // destination stays as typed.
  EXPECT_EQ(keys(r.tree), (std::set<std::string>{"出力/" + sjis("日本.TXT"), "先/" + sjis("ｱｲｳ") + "/IN.TXT"}));
  EXPECT_NE(r.out.find("\"日本.TXT\" \n"), std::string::npos) << r.out;
}

// Two obstacles are laid out before the copy: out/B.TXT cannot be written, and a plain file stands
// where the directory SUB has to go. MAKEFILE comes after B.TXT on the disk, so its arrival shows
// that the copy went on.
TEST(CopyCommand, FailuresAreReportedAndTheCopyGoesOn) {
  ShellRig rig;
  rig.host.images["A.IMG"] = sample_disk();
  rig.host.tree.blocked = {"out/B.TXT"};
  rig.host.tree.files["out/SUB"] = MemoryFile{};
  const std::string out = rig.run("A.IMG", "copy * out\nend\n");
  EXPECT_NE(out.find("\"B.TXT\" can't write out/B.TXT.\n"), std::string::npos) << out;
  EXPECT_NE(out.find("can't make directory out/SUB: a file is in the way.\n"), std::string::npos) << out;
  // out/SUB in this set is the file planted above, still there; nothing from inside SUB was
  // copied.
  EXPECT_EQ(keys(rig.host.tree), (std::set<std::string>{"out/README.TXT", "out/MAKEFILE", "out/SUB"}));
  EXPECT_TRUE(rig.session.had_failure);
}

// A fake host that also notes what each destination is told to do with
// files already there.
class ExistingRecorder : public FakeHost {
 public:
  // Notes the request and then lets FakeHost serve it, so the files arrive as they would without
  // the recorder.
  std::unique_ptr<HostDir> destination(const std::string& prefix, Existing existing) override {
    asked.push_back(existing);
    return FakeHost::destination(prefix, existing);
  }
  // One entry for each destination asked for, in order; a copy command or a batch extraction asks
  // once.
  std::vector<Existing> asked;
};

// The option works in either case and also after the image name, and it holds for each copy of the
// session. "-nx" is not taken for "-n": files are still replaced.
TEST(CopyCommand, DashNKeepsExistingFilesAtThePromptAndWithDashE) {
  struct Row {
    std::vector<std::string> args;
    std::string script;
    std::vector<Existing> asked;
  };
  const Row rows[] = {
      {{"brv", "A.IMG"}, "copy * out\ncopy *.TXT\nend\n", {Existing::replace, Existing::replace}},
      {{"brv", "-n", "A.IMG"}, "copy * out\ncopy *.TXT\nend\n", {Existing::keep, Existing::keep}},
      {{"brv", "A.IMG", "-N"}, "copy * out\nend\n", {Existing::keep}},
      {{"brv", "-eout", "A.IMG"}, "", {Existing::replace}},
      {{"brv", "-n", "-eout", "A.IMG"}, "", {Existing::keep}},
      {{"brv", "-nx", "-eout", "A.IMG"}, "", {Existing::replace}},
  };
  for (const auto& row : rows) {
    std::string shown;
    for (const auto& a : row.args) shown += a + " ";
    SCOPED_TRACE(shown);
    const Options options = parse_options(row.args);
    StringSink out;
    // The -e rows have an empty script, since batch extraction takes nothing from the prompt.
    ScriptInput in(row.script);
    Console console(out, in, false);
    ExistingRecorder host;
    host.images["A.IMG"] = sample_disk();
    Session session(options, console, host);
    run_image(session, "A.IMG");
    EXPECT_EQ(host.asked, row.asked);
    // Every row copies to out, so a run that recorded the right request but copied nothing still
    // fails.
    EXPECT_EQ(keys(host.tree).count("out/README.TXT"), 1u);
  }
}

// ---------------------------------------------------------------------------
// The real binary on real files

const std::vector<std::string> kUtf8 = {"LC_ALL=C.UTF-8", "LANGUAGE=ja_JP.UTF-8", "TZ=UTC"};
// In this locale names are kept in the image's own bytes. TZ is fixed because DOS times are read
// as local time.
const std::vector<std::string> kSjis = {"LC_ALL=ja_JP.SJIS", "TZ=UTC"};

// Every path below `root`, with its kind and, for files, its bytes.
std::set<std::string> listing(const std::string& root) {
  // A file becomes "B.TXT = bee", a directory "SUB/" and a link "name -> target", so one
  // comparison of sets covers names, kinds and contents.
  std::set<std::string> out;
  // A root that does not exist gives an empty set, the same as an empty directory; tests that must
  // tell the two apart use fs::exists.
  if (!fs::exists(fs::symlink_status(root))) return out;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    const std::string rel = it->path().lexically_relative(root).string();
    // symlink_status does not follow links, so a link to a directory is listed as a link. The
    // iterator does not go into such a link either.
    const auto st = it->symlink_status();
    if (fs::is_symlink(st)) {
      out.insert(rel + " -> " + fs::read_symlink(it->path()).string());
    } else if (fs::is_directory(st)) {
      out.insert(rel + "/");
    } else {
      out.insert(rel + " = " + read_all(it->path().string()));
    }
  }
  return out;
}

// A temporary place with the image in one folder and the work in another.
struct Place {
  // The image lives outside the working directory, so a listing of work shows only what brv wrote
  // there.
  Place() : root(make_temp_dir()), work(root + "/work"), image(root + "/images/A.IMG") {
    fs::create_directories(work);
    fs::create_directories(root + "/images");
    write_file(image, sample_disk());
  }
  ~Place() {
    // With an error_code, remove_all reports most failures through it and does not throw, which
    // matters in a destructor.
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  // root has to stay first: members are initialised in the order they are declared, and both
  // others are built from it.
  std::string root, work, image;
};

// Compares the whole listing, so a volume label or a deleted entry that got written would fail as
// well as a missing file.
void expect_sample_tree(const std::string& dest) {
  EXPECT_EQ(listing(dest),
            (std::set<std::string>{"README.TXT = read me\r\n", "B.TXT = bee", "MAKEFILE = all:\r\n", "SUB/",
                                   "SUB/IN.TXT = inside", "SUB/DEEP/", "SUB/DEEP/LOW.DOC = low down"}))
      << dest;
}

TEST(CopyBinary, ExtractsIntoARelativeDestination) {
  Place p;
  const auto r = run_brv({"-eout", p.image}, "", kUtf8, p.work);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  expect_sample_tree(p.work + "/out");
  // The image's folder still holds A.IMG and nothing else.
  EXPECT_EQ(listing(p.root + "/images"), (std::set<std::string>{"A.IMG = " + read_all(p.image)}));
}

TEST(CopyBinary, ExtractsIntoAnAbsoluteDestination) {
  Place p;
  const auto r = run_brv({"-e" + p.root + "/abs", p.image}, "", kUtf8, p.work);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  expect_sample_tree(p.root + "/abs");
  // An absolute destination leaves the current directory untouched.
  EXPECT_TRUE(listing(p.work).empty());
}

// Covers both forms: an absolute path with a slash at its end and a relative one, each with
// parents that do not exist yet.
TEST(CopyBinary, MissingNestedDestinationIsMadeWithItsParents) {
  Place p;
  const auto r = run_brv({"-e" + p.root + "/a/b/c/", p.image}, "", kUtf8, p.work);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  expect_sample_tree(p.root + "/a/b/c");
  const auto rel = run_brv({"-eone/two", p.image}, "", kUtf8, p.work);
  EXPECT_EQ(rel.status, 0) << rel.out << rel.err;
  expect_sample_tree(p.work + "/one/two");
}

// A bare -e puts the files straight into the current directory, with no folder named after the
// image.
TEST(CopyBinary, NoDestinationMeansTheCurrentDirectory) {
  Place p;
  const auto r = run_brv({"-e", p.image}, "", kUtf8, p.work);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  expect_sample_tree(p.work);
}

// With no file or directory to write, the destination is never made, and the run still counts as a
// success.
TEST(CopyBinary, EmptyImageMakesNoDestination) {
  Place p;
  write_file(p.image, FatBuilder().image());
  const auto r = run_brv({"-enew", p.image}, "", kUtf8, p.work);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_FALSE(fs::exists(p.work + "/new"));
}

// Making an entry in a directory changes that directory's modification time, so SUB and DEEP can
// only keep their stamps if these are set after their contents are written. Setting them earlier
// breaks just those two rows.
TEST(CopyBinary, TimesAreTheEntrysDateAndTimeForFilesAndDirectories) {
  Place p;
  const auto r = run_brv({"-eout", p.image}, "", kUtf8, p.work);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::string out = p.work + "/out/";
  struct Row {
    const char* path;
    std::time_t when;
  };
  const Row rows[] = {
      {"README.TXT", utc(1995, 3, 3, 12, 34, 56)},      {"B.TXT", utc(1996, 4, 4, 1, 2, 4)},
      {"MAKEFILE", utc(1997, 5, 5, 5, 6, 8)},           {"SUB", utc(1998, 6, 6, 6, 7, 10)},
      {"SUB/IN.TXT", utc(1999, 7, 7, 7, 8, 12)},        {"SUB/DEEP", utc(2000, 8, 8, 8, 9, 14)},
      {"SUB/DEEP/LOW.DOC", utc(2001, 9, 9, 9, 10, 16)},
  };
  for (const auto& row : rows) {
    const struct stat st = lstat_of(out + row.path);
    EXPECT_EQ(st.st_mtim.tv_sec, row.when) << row.path;
    // DOS times hold no fraction of a second; anything but zero would come from the host's clock.
    EXPECT_EQ(st.st_mtim.tv_nsec, 0) << row.path;
    EXPECT_EQ(st.st_atim.tv_sec, row.when) << row.path;
  }
}

// In a POSIX TZ value the sign is reversed: JST-9 is nine hours ahead of UTC. So 12:34:56 on the
// disk is 03:34:56 UTC, and 9 * 3600 seconds come off.
TEST(CopyBinary, DosTimesAreLocalTime) {
  Place p;
  const auto r = run_brv({"-eout", p.image}, "", {"LC_ALL=C.UTF-8", "LANGUAGE=ja_JP.UTF-8", "TZ=JST-9"}, p.work);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(lstat_of(p.work + "/out/README.TXT").st_mtim.tv_sec, utc(1995, 3, 3, 12, 34, 56) - 9 * 3600);
}

TEST(CopyBinary, SameNamedHostFileIsOverwrittenAndDirectoryReused) {
  Place p;
  fs::create_directories(p.work + "/out/SUB");
  // The old file has 5000 bytes and the new one 9, so a file overwritten without being cut would
  // keep a tail of the old.
  write_text(p.work + "/out/README.TXT", std::string(5000, 'o'));
  write_text(p.work + "/out/SUB/MINE.TXT", "mine");
  const auto r = run_brv({"-eout", p.image}, "", kUtf8, p.work);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(read_all(p.work + "/out/README.TXT"), "read me\r\n");
  // An existing directory is merged into, not replaced: what was there under another name stays.
  EXPECT_EQ(read_all(p.work + "/out/SUB/MINE.TXT"), "mine");
  EXPECT_EQ(read_all(p.work + "/out/SUB/IN.TXT"), "inside");
}

TEST(CopyBinary, SeveralImagesShareOneDestination) {
  Place p;
  FatBuilder second;
  second.add_file(0, "SECOND.TXT", "second");
  second.add_file(0, "B.TXT", "from the second image");
  write_file(p.root + "/images/B.IMG", second.image());
  const auto r = run_brv({"-eout", p.image, p.root + "/images/B.IMG"}, "", kUtf8, p.work);
  // B.TXT of the second image replaces the first image's: said, and the
  // copy is not whole.
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_NE(r.out.find("out/B.TXT replaces the file copied from " + p.image + ".\n"), std::string::npos) << r.out;
  EXPECT_EQ(read_all(p.work + "/out/SECOND.TXT"), "second");
  EXPECT_EQ(read_all(p.work + "/out/B.TXT"), "from the second image");
  EXPECT_EQ(read_all(p.work + "/out/SUB/IN.TXT"), "inside");
  // Both images start from the same current directory; the second does not resolve out inside the
  // first one's out.
  EXPECT_FALSE(fs::exists(p.work + "/out/out"));
}

// The file is extracted under a UTF-8 and a Shift_JIS locale, into separate directories, and
// neither output may hold an ESC byte (octal 033).
TEST(CopyBinary, APipeGetsNoSpinnerNorCursorSequence) {
  Place p;
  FatBuilder disk;
  const std::string data = contents_of(60 * 1024, 1);
  disk.add_file(0, "SIXTY.DAT", data);
  write_file(p.image, disk.image());
  const auto utf8 = run_brv({"-eout", p.image}, "", kUtf8, p.work);
  ASSERT_EQ(utf8.status, 0) << utf8.out << utf8.err;
  EXPECT_NE(utf8.out.find("\"SIXTY.DAT\" \n"), std::string::npos) << utf8.out;
  EXPECT_EQ(read_all(p.work + "/out/SIXTY.DAT"), data);
  const auto raw = run_brv({"-eraw", p.image}, "", kSjis, p.work);
  ASSERT_EQ(raw.status, 0) << raw.out << raw.err;
  EXPECT_NE(raw.out.find("\"SIXTY.DAT\" \n"), std::string::npos) << raw.out;
  // Not a terminal: no escape sequence at all, the cursor left alone.
  EXPECT_EQ(utf8.out.find('\033'), std::string::npos);
  EXPECT_EQ(raw.out.find('\033'), std::string::npos);
}

// The second byte of 表 in Shift_JIS is 0x5C, the backslash, so code that looks for separators byte
// by byte would split this name in two.
std::vector<std::uint8_t> japanese_disk() {
  FatBuilder disk;
  disk.add_file(0, sjis("日本.TXT"), "nihon");
  const std::uint16_t kana = disk.add_dir(0, sjis("ｱｲｳ"));
  disk.add_file(kana, sjis("表") + ".DOC", "hyou");
  return disk.image();
}

// The names are converted both on the host's files and in the printed lines.
TEST(CopyBinary, ShiftJisNamesBecomeUtf8InAUtf8Locale) {
  Place p;
  write_file(p.image, japanese_disk());
  const auto r = run_brv({"-eout", p.image}, "", kUtf8, p.work);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(listing(p.work + "/out"), (std::set<std::string>{"日本.TXT = nihon", "ｱｲｳ/", "ｱｲｳ/表.DOC = hyou"}));
  EXPECT_NE(r.out.find("\"日本.TXT\" "), std::string::npos);
}

// The same disk as in the UTF-8 test, with the names now expected byte for byte as the image holds
// them, on the host and in the output.
TEST(CopyBinary, ShiftJisNamesStayRawInAShiftJisLocale) {
  Place p;
  write_file(p.image, japanese_disk());
  const auto r = run_brv({"-eout", p.image}, "", kSjis, p.work);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(listing(p.work + "/out"), (std::set<std::string>{sjis("日本.TXT") + " = nihon", sjis("ｱｲｳ") + "/",
                                                             sjis("ｱｲｳ") + "/" + sjis("表") + ".DOC = hyou"}));
  EXPECT_NE(r.out.find("\"" + sjis("日本.TXT") + "\" "), std::string::npos);
}

// Three kinds of destination in one session: below the current directory, its parent, and an
// absolute path. MAKEFILE does not match *.TXT and so must not reach the parent.
TEST(CopyBinary, PromptCopyWritesRelativeToTheCurrentDirectory) {
  Place p;
  const auto r =
      run_brv({p.image}, "copy * out\ncopy *.TXT ..\ncd SUB\ncopy * " + p.root + "/abs\nend\n", kUtf8, p.work);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  expect_sample_tree(p.work + "/out");
  EXPECT_EQ(read_all(p.root + "/README.TXT"), "read me\r\n");
  EXPECT_EQ(read_all(p.root + "/B.TXT"), "bee");
  EXPECT_FALSE(fs::exists(p.root + "/MAKEFILE"));
  EXPECT_EQ(listing(p.root + "/abs"), (std::set<std::string>{"IN.TXT = inside", "DEEP/", "DEEP/LOW.DOC = low down"}));
}

struct StatusRow {
  // Not only a label: the loop compares this text to choose what to set up and check, so a change
  // here must be made in the conditions below too.
  const char* what;
  int status;
};

// Each row gets a fresh Place and starts from a good image; the row then adds a second image, puts
// something in the way or replaces the image. Any one failure makes the status 1, and the good
// parts are extracted all the same.
TEST(CopyBinary, ExitStatusOfBatchExtraction) {
  const StatusRow rows[] = {
      {"all good", 0},
      {"an image that is missing", 1},
      {"an image that does not open", 1},
      {"a file that can't be written", 1},
      {"a damaged file, written with holes", 1},
      {"a directory loop, skipped", 1},
  };
  for (const auto& row : rows) {
    Place p;
    const std::string what = row.what;
    std::vector<std::string> args = {"-eout", p.image};
    if (what == "an image that is missing") args.push_back(p.root + "/images/NONE.IMG");
    if (what == "an image that does not open") {
      // The sector size is a 16-bit field at offset 11, low byte first, so these two bytes make it
      // 100, which is no valid sector size.
      std::vector<std::uint8_t> bad = FatBuilder().image();
      bad[11] = 100;  // bytes per sector
      bad[12] = 0;
      write_file(p.root + "/images/BAD.IMG", bad);
      args.push_back(p.root + "/images/BAD.IMG");
    }
    // A directory named B.TXT stands where the file has to go, so opening it for writing fails.
    if (what == "a file that can't be written") fs::create_directories(p.work + "/out/B.TXT");
    if (what == "a damaged file, written with holes") {
      FatBuilder disk;
      const std::uint16_t first = disk.add_file(0, "SHORT.DAT", std::string(3000, 's'));
      // 0xFFF ends a FAT12 chain. The entry still claims 3000 bytes, but its chain now stops after
      // the first cluster.
      disk.set_fat(first, 0xFFF);
      write_file(p.image, disk.image());
    }
    if (what == "a directory loop, skipped") {
      FatBuilder disk;
      const std::uint16_t sub = disk.add_dir(0, "SUB");
      // Attribute 0x10 makes SELF a directory, and its first cluster is that of SUB, the directory
      // it lies in. Following it would lead back into SUB without end.
      disk.add_raw_entry(sub, make_entry("SELF", 0x10, 0, 0, sub, 0));
      write_file(p.image, disk.image());
    }
    const auto r = run_brv(args, "", kUtf8, p.work);
    EXPECT_EQ(r.status, row.status) << row.what << "\n" << r.out << r.err;
    if (what == "an image that does not open") {
      EXPECT_NE(r.out.find("not open\n"), std::string::npos) << r.out;
      // The image that does not open comes second and takes nothing from what the first one gave.
      expect_sample_tree(p.work + "/out");
    }
    if (what == "an image that is missing") expect_sample_tree(p.work + "/out");
    if (what == "a file that can't be written") {
      EXPECT_NE(r.out.find("\"B.TXT\" can't write out/B.TXT: Is a directory.\n"), std::string::npos) << r.out;
      EXPECT_EQ(read_all(p.work + "/out/README.TXT"), "read me\r\n");
    }
  }
}

// Here the destination itself is in the way, so each name is refused in turn. The file is neither
// replaced nor changed.
TEST(CopyBinary, DestinationThatIsAFileRefusesEveryName) {
  Place p;
  write_text(p.work + "/out", "a plain file");
  const auto r = run_brv({"-eout", p.image}, "", kUtf8, p.work);
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_NE(r.out.find("\"README.TXT\" can't write out/README.TXT: Not a directory.\n"), std::string::npos) << r.out;
  EXPECT_EQ(read_all(p.work + "/out"), "a plain file");
  EXPECT_EQ(listing(p.work), (std::set<std::string>{"out = a plain file"}));
}

// Runs the binary with a limit on the size of the files it may write, the
// way `ulimit -f` sets it, and SIGXFSZ at its default.
ProcessResult run_brv_with_file_limit(const std::vector<std::string>& args, const std::vector<std::string>& env,
                                      const std::string& cwd, rlim_t limit) {
  // Arguments and environment are built before the fork, which leaves the child little to do
  // before execve.
  BrvCommand command(args, env);

  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    // Standard output and error share one pipe, so all text ends up in r.out and r.err stays
    // empty.
    dup2(pipe_fds[1], STDOUT_FILENO);
    dup2(pipe_fds[1], STDERR_FILENO);
    close(pipe_fds[0]);
    close(pipe_fds[1]);
    const int null_fd = open("/dev/null", O_RDONLY);
    if (null_fd >= 0) dup2(null_fd, STDIN_FILENO);
    // 126 and 127 tell a failed chdir and a failed execve apart from brv's own status. _exit skips
    // the cleanup of the test process that the child is a copy of.
    if (chdir(cwd.c_str()) != 0) _exit(126);
    struct sigaction dfl {};
    // An ignored signal stays ignored across execve. Were SIGXFSZ ignored by whatever runs the
    // tests, brv would inherit that; at its default, the signal ends a process that writes past
    // the limit unless the process itself deals with it.
    dfl.sa_handler = SIG_DFL;
    sigaction(SIGXFSZ, &dfl, nullptr);
    // Soft and hard limit are the same, so an unprivileged child cannot raise its limit again. It
    // bears on files only, not on what goes through the pipe.
    const struct rlimit rl = {limit, limit};
    setrlimit(RLIMIT_FSIZE, &rl);
    execve(BRV_BINARY, command.argv(), command.envp());
    _exit(127);
  }
  // The parent has to give up its copy of the write end, or read would never see the end of the
  // output.
  close(pipe_fds[1]);
  ProcessResult r;
  char buf[65536];
  while (true) {
    const ssize_t n = read(pipe_fds[0], buf, sizeof buf);
    // A read interrupted by a signal is tried again; any other error ends the loop as the end of
    // output does.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    r.out.append(buf, static_cast<std::size_t>(n));
  }
  close(pipe_fds[0]);
  int status = 0;
  // Waiting comes after the pipe is drained: a child with more output than the pipe holds would
  // block, and both sides would wait for ever.
  waitpid(pid, &status, 0);
  // Death by a signal is given as 128 plus its number, as shells do, so it cannot pass for the
  // status 1 expected below.
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return r;
}

TEST(CopyBinary, FailedWritesAreReportedAndTheCopyGoesOn) {
  Place p;
  FatBuilder disk;
  disk.add_file(0, "SMALL.TXT", "small");
  const std::string big = contents_of(200 * 1024, 2);
  disk.add_file(0, "BIG.DAT", big);
  // Only its size, all hole past the first cluster, passes the limit.
  const std::uint16_t first = disk.allocate(1);
  disk.write_cluster(first, "hole");
  // The entry claims 1 << 20 = 1048576 bytes but owns a single cluster.
  disk.add_raw_entry(0, make_entry("SPARSE.DAT", 0x20, 0, 0, first, 1u << 20));
  disk.add_file(0, "LATER.TXT", "later");
  write_file(p.image, disk.image());
  const auto r = run_brv_with_file_limit({"-eout", p.image}, kUtf8, p.work, 64 * 1024);
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("\"BIG.DAT\" \ncan't write out/BIG.DAT: File too large.\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("can't write out/SPARSE.DAT: File too large.\n"), std::string::npos) << r.out;
  // Exactly two complaints, one for each file over the limit, so none is reported twice.
  EXPECT_EQ(count_of(r.out, "can't write"), 2u) << r.out;
  EXPECT_EQ(read_all(p.work + "/out/SMALL.TXT"), "small");
  EXPECT_EQ(read_all(p.work + "/out/LATER.TXT"), "later");
  // A file that could not be written whole is not left behind in part.
  std::set<std::string> left;
  for (const auto& e : fs::directory_iterator(p.work + "/out")) left.insert(e.path().filename().string());
  EXPECT_EQ(left, (std::set<std::string>{"SMALL.TXT", "LATER.TXT"}));
}

}  // namespace
}  // namespace brv::testing
