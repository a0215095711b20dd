// Long names (VFAT): the slots Windows writes before a short entry give it
// its long name in listings, in the names commands match, and in the names
// of the host files a copy makes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "console/codec.h"
#include "console/console.h"
#include "console/terminal_name.h"
#include "host/host_name.h"
#include "image/dir_walk.h"
#include "tests/support/fat_builder.h"
#include "tests/support/harness.h"
#include "tests/support/host_trees.h"
#include "tests/support/test_data.h"

namespace brv::testing {
namespace {

namespace fs = std::filesystem;
using Slot = std::array<std::uint8_t, 32>;

// Text without line ends, so that `cat` shows it on one page.
std::string text_of(std::size_t size, std::uint32_t seed) { return std::string(size, static_cast<char>('a' + seed)); }

// A host tree of names mtools gives long names to: longer than 8.3, mixed
// case, spaces, several dots, Japanese; one plain 8.3 name among them.
struct SourceFile {
  const char* path;
  std::size_t size;
};
// Order matters here: mtools_image fills the n-th file with the letter 'a' + n, so the first holds
// 5000 'b's and the eighth 3000 'i's. Later checks name a file's contents by that position, as in
// text_of(3000, 8), so inserting or reordering rows breaks them.
constexpr SourceFile kSourceFiles[] = {
    {"Long File Name.txt", 5000},
    {"MixedCase.Doc", 2000},
    {"SHORT.TXT", 20},
    {"a.b.c.txt", 7},
    {"日本語の名前.txt", 300},
    {"ﾊﾝｶｸ.TXT", 12},
    {"Program Files/read me first.txt", 1500},
    {"Program Files/深い フォルダ/データ.bin", 3000},
};
// The deepest directory stands first: mtools_image creates the whole chain from element 0 alone.
constexpr const char* kSourceDirs[] = {"Program Files/深い フォルダ", "Program Files"};
// Top-level names only. mcopy is given these and descends into "Program Files" by itself, so a new
// top-level source file has to be listed here as well.
constexpr const char* kTopLevel[] = {"Long File Name.txt", "MixedCase.Doc", "SHORT.TXT",    "a.b.c.txt",
                                     "日本語の名前.txt",   "ﾊﾝｶｸ.TXT",      "Program Files"};

// A 1440 KB FAT12 volume made by mkfs.fat and filled by mcopy from the tree
// above (written under `dir`/src); the image's path.
std::string mtools_image(const std::string& dir) {
  const std::string src = dir + "/src";
  fs::create_directories(src + "/" + kSourceDirs[0]);
  // FAT keeps modification times in steps of two seconds. The start and the steps added below are
  // even, so the times pass through the image unrounded.
  std::time_t t = utc(2001, 2, 3, 4, 5, 6);
  std::uint32_t seed = 1;
  for (const SourceFile& f : kSourceFiles) {
    write_text(src + "/" + f.path, text_of(f.size, seed++));
    // Each file gets its own time, 25 hours after the one before. The first therefore lands on
    // 2001-02-04 05:05:06, which the listing test looks for as "01-02-04   05:05".
    set_mtime(src + "/" + f.path, t += 86400 + 3600);
  }
  // Directory times are set only after all files are written, because creating a file inside a
  // directory updates that directory's own time.
  for (const char* d : kSourceDirs) set_mtime(src + "/" + d, t += 7200);
  const std::string img = dir + "/x.img";
  // EXPECT rather than ASSERT, since ASSERT needs a function that returns void. A failure is
  // recorded, but the image path is still returned.
  EXPECT_EQ(run_quiet({"/usr/sbin/mkfs.fat", "-C", "-F", "12", img, "1440"}), 0);
  // -s copies the tree below a directory and -m carries the host's times into the image; without
  // -m the entries would bear the time of the test run.
  std::vector<std::string> args = {"-s", "-m", "-D", "o", "-i", img};
  for (const char* top : kTopLevel) args.push_back(src + "/" + top);
  // The target, the root of the image, has to be the last argument.
  args.push_back("::");
  EXPECT_EQ(run_mcopy(args, dir, "C.UTF-8"), 0);
  return img;
}

TEST(LongNames, ExtractGivesWhatMcopyTakesOut) {
  if (!have_mtools()) GTEST_SKIP() << "mtools or dosfstools are not installed";
  const std::string dir = make_temp_dir();
  const std::string img = mtools_image(dir);
  fs::create_directories(dir + "/mcopy");
  ASSERT_EQ(run_mcopy({"-s", "-m", "-n", "-i", img, "::*", dir + "/mcopy/"}, dir, "C.UTF-8"), 0);
  const auto reference = tree_of(dir + "/mcopy");
  // Guards the comparison below: a reference tree that lacked the deepest Japanese name would
  // prove little about long names.
  ASSERT_EQ(reference.count("Program Files/深い フォルダ/データ.bin"), 1u);

  // The locale makes host names UTF-8, and TZ=UTC matches the times that utc() put on the source
  // files.
  const ProcessResult r = run_brv({"-e" + dir + "/out", img}, "", {"LC_ALL=C.UTF-8", "LANGUAGE=ja_JP.UTF-8", "TZ=UTC"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(tree_of(dir + "/out"), reference);
  // The first comparison shows agreement with mcopy; this one also shows that nothing was lost on
  // the way into the image and out again.
  EXPECT_EQ(tree_of(dir + "/out"), tree_of(dir + "/src"));
}

TEST(LongNames, ShiftJisHostNamesAreTheCp932FormOrTheShortName) {
  if (!have_mtools()) GTEST_SKIP() << "mtools or dosfstools are not installed";
  const std::string dir = make_temp_dir();
  const std::string img = dir + "/x.img";
  ASSERT_EQ(run_quiet({"/usr/sbin/mkfs.fat", "-C", "-F", "12", img, "1440"}), 0);
  write_text(dir + "/日本語の名前.txt", "j");
  write_text(dir + "/café au lait.txt", "c");  // CP932 has no é
  ASSERT_EQ(run_mcopy({"-i", img, dir + "/日本語の名前.txt", dir + "/café au lait.txt", "::"}, dir, "C.UTF-8"), 0);

  const ProcessResult r = run_brv({"-e" + dir + "/out", img}, "", {"LC_ALL=ja_JP.SJIS", "TZ=UTC"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  // In this locale the host name is made of CP932 bytes, so the path is built with sjis() and not
  // from the UTF-8 literal.
  EXPECT_EQ(read_all(dir + "/out/" + sjis("日本語の名前.txt")), "j");
  // The other is under its short name, whatever mtools made of the é there.
  const auto tree = tree_of(dir + "/out");
  // Stops here on any other count: the next statement takes the first and last names of the tree,
  // and only with exactly two is one of them sure to be the other file.
  ASSERT_EQ(tree.size(), 2u);
  const std::string other =
      tree.begin()->first == sjis("日本語の名前.txt") ? tree.rbegin()->first : tree.begin()->first;
  // The '~' marks a generated short name; the exact spelling is left open.
  EXPECT_NE(other.find('~'), std::string::npos) << other;
  EXPECT_EQ(read_all(dir + "/out/" + other), "c");
}

TEST(LongNames, PromptCommandsTakeLongNames) {
  if (!have_mtools()) GTEST_SKIP() << "mtools or dosfstools are not installed";
  const std::string dir = make_temp_dir();
  const std::string img = mtools_image(dir);
  const std::string out = dir + "/copied";
  // Spaces belong to the names in "cd Program Files" and "cat long file*", and lower case has to
  // match the stored mixed case. The two "cd .." lines return to the root, where the files for the
  // last cat and both copies lie.
  const ProcessResult r = run_brv({img},
                                  "dir\n"
                                  "cd Program Files\n"
                                  "cd 深い*\n"
                                  "dir\n"
                                  "cat デ*\n"
                                  "cd ..\ncd ..\n"
                                  "cat long file*\n"
                                  "copy 日本語* " +
                                      out +
                                      "\n"
                                      "copy mixedcase.doc " +
                                      out +
                                      "\n"
                                      "end\n",
                                  {"LC_ALL=C.UTF-8", "LANGUAGE=ja_JP.UTF-8", "TZ=UTC"});
  EXPECT_EQ(r.status, 0) << r.err;
  // The 8.3 line as ever, the long name after the time.
  EXPECT_NE(r.out.find("LONGFI~1 TXT     5000 01-02-04   05:05  Long File Name.txt\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("PROGRA~1     <DIR>    "), std::string::npos);
  EXPECT_NE(r.out.find("  Program Files\n"), std::string::npos);
  EXPECT_NE(r.out.find("SHORT    TXT       20 "), std::string::npos);
  // A long-name slot has attribute 0x0F, which includes the volume-label bit 0x08. A listing that
  // took slots for entries of their own could show them as <VOL>.
  EXPECT_EQ(r.out.find("<VOL>"), std::string::npos);
  // The prompt keeps the short names of the directories entered.
  EXPECT_NE(r.out.find("x.img\\PROGRA~1\\"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  データ.bin\n"), std::string::npos);
  // cat finds both files by their long names.
  EXPECT_NE(r.out.find(text_of(3000, 8)), std::string::npos);
  // The seeds are positions in kSourceFiles: 8 is データ.bin and 1 is "Long File Name.txt".
  EXPECT_NE(r.out.find(text_of(5000, 1)), std::string::npos);
  // copy names the host files by their long names.
  EXPECT_EQ(read_all(out + "/日本語の名前.txt"), text_of(300, 5));
  // The command was typed in lower case, but the host file keeps the case stored in the long name.
  EXPECT_EQ(read_all(out + "/MixedCase.Doc"), text_of(2000, 2));
  EXPECT_EQ(tree_of(out).size(), 2u);
}

// One directory of hostile or unusual slots, built raw; what the walk gives.
struct HostileRow {
  // Shown when a check in this row fails. In the fields below, short_names and long_names run in
  // parallel in walk order, with u"" for an entry whose long name is not accepted. host_names is
  // compared with a sorted listing, so several names would have to be given in sorted order.
  const char* what;
  std::vector<Slot> slots;               // the root directory from its first slot
  std::vector<std::string> short_names;  // the entries the walk gives, dotted
  std::vector<std::u16string> long_names;
  std::vector<std::string> host_names;  // what -e writes on a UTF-8 system
};

// With the default cluster and size the entry is empty; root_with fills both in later.
Slot file_slot(std::string_view name, std::uint16_t cluster = 0, std::uint32_t size = 0) {
  return make_entry(name, 0x20, dos_date(1998, 3, 3), dos_time(3, 3, 4), cluster, size);
}

std::vector<Slot> named(std::u16string_view long_name, const Slot& entry) {
  // The slots are built from the same entry that follows them, because each carries a checksum of
  // that entry's short name. Pairing slots with a different entry is how some rows below make a
  // run invalid.
  std::vector<Slot> out = long_name_slots(long_name, entry);
  out.push_back(entry);
  return out;
}

std::vector<Slot> join(std::initializer_list<std::vector<Slot>> parts) {
  std::vector<Slot> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

std::vector<HostileRow> hostile_rows() {
  const Slot a = file_slot("LONG~1.TXT");
  const Slot b = file_slot("NEXT.TXT");
  // A slot holds 13 characters, so 255 characters need 20 slots (19 * 13 = 247 is too few).
  const std::u16string longest(255, u'n');  // 20 slots
  // 273 characters fill 21 slots exactly, one slot more than the longest name may take.
  const std::u16string too_long(21 * 13, u'x');
  // 29 characters make three slots, stored with the highest number first: index 0 is slot 3, index
  // 1 is slot 2 and index 2 is slot 1.
  std::vector<Slot> broken_run = long_name_slots(u"Three slot long name here.txt", a);
  Slot deleted = broken_run[1];
  // A first byte of 0xE5 marks a deleted entry. Only this copy is changed, so the row can put it
  // between the two intact slots.
  deleted[0] = 0xE5;
  std::vector<Slot> bad_sum = long_name_slots(u"Checksum.txt", a);
  // Byte 13 of a slot is the checksum. Flipping the same bit in every slot leaves them agreeing
  // with each other but not with the entry.
  for (Slot& s : bad_sum) s[13] ^= 1;
  // Only the middle slot keeps another entry's checksum; the first matches the entry.
  std::vector<Slot> sum_broken_mid_run = long_name_slots(u"Three slot long name here.txt", a);
  sum_broken_mid_run[1][13] ^= 1;
  // A name of 7 characters whose 0x0000 after them was written as 0xFFFF:
  // the padding alone ends it.
  std::vector<Slot> padded_only = named(u"Pad.txt", a);
  // Characters 1 to 5 stand in bytes 1 to 10 and characters 6 to 11 in bytes 14 to 25, so the
  // eighth, the terminator after "Pad.txt", is at bytes 18 and 19.
  padded_only[0][18] = padded_only[0][19] = 0xFF;
  std::vector<Slot> out_of_order = long_name_slots(u"Three slot long name here.txt", a);
  // The slot numbers now run 3, 1, 2 in place of 3, 2, 1.
  std::swap(out_of_order[1], out_of_order[2]);
  std::u16string lone_surrogate = u"bad?.txt";
  lone_surrogate[3] = 0xD800;
  Slot label = make_entry("LABEL", 0x08, 0, 0, 0, 0);
  // FAT stores a leading 0xE5 as 0x05, because 0xE5 itself means deleted; the row expects 0xE5
  // back. The literal is split because a \x escape would swallow the hex digits "ABC" as well.
  Slot stored_05 = file_slot(
      "\x05"
      "ABC.TXT");

  // Two kinds of refusal appear here. A malformed run yields u"" from the walk, and the entry
  // keeps its short name. A well-formed name that cannot be a host name, such as "a/b.txt" or
  // "..", is still reported by the walk, and only the host file falls back to the short name. An
  // all-zero slot breaks a run, yet the entry after it is still found. A label takes no long name,
  // passes none on to the next entry and gives no host file.
  return {
      {"a plain run", named(u"Long Name.txt", a), {"LONG~1.TXT"}, {u"Long Name.txt"}, {"Long Name.txt"}},
      {"the longest run, 20 slots", named(longest, a), {"LONG~1.TXT"}, {longest}, {std::string(255, 'n')}},
      {"a run of 21 slots", named(too_long, a), {"LONG~1.TXT"}, {u""}, {"LONG~1.TXT"}},
      {"slots without a short entry",
       join({long_name_slots(u"Orphan.txt", a), {Slot{}}, {a}}),
       {"LONG~1.TXT"},
       {u""},
       {"LONG~1.TXT"}},
      {"slots followed by another entry",
       join({long_name_slots(u"Orphan.txt", a), {b}}),
       {"NEXT.TXT"},
       {u""},
       {"NEXT.TXT"}},
      {"a checksum mismatch", join({bad_sum, {a}}), {"LONG~1.TXT"}, {u""}, {"LONG~1.TXT"}},
      {"a checksum that changes mid-run", join({sum_broken_mid_run, {a}}), {"LONG~1.TXT"}, {u""}, {"LONG~1.TXT"}},
      {"padding without the 0x0000", padded_only, {"LONG~1.TXT"}, {u"Pad.txt"}, {"Pad.txt"}},
      {"a run broken by a deleted slot",
       join({{broken_run[0], deleted, broken_run[2]}, {a}}),
       {"LONG~1.TXT"},
       {u""},
       {"LONG~1.TXT"}},
      {"out-of-order numbers", join({out_of_order, {a}}), {"LONG~1.TXT"}, {u""}, {"LONG~1.TXT"}},
      {"a run started again",
       join({long_name_slots(u"First try.txt", b), named(u"Second.txt", a)}),
       {"LONG~1.TXT"},
       {u"Second.txt"},
       {"Second.txt"}},
      {"a '/' in the name", named(u"a/b.txt", a), {"LONG~1.TXT"}, {u"a/b.txt"}, {"LONG~1.TXT"}},
      {"control characters", named(u"\x1B[2Jx.txt", a), {"LONG~1.TXT"}, {u"\x1B[2Jx.txt"}, {"LONG~1.TXT"}},
      {"an unpaired surrogate", named(lone_surrogate, a), {"LONG~1.TXT"}, {lone_surrogate}, {"LONG~1.TXT"}},
      {"\"..\" as a long name", named(u"..", a), {"LONG~1.TXT"}, {u".."}, {"LONG~1.TXT"}},
      {"a character beyond 16 bits",
       named(u"clef \U0001D11E.txt", a),
       {"LONG~1.TXT"},
       {u"clef \U0001D11E.txt"},
       {"clef 𝄞.txt"}},
      {"a volume label after a run",
       join({named(u"Not a label", label), {a}}),
       {"LABEL.", "LONG~1.TXT"},
       {u"", u""},
       {"LONG~1.TXT"}},
      {"a first byte stored as 0x05",
       named(u"E5 first.txt", stored_05),
       {"\xE5"
        "ABC.TXT"},
       {u"E5 first.txt"},
       {"E5 first.txt"}},
  };
}

// Puts `slots` into the root from its first slot, giving each file entry
// one cluster of contents.
std::vector<std::uint8_t> root_with(const std::vector<Slot>& slots, std::size_t first_index = 0) {
  FatBuilder disk;
  std::size_t index = first_index;
  for (Slot s : slots) {
    // Only plain file entries get contents; long-name slots, deleted slots, empty slots and the
    // label go in unchanged.
    if (s[0] != 0 && s[0] != 0xE5 && (s[11] & 0x3F) != 0x0F && s[11] == 0x20) {
      const std::uint16_t c = put_data(disk, "data");
      // Bytes 26 and 27 hold the first cluster, low byte first, and the size starts at byte 28: 4
      // for "data". The long-name checksum covers only the 11 name bytes, so changing these after
      // the slots were built leaves the run valid.
      s[26] = static_cast<std::uint8_t>(c);
      s[27] = static_cast<std::uint8_t>(c >> 8);
      s[28] = 4;
    }
    // The index advances for every slot, whatever its kind, so a run stays contiguous and the gaps
    // in a row stay where the row puts them.
    disk.put_entry(0, index++, s);
  }
  return disk.image();
}

struct Walked {
  std::vector<std::string> short_names;
  std::vector<std::u16string> long_names;
};

Walked walk_root(std::vector<std::uint8_t> bytes) {
  const ImageState image = image_from(std::move(bytes));
  Walked w;
  walk_directory(image, kRootCluster, [&](const DirEntry& e) {
    w.short_names.push_back(e.short_name.up_to_spaces_with_dot());
    w.long_names.push_back(e.long_name);
    return WalkStep::next;
  });
  return w;
}

std::vector<std::string> host_names_of(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  // directory_iterator gives names in no particular order, so they are sorted before they are
  // compared.
  std::sort(names.begin(), names.end());
  return names;
}

TEST(LongNames, HostileSlotsGiveTheShortOrTheLongNameAsTheRuleSays) {
  for (const HostileRow& row : hostile_rows()) {
    SCOPED_TRACE(row.what);
    const std::vector<std::uint8_t> bytes = root_with(row.slots);
    // walk_root takes its bytes by value, so the same image can still be written to a file below.
    const Walked w = walk_root(bytes);
    EXPECT_EQ(w.short_names, row.short_names);
    EXPECT_EQ(w.long_names, row.long_names);

    // A new directory for each row, so that the last check can demand exactly the image and the
    // output directory in it.
    const std::string dir = make_temp_dir();
    write_file(dir + "/x.img", bytes);
    const ProcessResult r =
        run_brv({"-e" + dir + "/out", dir + "/x.img"}, "", {"LC_ALL=C.UTF-8", "LANGUAGE=ja_JP.UTF-8", "TZ=UTC"});
    // Falling back to a short name is not an error and leaves the exit status at 0.
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(host_names_of(dir + "/out"), row.host_names);
    // Nothing is written outside the destination.
    EXPECT_EQ(host_names_of(dir), (std::vector<std::string>{"out", "x.img"}));
  }
}

TEST(LongNames, ALongNameThatIsAnotherEntrysHostNameIsNotWrittenTwice) {
  const Slot plain = file_slot("FOO.TXT");
  const Slot other = file_slot("FOO~1.TXT");
  const std::string dir = make_temp_dir();
  // The second entry's own short name is free, but its long name equals the first entry's host
  // name, so both would be written to out/FOO.TXT.
  write_file(dir + "/x.img", root_with(join({{plain}, named(u"FOO.TXT", other)})));
  const ProcessResult r =
      run_brv({"-e" + dir + "/out", dir + "/x.img"}, "", {"LC_ALL=C.UTF-8", "LANGUAGE=ja_JP.UTF-8", "TZ=UTC"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("has the same name as an entry before it; not copied."), std::string::npos) << r.out;
  // The later entry is skipped and not renamed: no FOO~1.TXT appears either.
  EXPECT_EQ(host_names_of(dir + "/out"), (std::vector<std::string>{"FOO.TXT"}));
}

TEST(LongNames, ARunCrossesASectorOrAClusterBoundary) {
  const Slot a = file_slot("LONG~1.TXT");
  const std::vector<Slot> run = named(u"Across the boundary of a block.txt", a);  // 3 slots, then the entry
  // The start indexes 30 and 31 used below cross a boundary only because the run has this length.
  ASSERT_EQ(run.size(), 4u);
  // A root sector of 1024 bytes holds 32 slots: two slots in the first, the
  // rest in the second.
  const Walked root = walk_root(root_with(run, 30));
  EXPECT_EQ(root.long_names, (std::vector<std::u16string>{u"Across the boundary of a block.txt"}));

  // A sub-directory of two clusters, one sector each.
  FatBuilder disk;
  const std::uint16_t sub = disk.allocate(2);
  disk.add_raw_entry(0, make_entry("SUB", 0x10, 0, 0, sub, 0));
  // The walk gives the two dot entries as well, which accounts for the two empty long names
  // expected before the real one.
  disk.put_entry(sub, 0, make_entry(".", 0x10, 0, 0, sub, 0));
  disk.put_entry(sub, 1, make_entry("..", 0x10, 0, 0, 0, 0));
  // A cluster here is one sector of 32 slots. Index 31 is the last slot of the first cluster, and
  // indexes 32 to 34 lie in the second, so the run has to be carried along the cluster chain.
  for (std::size_t k = 0; k < run.size(); ++k) disk.put_entry(sub, 31 + k, run[k]);
  const ImageState image = image_from(disk.image());
  std::vector<std::u16string> names;
  walk_directory(image, sub, [&](const DirEntry& e) {
    names.push_back(e.long_name);
    return WalkStep::next;
  });
  EXPECT_EQ(names, (std::vector<std::u16string>{u"", u"", u"Across the boundary of a block.txt"}));
}

TEST(LongNames, ShellMatchesByTheCp932FormOfALongName) {
  FatBuilder disk;
  const auto add = [&](std::u16string_view long_name, std::string_view short_name, std::string_view contents) {
    // The contents go in first, because the entry needs their cluster number.
    const std::uint16_t c = put_data(disk, contents);
    for (const Slot& s : named(long_name, file_slot(short_name, c, static_cast<std::uint32_t>(contents.size()))))
      disk.add_raw_entry(0, s);
  };
  add(u"日本語の名前.txt", "NIHONG~1.TXT", "japanese\r\n");
  add(u"café.txt", "CAF~1.TXT", "coffee\r\n");
  add(u"ﾊﾝｶｸ.txt", "HANKAKU.TXT", "half\r\n");
  const std::vector<std::uint8_t> image = disk.image();

  struct Row {
    const char* command;
    bool sjis_terminal;
    std::string shows;  // "" when nothing may match
  };
  // The 'k' after a command is the key for the pause in cat; "end" is appended when the row runs.
  const Row rows[] = {
      {"cat 日本語*\nk", false, "japanese"},
      {"cat 日本語*\nk", true, "japanese"},
      {"cat ﾊﾝｶｸ.TXT\nk", false, "half"},  // ASCII folds, the katakana bytes do not
      {"cat ﾊﾝｶｸ.TXT\nk", true, "half"},
      // CP932 lacks é, so no typed text stands for it.
      {"cat café.txt\nk", false, ""},
      {"cat caf~1.txt\nk", false, "coffee"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.command) + (row.sjis_terminal ? " (Shift-JIS)" : ""));
    ShellRig rig(row.sjis_terminal);
    rig.in.person_at_keys = true;  // pauses wait for a key
    rig.host.images["X.IMG"] = image;
    // Typed text arrives in the terminal's own encoding, so the same command is sent as CP932
    // bytes to a Shift-JIS terminal.
    const std::string command = row.sjis_terminal ? utf8_to_cp932(row.command) : row.command;
    const std::string out = rig.run("X.IMG", command + "end\n");
    if (row.shows.empty()) {
      EXPECT_EQ(out.find("+---"), std::string::npos) << out;
    } else {
      // The file contents are ASCII, so one expected string serves both kinds of terminal.
      EXPECT_NE(out.find(row.shows), std::string::npos) << out;
    }
  }

  // copy names the host file by the long name; this host keeps names as a
  // Shift-JIS one would.
  ShellRig rig;
  rig.in.person_at_keys = true;  // pauses wait for a key
  rig.host.images["X.IMG"] = image;
  rig.run("X.IMG", "copy 日本語* out\ncopy *.txt out2\nend\n");
  EXPECT_EQ(rig.host.tree.files.count("out/" + sjis("日本語の名前.txt")), 1u);
  EXPECT_EQ(rig.host.tree.files.count("out2/" + sjis("ﾊﾝｶｸ.txt")), 1u);
  // café.txt has no CP932 form, so *.txt matches it by its short name, and the copy bears that
  // name too.
  EXPECT_EQ(rig.host.tree.files.count("out2/CAF~1.TXT"), 1u);
  // One file in out and all three in out2.
  EXPECT_EQ(rig.host.tree.files.size(), 4u);
}

TEST(LongNames, ConversionsFailRatherThanGiveAWrongForm) {
  std::u16string lone = u"a?";
  // A low surrogate with no high one before it, the opposite case to the one among the hostile
  // slots.
  lone[1] = 0xDC00;
  EXPECT_EQ(utf16_to_utf8(u"日本 \U0001D11E"), "日本 \U0001D11E");
  EXPECT_EQ(utf16_to_utf8(lone), std::nullopt);
  EXPECT_EQ(utf16_to_cp932(u"日本ｱ"), sjis("日本ｱ"));
  EXPECT_EQ(utf16_to_cp932(u"café"), std::nullopt);
  EXPECT_EQ(utf16_to_cp932(lone), std::nullopt);
  // Text meant for display puts '?' where a character has no form, while the conversions above
  // fail as a whole. The flag is true for UTF-8 output and false for CP932.
  EXPECT_EQ(utf16_shown(u"café", false), "caf?");
  EXPECT_EQ(utf16_shown(lone, true), "a?");

  struct Row {
    std::u16string long_name;
    // True when host names are UTF-8, false when they stay CP932: 日本語.txt gives different bytes in
    // the two cases, and café.txt has a form only in the first.
    bool convert;
    std::string host;
  };
  // The length limit counts bytes, not characters: 255 times 'a' just fits, while 128 times 日
  // takes 3 bytes each and does not.
  const Row rows[] = {
      {u"Long Name.txt", true, "Long Name.txt"},
      {u"日本語.txt", true, "日本語.txt"},
      {u"日本語.txt", false, sjis("日本語.txt")},
      {u"café.txt", true, "café.txt"},
      {u"café.txt", false, "SHORT.TXT"},
      {u"", true, "SHORT.TXT"},
      {u".", true, "SHORT.TXT"},
      {u"x/y", true, "SHORT.TXT"},
      {u"tab\there", true, "SHORT.TXT"},
      {u"del\x7F", true, "SHORT.TXT"},
      {u"c1\x85", true, "SHORT.TXT"},
      {std::u16string(255, u'a'), true, std::string(255, 'a')},
      {std::u16string(128, u'日'), true, "SHORT.TXT"},  // 384 bytes of UTF-8: past NAME_MAX
  };
  for (const Row& row : rows) {
    EXPECT_EQ(host_entry_name(EntryName("SHORT.TXT", row.long_name), row.convert), row.host)
        << cp932_to_utf8(row.host) << " convert " << row.convert;
  }
}

class TerminalSink : public StringSink {
 public:
  // The only difference from StringSink; it lets the test compare terminal and pipe output for the
  // same name.
  bool is_terminal() const override { return true; }
};

TEST(LongNames, ATerminalIsShownNoControlCharacterOfALongName) {
  // ESC ]0; up to BEL is the sequence that sets a terminal's window title, and U+0085 is a control
  // character above the ASCII range.
  const std::u16string name = u"\x1B]0;t\x07 日本\x85.txt";
  for (const bool sjis_terminal : {false, true}) {
    TerminalSink terminal;
    StringSink pipe;
    ScriptInput in;
    {
      // Both consoles end with this block, before their sinks are read, so the checks see finished
      // output.
      Console on_terminal(terminal, in, sjis_terminal);
      Console on_pipe(pipe, in, sjis_terminal);
      on_terminal.print_long_name(name);
      on_pipe.print_long_name(name);
    }
    // ESC, BEL and U+0085 each become one '?'. The printable "]0;t" between them remains, harmless
    // as text without its ESC.
    EXPECT_EQ(terminal.text, sjis_terminal ? "?]0;t? " + sjis("日本") + "?.txt" : "?]0;t? 日本?.txt");
    EXPECT_EQ(pipe.text, utf16_shown(name, !sjis_terminal));
  }
}

}  // namespace
}  // namespace brv::testing
