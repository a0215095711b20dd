// Browsing an image at the prompt: dir, cd, and cat/type, as whole
// transcripts in both terminal codesets, each on a small disk built for the
// case at hand.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "image/file_damage.h"
#include "shell/run_image.h"
#include "tests/support/expected_texts.h"
#include "tests/support/fat_builder.h"
#include "tests/support/harness.h"

namespace brv::testing {
namespace {

// What the program prints on opening a disk built with BuildGeometry::dd_720k(). It is compared
// byte for byte, spelling and column padding included. The cluster size of 2 sectors is what the
// test using this geometry depends on: it puts directory entries into a cluster's second sector.
constexpr const char* kReport720k =
    "\n   sector size = 512 Byte\n  crastor size = 2 sector\n  FAT location = 1 sector\n"
    "FAT copynumber = 2\n      FAT size = 3 sector\nMax root files = 112 files\n\n(help:コマンド説明)\n";
// The count is right-aligned in 9 columns and the total in 11. A total such as 85899345900 fills
// all 11, leaving just the five fixed spaces before it.
constexpr const char* kTrailerFormat = "%9d 個     %11ld バイトのファイルがあります\n\n";

// The prompt at the root of an image opened as A.IMG: the path, a backslash, then the ">" sign.
// Tests that open the image by another path build their own prompt.
const std::string kPrompt = "A.IMG\\>";

// Expected texts are written in UTF-8 in this source and turned into Shift-JIS just for that
// terminal, so one literal serves both codesets.
std::string in_codeset(bool sjis_terminal, std::string_view utf8) {
  return sjis_terminal ? sjis(utf8) : std::string(utf8);
}

// Gives UTF-8, so a test on a Shift-JIS terminal has to pass the result through in_codeset, as
// trailer_text does.
std::string trailer(int count, long total) {
  char text[200];
  std::snprintf(text, sizeof text, kTrailerFormat, count, total);
  return text;
}

// The framed heading of `cat`, for a name already right-aligned in 12 columns.
std::string heading(std::string_view name12) {
  // The frame is 60 characters wide inside: 23 spaces, a quote, 12 columns of name, a quote and 23
  // spaces. The pager counts the three framed lines but not the empty line in front of them, which
  // is why 17 lines of text fill the first page of twenty.
  return "\n+------------------------------------------------------------+\n"
         "|                       \"" +
         std::string(name12) +
         "\"                       |\n"
         "+------------------------------------------------------------+\n";
}

// "line 01\n" … for the lines from `from` to `to`.
std::string numbered(int from, int to, std::string_view eol = "\n") {
  // Both ends are included, so numbered(18, 18) is a single line and a `from` above `to` gives an
  // empty string. The line end is a parameter because the pager tests also need CRLF and lone CR.
  std::string text;
  for (int i = from; i <= to; ++i) {
    char line[16];
    std::snprintf(line, sizeof line, "line %02d", i);
    text += line;
    text += eol;
  }
  return text;
}

// Runs `script` on the image at `path` and returns what follows the report,
// which it checks too.
std::string after_report(ShellRig& rig, const std::string& path, const std::string& script, const std::string& report) {
  // The script is queued before the run starts, and holds both command lines and the keys that
  // answer pauses. A run ends either at an `end` line or when the input is used up, so many
  // scripts simply stop after their last command.
  rig.in.append(script);
  const std::size_t before = rig.out.text.size();
  run_image(rig.session, path);
  rig.console.finish();
  // Cut out after finish(), so that anything still written at the end belongs to the transcript as
  // well.
  const std::string out = rig.out.text.substr(before);
  EXPECT_TRUE(out.starts_with(report)) << out;
  // When the report is wrong the whole output is returned, so the caller's comparison fails too
  // and shows everything. EXPECT is used above because the ASSERT macros need a function returning
  // void.
  return out.starts_with(report) ? out.substr(report.size()) : out;
}

// The parameter is true for a Shift-JIS terminal and false for UTF-8. The disks hold the same
// bytes in both runs; what is typed and what is expected on the terminal go through t().
class ListingCodeset : public ::testing::TestWithParam<bool> {
 protected:
  bool sjis_terminal() const { return GetParam(); }
  std::string t(std::string_view utf8) const { return in_codeset(GetParam(), utf8); }
  // A pause prints its text and, after the key, goes back to column one and erases the line. Text
  // left on that line without a line end would be erased with it.
  std::string pause() const { return t(kPauseText) + "\r\033[K"; }
  std::string trailer_text(int count, long total) const { return t(trailer(count, total)); }

  // The whole output after the report for `script` on the disk.
  std::string run(const FatBuilder& disk, const std::string& script, const char* report = kReport2hd) {
    // A fresh rig for each call, so a test may run several scripts on one disk and neither the
    // directory reached nor the input left over carries on to the next.
    ShellRig rig(sjis_terminal());
    rig.in.person_at_keys = true;  // pauses wait for a key
    rig.host.images["A.IMG"] = disk.image();
    return after_report(rig, "A.IMG", script, t(report));
  }
};

// The generator gives the two runs readable name suffixes in place of 0 and 1.
INSTANTIATE_TEST_SUITE_P(Codesets, ListingCodeset, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "ShiftJis" : "Utf8"; });

// The counterpart of ListingCodeset::run for tests that don't depend on the codeset. The default
// rig has a UTF-8 terminal, so expected texts are compared without conversion.
std::string plain_run(const FatBuilder& disk, const std::string& script) {
  ShellRig rig;
  rig.in.person_at_keys = true;  // pauses wait for a key
  rig.host.images["A.IMG"] = disk.image();
  return after_report(rig, "A.IMG", script, kReport2hd);
}

// ---------------------------------------------------------------- dir

TEST_P(ListingCodeset, DirListsEveryLiveEntryIn38ColumnsThenTheTrailer) {
  // The nine entries listed are the nine counted, with the label and directories among them. The
  // total is that of the files alone: 1234 + 23 + 12345678 + 5 + 1 = 12346941.
  FatBuilder disk;
  disk.add_volume_label("MYDISK");
  disk.add_file(0, "README.TXT", std::string(1234, 'r'), dos_date(1995, 3, 3), dos_time(12, 34, 56));
  disk.add_dir(0, "BIN", dos_date(1996, 5, 5), dos_time(15, 15, 0));
  // Attribute 0x18 has both the label bit (0x08) and the directory bit (0x10) set. It is listed as
  // <DIR>, and its size field of 999 is neither shown nor added.
  disk.add_raw_entry(0, make_entry("ODD", 0x18, dos_date(1990, 1, 2), dos_time(3, 4, 0), 0, 999));
  disk.add_file(0, "MAKEFILE", std::string(23, 'm'), dos_date(1991, 7, 1), dos_time(18, 0, 0));
  // The entry has first cluster 0 and no data behind it. The listing takes the size from the
  // entry, so large sizes can be tested without large disks.
  disk.add_raw_entry(0, make_entry("BIG.DAT", 0x20, dos_date(2001, 2, 3), dos_time(4, 5, 6), 0, 12345678));
  // Attribute 0x06 is hidden plus system. Such files are listed and counted like others.
  disk.add_raw_entry(0, make_entry("HIDDEN.SYS", 0x06, dos_date(1980, 1, 1), 0, 0, 5));
  disk.add_dir(0, sjis("ソフト"), dos_date(1996, 5, 5), dos_time(15, 15, 0));
  // A first byte 0x05 stands for the Shift-JIS lead byte 0xE5.
  disk.add_raw_entry(0, make_entry("\x05\x40"
                                   "A.TXT",
                                   0x20, dos_date(1999, 9, 9), dos_time(9, 9, 0), 0, 1));

  // Columns are counted in the image's bytes: the three kana of the last directory are 6 bytes,
  // followed by 7 spaces to reach column 13. In the entry after it, 0x05 is read as 0xE5 and forms
  // one two-byte character with 0x40, so that name takes 3 bytes and 6 spaces before its
  // extension.
  EXPECT_EQ(run(disk, "dir\n"), kPrompt +
                                    "MYDISK       <VOL>    80-00-00   00:00\n"
                                    "README   TXT     1234 95-03-03   12:34\n"
                                    "BIN          <DIR>    96-05-05   15:15\n"
                                    "ODD          <DIR>    90-01-02   03:04\n"
                                    "MAKEFILE           23 91-07-01   18:00\n"
                                    "BIG      DAT 12345678 01-02-03   04:05\n"
                                    "HIDDEN   SYS        5 80-01-01   00:00\n" +
                                    t("ソフト") + "       <DIR>    96-05-05   15:15\n" +  //
                                    t("蕁A") + "      TXT        1 99-09-09   09:09\n" +  //
                                    t("        9 個        12346941 バイトのファイルがあります\n\n") + kPrompt);
}

TEST_P(ListingCodeset, DirOfAnEmptyRootPrintsOnlyTheTrailer) {
  FatBuilder disk;
  // The trailer is spelled out here rather than built by trailer(), so the column widths in
  // kTrailerFormat are themselves checked.
  EXPECT_EQ(run(disk, "dir\n"), kPrompt + t("        0 個               0 バイトのファイルがあります\n\n") + kPrompt);
}

TEST(ListingDir, DateAndTimeFieldsArePrintedAsStored) {
  // The words are split into bit fields and printed without any range check, so impossible months
  // and times show as they are.
  struct Case {
    const char* name;
    std::uint16_t date, time;
    const char* shown;
  };
  // A date word holds the year since 1980 in its top 7 bits, then 4 bits of month and 5 of day.
  // The year is shown modulo 100: field 127 is 2107, printed as 07. A time word of all ones has
  // hour 31 and minute 63. The low 5 bits hold the seconds, which have no column.
  const std::vector<Case> cases = {
      {"date word 0", 0, 0, "80-00-00   00:00"},
      {"1995-03-03 12:34:56", dos_date(1995, 3, 3), dos_time(12, 34, 56), "95-03-03   12:34"},
      {"1999-12-31 23:59:58", dos_date(1999, 12, 31), dos_time(23, 59, 58), "99-12-31   23:59"},
      {"year 2000", dos_date(2000, 1, 1), 0, "00-01-01   00:00"},
      {"year 2019", dos_date(2019, 10, 5), dos_time(7, 8, 0), "19-10-05   07:08"},
      {"year field 127", static_cast<std::uint16_t>((127 << 9) | (6 << 5) | 7), 0, "07-06-07   00:00"},
      {"month field 15", static_cast<std::uint16_t>((15 << 5) | 1), 0, "80-15-01   00:00"},
      {"month 0 day 0", static_cast<std::uint16_t>(10 << 9), 0, "90-00-00   00:00"},
      {"time word all ones", 0, 0xFFFF, "80-00-00   31:63"},
      {"seconds are not shown", 0, static_cast<std::uint16_t>(0x1F), "80-00-00   00:00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FatBuilder disk;
    disk.add_raw_entry(0, make_entry("F.TXT", 0x20, c.date, c.time, 0, 1));
    EXPECT_EQ(plain_run(disk, "dir\n"), kPrompt + "F        TXT        1 " + c.shown + "\n" + trailer(1, 1) + kPrompt);
  }
}

// Sizes are unsigned and the total has 64 bits: 2 GiB and more never list
// as negative numbers, and twenty 4 GiB files do not wrap the total.
TEST(ListingDir, SizesAndTheTotalAreUnsigned) {
  // 2147483648 twice, 4294967295 and 2 add up to 8589934593. That is past 32 bits, so a total kept
  // in 32 bits would come out as 1.
  FatBuilder disk;
  disk.add_raw_entry(0, make_entry("A.BIN", 0x20, 0, 0, 0, 0x80000000u));
  disk.add_raw_entry(0, make_entry("B.BIN", 0x20, 0, 0, 0, 0x80000000u));
  disk.add_raw_entry(0, make_entry("C.BIN", 0x20, 0, 0, 0, 0xFFFFFFFFu));
  disk.add_raw_entry(0, make_entry("D.BIN", 0x20, 0, 0, 0, 2));
  EXPECT_EQ(plain_run(disk, "dir\n"), kPrompt +
                                          "A        BIN 2147483648 80-00-00   00:00\n"
                                          "B        BIN 2147483648 80-00-00   00:00\n"
                                          "C        BIN 4294967295 80-00-00   00:00\n"
                                          "D        BIN        2 80-00-00   00:00\n"
                                          "        4 個      8589934593 バイトのファイルがあります\n\n" +
                                          kPrompt);

  FatBuilder twenty;
  for (int k = 0; k < 20; ++k)
    twenty.add_raw_entry(0, make_entry("F" + std::to_string(k) + ".BIN", 0x20, 0, 0, 0, 0xFFFFFFFFu));
  // Twenty times 4294967295 is 85899345900. Just the end of the output is compared, since the form
  // of the entry lines is covered by the disk above.
  const std::string out = plain_run(twenty, "dir\n");
  EXPECT_TRUE(out.ends_with("       20 個     85899345900 バイトのファイルがあります\n\n" + kPrompt)) << out;
}

// A directory the image does not hold is damaged, never an empty listing
// in silence: one without a cluster on the disk, one cut off the image.
TEST(ListingDir, LostDirectoriesSayTheyAreDamaged) {
  // Both rows give the directory a cluster number that leads nowhere, for different reasons, and
  // expect a different note for each.
  struct Row {
    const char* what;
    std::uint16_t cluster;
    bool truncate;
    std::string note;
  };
  const Row rows[] = {
      {"past the disk's last cluster", 1300, false, "-- damaged: the directory has no cluster on the disk --\n"},
      {"past the end of the image", 1100, true, "-- damaged: part of the directory is not in the image --\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    FatBuilder disk;
    // The FAT entry marks the end of a chain, so the chain itself is in order and the cluster's
    // place is the one thing wrong.
    disk.set_fat(row.cluster, 0xFFF);
    disk.add_raw_entry(0, make_entry("GHOST", 0x10, 0, 0, row.cluster, 0));
    std::vector<std::uint8_t> bytes = disk.image();
    // Cuts the image exactly where the directory's cluster would begin, so not one byte of it is
    // left.
    if (row.truncate) bytes.resize(static_cast<std::size_t>(disk.cluster_offset(row.cluster)));
    ShellRig rig;
    rig.in.person_at_keys = true;  // pauses wait for a key
    rig.host.images["A.IMG"] = bytes;
    // `cd` still enters the directory and takes its name into the prompt. The damage is told by
    // `dir`, above a trailer of zero files.
    const std::string out = after_report(rig, "A.IMG", "cd GHOST\ndir\n", kReport2hd);
    EXPECT_EQ(out, kPrompt + "A.IMG\\GHOST\\>" + row.note + trailer(0, 0) + "A.IMG\\GHOST\\>");
  }
}

TEST(ListingDir, DirectoriesAndLabelsAddNothingToTheTotal) {
  // Sizes 5000 and 7000 stand in the size fields of a directory and a label. All four entries are
  // counted, but the total is the 3 bytes of F.TXT.
  FatBuilder disk;
  disk.add_volume_label("BIGLABEL");
  disk.add_raw_entry(0, make_entry("DIRX", 0x10, 0, 0, 0, 5000));
  disk.add_raw_entry(0, make_entry("LABELX", 0x08, 0, 0, 0, 7000));
  disk.add_raw_entry(0, make_entry("F.TXT", 0x20, 0, 0, 0, 3));
  const std::string out = plain_run(disk, "dir\n");
  EXPECT_TRUE(out.ends_with(trailer(4, 3) + kPrompt)) << out;
}

TEST(ListingDir, EmptyAndDeletedSlotsAreSkippedAndTheWalkGoesOn) {
  // Entries are put into chosen slots to leave gaps. Many FAT readers stop at the first name byte
  // of 0x00, but this walk skips the slot and goes on to the end of the directory, so B.TXT and
  // C.TXT behind the gaps must be listed.
  FatBuilder disk;
  disk.put_entry(0, 0, make_entry("A.TXT", 0x20, 0, 0, 0, 1));
  // 0xE5 as first byte marks a deleted entry. Its size of 100, like the 1000 of the stale slot
  // below, would show up in the total of 7 if the slot were taken for a file.
  auto deleted = make_entry("GONE.TXT", 0x20, 0, 0, 0, 100);
  deleted[0] = 0xE5;
  disk.put_entry(0, 1, deleted);
  // slot 2 stays empty (first byte 0x00)
  disk.put_entry(0, 3, make_entry("B.TXT", 0x20, 0, 0, 0, 2));
  auto blank_name = make_entry("", 0x20, 0, 0, 0, 1000);
  blank_name[0] = 0x00;  // an empty slot with stale bytes after its first byte
  disk.put_entry(0, 4, blank_name);
  // slot 40 lies in the second root sector
  disk.put_entry(0, 40, make_entry("C.TXT", 0x20, 0, 0, 0, 4));
  EXPECT_EQ(plain_run(disk, "dir\n"), kPrompt +
                                          "A        TXT        1 80-00-00   00:00\n"
                                          "B        TXT        2 80-00-00   00:00\n"
                                          "C        TXT        4 80-00-00   00:00\n" +
                                          trailer(3, 7) + kPrompt);
}

// File i has size i, so n files total n(n+1)/2, and the extension is TXT for odd numbers and BIN
// for even ones. file_lines() repeats the same rules for the expected listing, so the two must be
// changed together.
FatBuilder disk_with_files(int n) {
  FatBuilder disk;
  for (int i = 1; i <= n; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "F%02d.%s", i, i % 2 ? "TXT" : "BIN");
    disk.add_raw_entry(0, make_entry(name, 0x20, 0, 0, 0, static_cast<std::uint32_t>(i)));
  }
  return disk;
}

// The listing lines of the files from `from` to `to`, for UTF-8 and Shift-JIS alike since they are
// pure ASCII. Split ranges let a test put a pause between two pages.
std::string file_lines(int from, int to) {
  std::string text;
  for (int i = from; i <= to; ++i) {
    char line[64];
    std::snprintf(line, sizeof line, "F%02d      %s %8d 80-00-00   00:00\n", i, i % 2 ? "TXT" : "BIN", i);
    text += line;
  }
  return text;
}

TEST_P(ListingCodeset, DirWithPagingPausesAfterEveryTwentiethEntryAlsoTheLast) {
  // 41 entries pause after the 20th and the 40th, and the two x keys answer them. The number of x
  // keys must match the pauses: with one too few, a pause would swallow the first letter of `end`.
  EXPECT_EQ(run(disk_with_files(41), "dir /p\nxxend\n"), kPrompt + file_lines(1, 20) + pause() + file_lines(21, 40) +
                                                             pause() + file_lines(41, 41) +
                                                             trailer_text(41, 41 * 42 / 2) + kPrompt);
  // The pause comes after the 20th entry even though just the trailer follows, so that 20 files
  // need one key and 19 need none.
  EXPECT_EQ(run(disk_with_files(20), "dir /p\nxend\n"),
            kPrompt + file_lines(1, 20) + pause() + trailer_text(20, 210) + kPrompt);
  EXPECT_EQ(run(disk_with_files(19), "dir /p\nend\n"), kPrompt + file_lines(1, 19) + trailer_text(19, 190) + kPrompt);
}

TEST(ListingDir, OnlyOneSpaceThenSlashOrDashPTurnsPagingOn) {
  struct Case {
    const char* line;
    bool pages;
  };
  // The switch is recognised by a single space, then a slash or dash, then p in either case; what
  // follows the p is ignored. Two spaces, a tab or no space at all leave paging off, yet the line
  // still runs as dir, as even "directory /p" does.
  const std::vector<Case> cases = {
      {"dir /p", true},     {"dir /P", true},       {"dir -p", true}, {"DIR -P", true},   {"dir /page", true},
      {"dir -pause", true}, {"dir /p *.txt", true}, {"dir", false},   {"dir/p", false},   {"dir  /p", false},
      {"dir /w", false},    {"dir *.txt", false},   {"dir p", false}, {"dir\t/p", false}, {"directory /p", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // Every entry is listed, whatever follows the switch: dir has no filter.
    const std::string listing = file_lines(1, 20);
    const std::string expected =
        kPrompt + listing + (c.pages ? std::string(kPauseText) + "\r\033[K" : "") + trailer(20, 210) + kPrompt;
    // The key is put into the script just where a pause is expected. Without a pause an extra x
    // would become part of the next command line.
    EXPECT_EQ(plain_run(disk_with_files(20), std::string(c.line) + "\n" + (c.pages ? "x" : "") + "end\n"), expected);
  }
}

TEST(ListingDir, ListsTheCurrentSubDirectory) {
  FatBuilder disk;
  disk.add_file(0, "ROOT.TXT", "r");
  // add_dir returns the first cluster of the new directory, which is then passed as the parent of
  // what goes inside; 0 stands for the root. The "." and ".." entries it writes carry the same
  // date and time as DOCS, and both count among the four entries.
  const auto docs = disk.add_dir(0, "DOCS", dos_date(1994, 1, 15), dos_time(10, 0, 0));
  disk.add_file(docs, "MANUAL.DOC", std::string(32, 'm'), dos_date(1994, 1, 15), dos_time(10, 2, 0));
  disk.add_dir(docs, "SUB", dos_date(1994, 2, 1), dos_time(8, 30, 0));
  EXPECT_EQ(plain_run(disk, "cd docs\ndir\n"), kPrompt + "A.IMG\\DOCS\\>" +
                                                   ".            <DIR>    94-01-15   10:00\n"
                                                   "..           <DIR>    94-01-15   10:00\n"
                                                   "MANUAL   DOC       32 94-01-15   10:02\n"
                                                   "SUB          <DIR>    94-02-01   08:30\n" +
                                                   trailer(4, 32) + "A.IMG\\DOCS\\>");
}

// With two sectors per cluster, the entries in a cluster's second sector
// are seen by every walk.
TEST_P(ListingCodeset, LaterSectorsOfASubDirectoryClusterAreSeen) {
  // Sectors of 512 bytes hold 16 entries of 32 bytes. SUB has 24: "." and "..", the twenty F
  // files, LATE.TXT and DEEP. From F15.TXT on they lie in the second sector of SUB's one cluster.
  FatBuilder disk(BuildGeometry::dd_720k());
  const auto sub = disk.add_dir(0, "SUB");
  for (int i = 1; i <= 20; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "F%02d.TXT", i);
    disk.add_raw_entry(sub, make_entry(name, 0x20, 0, 0, 0, 0));
  }
  disk.add_file(sub, "LATE.TXT", "late\n");
  const auto deep = disk.add_dir(sub, "DEEP");
  disk.add_file(deep, "IN.TXT", "in\n");

  // Three walks have to reach the second sector: dir to count 24 entries, cat to find LATE.TXT and
  // cd to find DEEP. The x before `cd deep` answers the pause after the file.
  const std::string out = run(disk, "cd sub\ndir\ncat late.txt\nxcd deep\ndir\n", kReport720k);
  EXPECT_NE(out.find(trailer_text(24, 5)), std::string::npos) << out;
  EXPECT_NE(out.find("LATE     TXT        5 "), std::string::npos);
  EXPECT_NE(out.find(heading("    LATE.TXT") + "late\n" + pause()), std::string::npos);
  EXPECT_NE(out.find("A.IMG\\SUB\\DEEP\\>"), std::string::npos);
  EXPECT_NE(out.find("IN       TXT        3 "), std::string::npos);
}

// ---------------------------------------------------------------- cd

// Every directory holds one marker file, so a listing tells where cd went.
FatBuilder tree_disk() {
  // BINS is added before BIN on purpose: a search takes the first entry that fits, so `cd bin`
  // must land in BINS. Changing the order of the add calls changes what several cases expect.
  FatBuilder disk;
  disk.add_volume_label("CDTEST");
  disk.add_file(0, "README.TXT", "readme\n");
  const auto bins = disk.add_dir(0, "BINS");
  disk.add_file(bins, "INBINS.TXT", "x");
  const auto bin = disk.add_dir(0, "BIN");
  disk.add_file(bin, "INBIN.TXT", "x");
  const auto ab = disk.add_dir(0, "A.B");
  disk.add_file(ab, "INAB.TXT", "x");
  const auto docs = disk.add_dir(0, "DOCS");
  disk.add_file(docs, "INDOCS.TXT", "x");
  const auto sub = disk.add_dir(docs, "SUB");
  disk.add_file(sub, "INSUB.TXT", "x");
  return disk;
}

// The label is the stored name of each directory entered, whatever was
// typed to reach it; "." stays and ".." leaves the last one entered.
TEST(ListingCd, MovesOneLevelAndTheLabelNamesTheDirectory) {
  // `lines` and `labels` run in parallel and must have the same length. A line that moves nowhere
  // repeats the label before it.
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    std::vector<std::string> labels;  // the prompt after each line
    const char* marker;               // an entry of the directory reached
  };
  const std::string root = "A.IMG\\";
  const std::string docs = "A.IMG\\DOCS\\";
  // The argument is matched as a prefix of the 8-byte, space-padded name field. "bin " therefore
  // skips BINS and finds BIN, and "a.b" finds nothing because the extension lies outside that
  // field. An empty argument or a star takes the first directory: BINS in the root, "." in a
  // sub-directory. "?." needs a dot as second character, which "." lacks and ".." has, so it goes
  // up.
  const std::vector<Case> cases = {
      {"prefix search finds BINS before BIN", {"cd bin"}, {"A.IMG\\BINS\\"}, "INBINS   TXT"},
      {"upper case as typed", {"cd BIN"}, {"A.IMG\\BINS\\"}, "INBINS   TXT"},
      {"whole name", {"cd bins"}, {"A.IMG\\BINS\\"}, "INBINS   TXT"},
      {"a trailing space reaches BIN", {"cd bin "}, {"A.IMG\\BIN\\"}, "INBIN    TXT"},
      {"question mark", {"cd b?n"}, {"A.IMG\\BINS\\"}, "INBINS   TXT"},
      {"one letter", {"cd d"}, {docs}, "INDOCS   TXT"},
      {"mixed case", {"cd DoCs"}, {docs}, "INDOCS   TXT"},
      {"empty argument enters the first directory", {"cd "}, {"A.IMG\\BINS\\"}, "INBINS   TXT"},
      {"star", {"cd *"}, {"A.IMG\\BINS\\"}, "INBINS   TXT"},
      {"a name with an extension, by its prefix", {"cd a"}, {"A.IMG\\A.B\\"}, "INAB     TXT"},
      {"a dot never finds an extension", {"cd a.b"}, {root}, "README   TXT"},
      {"no such name", {"cd nosuch"}, {root}, "README   TXT"},
      {"a backslash path", {"cd docs\\sub"}, {root}, "README   TXT"},
      {"a file is no directory", {"cd readme"}, {root}, "README   TXT"},
      {"nor is the volume label", {"cd cdtest"}, {root}, "README   TXT"},
      {"two spaces", {"cd  bin"}, {root}, "README   TXT"},
      {"dot dot at the root", {"cd .."}, {root}, "README   TXT"},
      {"dot dot and spaces at the root", {"cd ..  "}, {root}, "README   TXT"},
      {"dot at the root", {"cd ."}, {root}, "README   TXT"},
      {"down and up", {"cd docs", "cd .."}, {docs, root}, "README   TXT"},
      {"spaces after dot dot", {"cd docs", "cd ..  "}, {docs, root}, "README   TXT"},
      {"two down, one up", {"cd d", "cd s", "cd .."}, {docs, docs + "SUB\\", docs}, "INDOCS   TXT"},
      {"two down, two up, one more",
       {"cd docs", "cd sub", "cd ..", "cd ..", "cd .."},
       {docs, docs + "SUB\\", docs, root, root},
       "README   TXT"},
      {"dot in a sub-directory", {"cd docs", "cd ."}, {docs, docs}, "INDOCS   TXT"},
      {"dot, then dot dot goes up", {"cd docs", "cd .", "cd .."}, {docs, docs, root}, "README   TXT"},
      {"dot and a space", {"cd docs", "cd . "}, {docs, docs}, "INDOCS   TXT"},
      {"empty argument in a sub-directory finds '.'", {"cd docs", "cd "}, {docs, docs}, "INDOCS   TXT"},
      {"star in a sub-directory finds '.'", {"cd docs", "cd *"}, {docs, docs}, "INDOCS   TXT"},
      {"a pattern that finds '..' goes up", {"cd docs", "cd ?."}, {docs, root}, "README   TXT"},
      {"three dots name nothing", {"cd docs", "cd ..."}, {docs, docs}, "INDOCS   TXT"},
      {"dot dot typed upper case", {"cd docs", "CD .."}, {docs, root}, "README   TXT"},
      {"no change in a sub-directory", {"cd docs", "cd bin"}, {docs, docs}, "INDOCS   TXT"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string script;
    std::string prompts = kPrompt;
    for (std::size_t i = 0; i < c.lines.size(); ++i) {
      script += c.lines[i] + "\n";
      prompts += c.labels[i] + ">";
    }
    // A dir is added after the cd lines, since the prompt alone would not show whether the
    // directory itself changed along with the label.
    const std::string out = plain_run(tree_disk(), script + "dir\n");
    // cd prints nothing of its own: only the prompts, then the listing.
    ASSERT_TRUE(out.starts_with(prompts)) << out;
    const std::string listing = out.substr(prompts.size());
    EXPECT_NE(listing.find(std::string(c.marker) + " "), std::string::npos) << listing;
    EXPECT_TRUE(listing.ends_with(c.labels.back() + ">")) << listing;
  }
}

TEST_P(ListingCodeset, CdDotDotLeavesAShiftJisNameWhoseTrailByteIsABackslash) {
  FatBuilder disk;
  // The second byte of the first kana is 0x5C, the code of a backslash, and so is that of the name
  // below. Finding the last path part by looking for a backslash byte would cut such a character
  // in half, so going up has to remove the name as a unit.
  const auto soft = disk.add_dir(0, sjis("ソフト"));  // 0x83 0x5C 0x83 0x74 0x83 0x67
  const auto hyo = disk.add_dir(soft, sjis("表"));    // 0x95 0x5C
  disk.add_file(hyo, "GAME.BAS", "10 END\n");
  // Typed names reach the image in its own codeset, whatever the terminal's.
  const std::string out = run(
      disk, "cd " + t("ソフト") + "\ncd " + t("表") + "\ncd ..\ncd ..\ncd " + t("ソ") + "\ncd " + t("表") + "\ndir\n");
  EXPECT_EQ(out, kPrompt +                                                                                 //
                     "A.IMG\\" + t("ソフト") + "\\>" +                                                     //
                     "A.IMG\\" + t("ソフト") + "\\" + t("表") + "\\>" + "A.IMG\\" + t("ソフト") + "\\>" +  //
                     kPrompt +                                                                             //
                     "A.IMG\\" + t("ソフト") + "\\>" +  // entered by its prefix, named in full
                     "A.IMG\\" + t("ソフト") + "\\" + t("表") + "\\>" +
                     ".            <DIR>    80-00-00   00:00\n"
                     "..           <DIR>    80-00-00   00:00\n"
                     "GAME     BAS        7 80-00-00   00:00\n" +
                     trailer_text(3, 7) + "A.IMG\\" + t("ソフト") + "\\" + t("表") + "\\>");
}

TEST(ListingCd, ADotDotEntryInTheRootNeverCutsIntoTheImagePath) {
  // The paths have no separator, slashes, a backslash inside, and a lone backslash as the whole
  // name. The last gives a prompt of two backslashes. In each, going up from the root must leave
  // the path untouched.
  for (const std::string path : {"A.IMG", "disks/old/A.IMG", "back\\slash.IMG", "\\"}) {
    SCOPED_TRACE(path);
    FatBuilder disk;
    // A ".." entry does not normally exist in a root directory. With this one a plain name search
    // would find a match, so `cd ..` at the root has to be stopped before it is taken as a
    // directory to enter.
    disk.add_raw_entry(0, make_entry("..", 0x10, 0, 0, 0, 0));
    const auto sub = disk.add_dir(0, "SUB");
    disk.add_file(sub, "IN.TXT", "x");
    ShellRig rig;
    rig.in.person_at_keys = true;  // pauses wait for a key
    rig.host.images[path] = disk.image();
    const std::string root = path + "\\>";
    EXPECT_EQ(after_report(rig, path, "cd ..\ncd ..\ncd sub\ncd ..\ncd ..\n", kReport2hd),
              root + root + root + path + "\\SUB\\>" + root + root);
  }
}

TEST(ListingCd, ARootDotDotEntryPointingElsewhereNeitherMovesTheLabelNorTheDirectory) {
  FatBuilder disk;
  const auto sub = disk.add_dir(0, "SUB");
  disk.add_file(sub, "IN.TXT", "x");
  // SUB is created first because its cluster is needed here. If the entry were followed, the
  // listing would show IN.TXT instead of the root's own two entries; dir still lists ".." as an
  // ordinary directory.
  disk.add_raw_entry(0, make_entry("..", 0x10, 0, 0, sub, 0));
  const std::string root_listing =
      "SUB          <DIR>    80-00-00   00:00\n"
      "..           <DIR>    80-00-00   00:00\n" +
      trailer(2, 0);
  const std::string out = plain_run(disk, "cd ..\ndir\ncd ..\ndir\n");
  EXPECT_EQ(out, kPrompt + kPrompt + root_listing + kPrompt + kPrompt + root_listing + kPrompt);
}

// `cd ..` goes back by what was entered, not by the image's ".." entry: a
// zeroed directory, one past the end of a truncated image, or one whose
// ".." entry names another directory never keeps the user in.
TEST(ListingCd, DotDotLeavesADirectoryWhateverItHolds) {
  const std::string in_sub = "A.IMG\\SUB\\>";
  const std::string root_listing =
      "README   TXT        7 80-00-00   00:00\n"
      "SUB          <DIR>    80-00-00   00:00\n" +
      trailer(2, 7);
  // Each case carries its finished image as bytes, because one of them has to be cut short after
  // it is built.
  struct Case {
    const char* name;
    std::vector<std::uint8_t> image;
    std::string script;
    std::string expected;
  };
  std::vector<Case> cases;
  {
    FatBuilder disk;
    disk.add_file(0, "README.TXT", "readme\n");
    const auto sub = disk.add_dir(0, "SUB");
    // Overwrites the whole cluster, "." and ".." included. The cluster is present in the image, so
    // dir shows an empty directory without a damage note, unlike the next case.
    disk.write_cluster(sub, std::string(disk.cluster_size(), '\0'));
    cases.push_back({"a zeroed directory: no '.' nor '..' entry", disk.image(), "cd sub\ndir\ncd ..\ndir\n",
                     kPrompt + in_sub + trailer(0, 0) + in_sub + kPrompt + root_listing + kPrompt});
  }
  {
    FatBuilder disk;
    disk.add_file(0, "README.TXT", "readme\n");
    const auto sub = disk.add_dir(0, "SUB");
    std::vector<std::uint8_t> image = disk.image();
    // The image ends where SUB's cluster starts. The root directory lies before that point, so it
    // can still be listed in full after `cd ..`.
    image.resize(static_cast<std::size_t>(disk.cluster_offset(sub)));
    cases.push_back({"a directory past the end of a truncated image", image, "cd sub\ndir\ncd ..\ndir\n",
                     kPrompt + in_sub + "-- " + note_text(damage_message(FileDamage::directory_not_in_image)) +
                         " --\n" + trailer(0, 0) + in_sub + kPrompt + root_listing + kPrompt});
  }
  {
    FatBuilder disk;
    disk.add_file(0, "README.TXT", "readme\n");
    const auto sub = disk.add_dir(0, "SUB");
    const auto other = disk.add_dir(sub, "OTHER");
    disk.add_file(other, "INOTHER.TXT", "x");
    // Slot 1 of a sub-directory is its ".." entry. It now points down to OTHER, so following it
    // would list INOTHER.TXT, while going back by what was entered lists the root.
    disk.put_entry(sub, 1, make_entry("..", 0x10, 0, 0, other, 0));
    cases.push_back({"a '..' entry that names a directory below", disk.image(), "cd sub\ncd ..\ndir\n",
                     kPrompt + in_sub + kPrompt + root_listing + kPrompt});
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ShellRig rig;
    rig.in.person_at_keys = true;  // pauses wait for a key
    rig.host.images["A.IMG"] = c.image;
    EXPECT_EQ(after_report(rig, "A.IMG", c.script, kReport2hd), c.expected);
  }
}

// After every cd, `dir` lists the directory the prompt names.
TEST(ListingCd, TheListingIsAlwaysOfTheDirectoryThePromptNames) {
  // Maps a prompt label to an entry found in that directory and in none of the others visited, so
  // one name in a listing identifies where it came from.
  const std::map<std::string, std::string> marker = {
      {"A.IMG\\", "README   TXT"},       {"A.IMG\\DOCS\\", "INDOCS   TXT"}, {"A.IMG\\DOCS\\SUB\\", "INSUB    TXT"},
      {"A.IMG\\BINS\\", "INBINS   TXT"}, {"A.IMG\\BIN\\", "INBIN    TXT"},
  };
  struct Step {
    const char* line;
    const char* label;
  };
  // The steps form one session, each starting where the one before ended. The second `cd *` in a
  // row stays in BINS because the star finds "." there, and `cd ?.` leaves BIN through its "..".
  const std::vector<Step> steps = {
      {"cd d", "A.IMG\\DOCS\\"},   {"cd s", "A.IMG\\DOCS\\SUB\\"}, {"cd .", "A.IMG\\DOCS\\SUB\\"},
      {"cd ..", "A.IMG\\DOCS\\"},  {"cd .", "A.IMG\\DOCS\\"},      {"cd ..", "A.IMG\\"},
      {"cd ..", "A.IMG\\"},        {"cd *", "A.IMG\\BINS\\"},      {"cd *", "A.IMG\\BINS\\"},
      {"cd ..  ", "A.IMG\\"},      {"cd bin ", "A.IMG\\BIN\\"},    {"cd ?.", "A.IMG\\"},
      {"cd b?n", "A.IMG\\BINS\\"}, {"cd ..", "A.IMG\\"},
  };
  std::string script;
  for (const auto& step : steps) script += std::string(step.line) + "\ndir\n";
  const std::string out = plain_run(tree_disk(), script);
  ASSERT_TRUE(out.starts_with(kPrompt)) << out;
  // `at` moves through the transcript. At the top of the loop it stands on the prompt that follows
  // a cd; then come the listing up to its trailer and the same prompt again after dir.
  std::size_t at = kPrompt.size();
  const std::string trailer_end = "バイトのファイルがあります\n\n";
  for (const auto& step : steps) {
    SCOPED_TRACE(step.line);
    const std::string prompt = std::string(step.label) + ">";
    ASSERT_EQ(out.compare(at, prompt.size(), prompt), 0) << out.substr(at);
    const std::size_t listing_end = out.find(trailer_end, at);
    ASSERT_NE(listing_end, std::string::npos);
    const std::string listing = out.substr(at + prompt.size(), listing_end - at - prompt.size());
    for (const auto& [label, name] : marker) {
      // Checks both ways: the marker of the directory named by the prompt must be there, and the
      // markers of the other four must not.
      EXPECT_EQ(listing.find(name + " ") != std::string::npos, label == step.label) << name << " in\n" << listing;
    }
    at = listing_end + trailer_end.size();
    ASSERT_EQ(out.compare(at, prompt.size(), prompt), 0) << out.substr(at);
    at += prompt.size();
  }
  // Nothing may be left over, so neither command printed anything beyond what the loop has
  // accounted for.
  EXPECT_EQ(at, out.size());
}

// ---------------------------------------------------------------- cat/type

TEST(ListingCat, TheHeadingRightAlignsTheDisplayNameInTwelveColumns) {
  struct Case {
    std::array<std::uint8_t, 32> entry;
    const char* name12;
  };
  // The dot is shown even when there is no extension, so MAKEFILE becomes "MAKEFILE." with 9
  // characters. Name and extension both end at their first space: "AB CD" is shown as AB and "B C"
  // as B. Hidden and system files are shown as well.
  const std::vector<Case> cases = {
      {make_entry("README.TXT", 0x20, 0, 0, 0, 0), "  README.TXT"},
      {make_entry("A.B", 0x20, 0, 0, 0, 0), "         A.B"},
      {make_entry("MAKEFILE", 0x20, 0, 0, 0, 0), "   MAKEFILE."},
      {make_entry("X", 0x20, 0, 0, 0, 0), "          X."},
      {make_entry("ABCDEFGH.TXT", 0x20, 0, 0, 0, 0), "ABCDEFGH.TXT"},
      {make_entry("AB CD.TXT", 0x20, 0, 0, 0, 0), "      AB.TXT"},  // a space ends the name part
      {make_entry("A.B C", 0x20, 0, 0, 0, 0), "         A.B"},
      {make_entry("HIDDEN.SYS", 0x07, 0, 0, 0, 0), "  HIDDEN.SYS"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name12);
    FatBuilder disk;
    disk.add_raw_entry(0, c.entry);
    // The files are empty, so the heading is followed directly by the closing pause, which needs
    // one key.
    EXPECT_EQ(plain_run(disk, "cat *\nxend\n"), kPrompt + heading(c.name12) + kPauseText + "\r\033[K" + kPrompt);
  }
}

TEST_P(ListingCodeset, CatPagesTwentyLinesCountingTheHeadingsThree) {
  // `pauses` is the number of x keys put into the script. It has to agree with the pauses in
  // `shown`, or the `end` after them would be read as a key or run together with a leftover x.
  struct Case {
    const char* name;
    std::string contents;
    std::string shown;  // between the heading and the prompt
    int pauses;
  };
  const std::string P = pause();
  const std::vector<Case> cases = {
      {"one line", "line 01\n", "line 01\n" + P, 1},
      {"17 lines fill the first page", numbered(1, 17), numbered(1, 17) + P, 1},
      {"18 lines", numbered(1, 18), numbered(1, 17) + P + numbered(18, 18) + P, 2},
      {"37 lines", numbered(1, 37), numbered(1, 17) + P + numbered(18, 37) + P, 2},
      {"38 lines", numbered(1, 38), numbered(1, 17) + P + numbered(18, 37) + P + numbered(38, 38) + P, 3},
      {"57 lines", numbered(1, 57), numbered(1, 17) + P + numbered(18, 37) + P + numbered(38, 57) + P, 3},
      // A last line without a line end is ended before the pause, which would erase it.
      {"no line end at all", "abc", "abc\n" + P, 1},
      {"last line without line end", numbered(1, 2) + "tail", numbered(1, 2) + "tail\n" + P, 1},
      {"17 lines then text without line end", numbered(1, 17) + "tail", numbered(1, 17) + P + "tail\n" + P, 2},
      {"the line end added fills the page", numbered(1, 16) + "tail", numbered(1, 16) + "tail\n" + P, 1},
      {"a last line ended by a lone CR", "abc\r", "abc\r\n" + P, 1},
      {"CRLF lines count by their LF", numbered(1, 17, "\r\n"), numbered(1, 17, "\r\n") + P, 1},
      {"18 CRLF lines", numbered(1, 18, "\r\n"), numbered(1, 17, "\r\n") + P + numbered(18, 18, "\r\n") + P, 2},
      {"a lone CR ends no line", numbered(1, 30, "\r") + "\n", numbered(1, 30, "\r") + "\n" + P, 1},
      {"empty lines count", std::string(18, '\n'), std::string(17, '\n') + P + "\n" + P, 2},
      {"size 0", "", P, 1},
      {"control and high bytes pass as they are", std::string("\x01\x1b[1m\xff\x00\x7f\n", 9),
       std::string("\x01\x1b[1m\xff\x00\x7f\n", 9) + P, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FatBuilder disk;
    disk.add_file(0, "F.TXT", c.contents);
    EXPECT_EQ(run(disk, "cat f.txt\n" + std::string(static_cast<std::size_t>(c.pauses), 'x') + "end\n"),
              kPrompt + heading("       F.TXT") + c.shown + kPrompt);
  }
}

TEST_P(ListingCodeset, CatShowsEveryMatchingFileInDirectoryOrder) {
  // Entry order is B, C, A, D, and the files come out in that order, not sorted. Line counting
  // starts anew with each heading, so A.TXT's 17 lines again fill exactly one page although B.TXT
  // was shown before it.
  FatBuilder disk;
  disk.add_file(0, "B.TXT", "two\nthree");
  disk.add_file(0, "C.DOC", "not shown\n");
  disk.add_file(0, "A.TXT", numbered(1, 17));
  disk.add_file(0, "D.TXT", "four\n");
  const std::string P = pause();
  const std::string shown = heading("       B.TXT") + "two\nthree\n" + P +   //
                            heading("       A.TXT") + numbered(1, 17) + P +  // the page is full: no pause after it
                            heading("       D.TXT") + "four\n" + P;
  EXPECT_EQ(run(disk, "cat *.txt\nxxxend\n"), kPrompt + shown + kPrompt);
  EXPECT_EQ(run(disk, "type *.txt\nxxxend\n"), kPrompt + shown + kPrompt);
  EXPECT_EQ(run(disk, "TYPE *.TXT\nxxxend\n"), kPrompt + shown + kPrompt);
}

TEST(ListingCat, FilesAreSelectedByTheirDisplayName) {
  FatBuilder disk;
  disk.add_volume_label("VOL");
  disk.add_file(0, "README", "r1\n");
  disk.add_file(0, "README.TXT", "r2\n");
  const auto bin = disk.add_dir(0, "BIN");
  disk.add_file(bin, "INBIN.TXT", "x");
  disk.add_file(0, "A.B.TXT", "");  // the name field holds "A.B"
  const std::string P = std::string(kPauseText) + "\r\033[K";
  // A volume label is selected like a file and shown as an empty one: heading and pause, nothing
  // between. A directory is passed over, even when the pattern is its exact display name.
  const std::string vol = heading("        VOL.") + P;
  const std::string readme = heading("     README.") + "r1\n" + P;
  const std::string readme_txt = heading("  README.TXT") + "r2\n" + P;
  struct Case {
    const char* pattern;
    std::string shown;
    int pauses;
  };
  // Unlike cd, the pattern has to fit the whole display name, so "readme" finds nothing and
  // "readme." is needed. A star takes the text up to the next dot and a star at the end takes all
  // the rest: "*.txt" stops at the first dot of A.B.TXT and fails, "*E.TXT" has passed the E
  // already, and "*" fits all four names.
  const std::vector<Case> cases = {
      {"readme", "", 0},
      {"readme.", readme, 1},
      {"README.", readme, 1},
      {"readme*", readme + readme_txt, 2},
      {"readme.txt", readme_txt, 1},
      {"*.txt", readme_txt, 1},
      {"R*.TXT", readme_txt, 1},
      {"*E.TXT", "", 0},
      {"readme.tx?", readme_txt, 1},
      {"*.*", vol + readme + readme_txt + heading("     A.B.TXT") + P, 4},
      {"*", vol + readme + readme_txt + heading("     A.B.TXT") + P, 4},
      {"a.b.txt", heading("     A.B.TXT") + P, 1},
      {"vol.", vol, 1},
      {"bin.", "", 0},
      {"bin*", "", 0},
      {"", "", 0},
      {" readme.", "", 0},
      {"readme. ", "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern);
    EXPECT_EQ(plain_run(disk, std::string("cat ") + c.pattern + "\n" +
                                  std::string(static_cast<std::size_t>(c.pauses), 'x') + "end\n"),
              kPrompt + c.shown + kPrompt);
  }
}

TEST(ListingCat, AFileOverSeveralClustersComesOutWhole) {
  std::string contents;
  // With the line end added below this makes 2601 bytes: two clusters of 1024 and 553 bytes of a
  // third. 26 does not divide 1024, so a cluster skipped, repeated or out of order would break the
  // run of letters.
  for (int i = 0; i < 2600; ++i) contents.push_back(static_cast<char>('a' + i % 26));
  contents += "\n";
  FatBuilder disk;
  disk.add_file(0, "PAD.TXT", "p");  // so the file does not start at cluster 2
  disk.add_file(0, "LONG.TXT", contents);
  EXPECT_EQ(plain_run(disk, "cat long.txt\nxend\n"),
            kPrompt + heading("    LONG.TXT") + contents + kPauseText + "\r\033[K" + kPrompt);
}

TEST(ListingCat, AFragmentedChainIsFollowed) {
  FatBuilder disk;
  const std::string first(1024, '1'), second(1024, '2'), third = "333\n";
  // The first two parts fill a cluster each and the third takes 4 bytes of the next, so the size
  // stays 2052 through all that follows.
  const auto c = disk.add_file(0, "FRAG.TXT", first + second + third);  // clusters c, c+1, c+2
  disk.add_file(0, "OTHER.TXT", "o");                                   // cluster c+3
  // Relink as c -> c+2 -> c+1 and swap the data to match.
  disk.set_fat(c, static_cast<std::uint16_t>(c + 2));
  // 0xFFF ends the chain in a 12-bit FAT. A reader that simply took the next cluster in number,
  // rather than the one the FAT names, would show the 3s before the 2s.
  disk.set_fat(static_cast<std::uint16_t>(c + 2), static_cast<std::uint16_t>(c + 1));
  disk.set_fat(static_cast<std::uint16_t>(c + 1), 0xFFF);
  disk.write_cluster(static_cast<std::uint16_t>(c + 2), second);
  // Padded to a full cluster of 1024 bytes. The zeros lie beyond the file's 2052 bytes and so must
  // not appear in the output.
  disk.write_cluster(static_cast<std::uint16_t>(c + 1), third + std::string(1020, '\0'));
  EXPECT_EQ(plain_run(disk, "cat frag.txt\nxend\n"),
            kPrompt + heading("    FRAG.TXT") + first + second + third + kPauseText + "\r\033[K" + kPrompt);
}

// What is left after `shown` and before the pause: one short line that says
// the file is damaged.
void expect_damage_line(const std::string& out, const std::string& before, const std::string& after) {
  ASSERT_TRUE(out.starts_with(before)) << out;
  ASSERT_TRUE(out.ends_with(after)) << out;
  // `before` and `after` could both match while overlapping. The length subtraction below would
  // then wrap around, as sizes are unsigned.
  ASSERT_GE(out.size(), before.size() + after.size());
  const std::string note = out.substr(before.size(), out.size() - before.size() - after.size());
  ASSERT_FALSE(note.empty());
  EXPECT_EQ(note.back(), '\n');
  // The first line end found is also the last character, so the note is exactly one line.
  EXPECT_EQ(note.find('\n'), note.size() - 1) << note;
  EXPECT_NE(note.find("damaged"), std::string::npos) << note;
  EXPECT_LT(note.size(), 80u) << note;
}

TEST(ListingCat, AChainThatEndsBeforeTheSizeEndsWithOneLineSayingSo) {
  const std::string P = std::string(kPauseText) + "\r\033[K";
  {
    SCOPED_TRACE("chain of one cluster, size of three, the cluster ends inside a line");
    FatBuilder disk;
    // A full cluster of text without a line end. The size says 3024 bytes but the chain is cut to
    // one cluster, so 1024 are shown; a line end is then added so that the note begins on its own
    // line.
    const std::string first(1024, 'a');
    const auto c = disk.add_file(0, "SHORT.TXT", first + std::string(2000, 'b'));
    disk.set_fat(c, 0xFFF);
    const std::string out = plain_run(disk, "cat short.txt\nxend\n");
    expect_damage_line(out, kPrompt + heading("   SHORT.TXT") + first + "\n", P + kPrompt);
  }
  {
    SCOPED_TRACE("the cluster ends with a line end");
    FatBuilder disk;
    // Here the cluster's last byte is already a line end, so the note follows directly with no
    // empty line between.
    const std::string first = std::string(1023, 'a') + "\n";
    const auto c = disk.add_file(0, "SHORT.TXT", first + std::string(2000, 'b'));
    disk.set_fat(c, 0xFFF);
    const std::string out = plain_run(disk, "cat short.txt\nxend\n");
    expect_damage_line(out, kPrompt + heading("   SHORT.TXT") + first, P + kPrompt);
  }
  {
    SCOPED_TRACE("next cluster free");
    FatBuilder disk;
    const std::string first(1024, 'a');
    const auto c = disk.add_file(0, "SHORT.TXT", first + "tail\n");
    // FAT value 0 means a free cluster. Met inside a chain it is treated like a chain that ends
    // too early, not as a cluster to read.
    disk.set_fat(c, 0);
    const std::string out = plain_run(disk, "cat short.txt\nxend\n");
    expect_damage_line(out, kPrompt + heading("   SHORT.TXT") + first + "\n", P + kPrompt);
  }
  {
    SCOPED_TRACE("first cluster 0 with a size");
    FatBuilder disk;
    // The file claims 10 bytes but has no first cluster, so the note comes right after the
    // heading. A size of 0 with cluster 0 is an ordinary empty file and gets no note.
    disk.add_raw_entry(0, make_entry("NONE.TXT", 0x20, 0, 0, 0, 10));
    const std::string out = plain_run(disk, "cat none.txt\nxend\n");
    expect_damage_line(out, kPrompt + heading("    NONE.TXT"), P + kPrompt);
  }
  {
    SCOPED_TRACE("the walk goes on with the next file");
    FatBuilder disk;
    const auto c = disk.add_file(0, "A.TXT", std::string(1024, 'a') + "more");
    disk.set_fat(c, 0xFFF);
    disk.add_file(0, "B.TXT", "b\n");
    // Two files and two keys: the damaged one still ends with its own pause, and B.TXT follows
    // complete.
    const std::string out = plain_run(disk, "cat *.txt\nxxend\n");
    expect_damage_line(out, kPrompt + heading("       A.TXT") + std::string(1024, 'a') + "\n",
                       P + heading("       B.TXT") + "b\n" + P + kPrompt);
  }
}

// The display stops where the image file ends, and says why.
TEST(ListingCat, AFileCutByTheEndOfATruncatedImageIsReported) {
  FatBuilder disk;
  const std::string contents = std::string(1500, 'z');
  const auto c = disk.add_file(0, "CUT.TXT", contents);
  std::vector<std::uint8_t> image = disk.image();
  // The first cluster gives 1024 bytes and the cut leaves 176 of the second, so 1200 of the 1500
  // bytes can be shown. The FAT chain is complete here; the image file is what ends too soon.
  image.resize(static_cast<std::size_t>(disk.cluster_offset(c) + 1200));  // 176 bytes of the second cluster
  ShellRig rig;
  rig.in.person_at_keys = true;  // pauses wait for a key
  rig.host.images["A.IMG"] = image;
  const std::string out = after_report(rig, "A.IMG", "cat cut.txt\nxend\n", kReport2hd);
  expect_damage_line(out, kPrompt + heading("     CUT.TXT") + std::string(1200, 'z') + "\n",
                     std::string(kPauseText) + "\r\033[K" + kPrompt);
}

TEST_P(ListingCodeset, ShiftJisNamesAndContentsReachTheTerminalInItsCodeset) {
  FatBuilder disk;
  const std::string text = "これは日本語のテキストです。\r\n半角ｶﾀｶﾅも使えます。\r\n";
  disk.add_file(0, sjis("日本語.TXT"), sjis(text));
  // The name is 10 bytes in the image, so it is padded by two spaces.
  const std::string shown = heading(t("  日本語.TXT")) + t(text) + pause();
  // The typed name is in the terminal's codeset and has to be matched against the Shift-JIS bytes
  // on the disk. The full name in lower case, a star after two characters and a star before the
  // extension must all find the same file.
  EXPECT_EQ(run(disk, "cat " + t("日本語.txt") + "\nxend\n"), kPrompt + shown + kPrompt);
  EXPECT_EQ(run(disk, "type " + t("日本*") + "\nxend\n"), kPrompt + shown + kPrompt);
  EXPECT_EQ(run(disk, "cat *.TXT\nxend\n"), kPrompt + shown + kPrompt);
}

TEST(ListingCat, BrokenShiftJisInAFilePassesThroughUnchanged) {
  FatBuilder disk;
  // A lead byte at the very end, and a lead byte followed by a line end.
  const std::string contents = std::string("ok\x82\n") + "end\x83";
  disk.add_file(0, "BAD.TXT", contents);
  EXPECT_EQ(plain_run(disk, "cat bad.txt\nxend\n"),
            kPrompt + heading("     BAD.TXT") + contents + "\n" + kPauseText + "\r\033[K" + kPrompt);
}

}  // namespace
}  // namespace brv::testing
