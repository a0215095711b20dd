/*
 * Builds deliberately broken FAT disk images in memory, copies each with extract_files() and
 * compares the result with what a row of a table expects. hostile_cases() makes the rows, partly
 * through small helpers that pair an image with its output, files and directories. copy_case()
 * prepares the destination, builds the image, runs the copy and normalises the printed text;
 * expect_case() calls it and then questions the destination. A Destination subclass hides where
 * the files really go, so one row serves different targets.
 */
#pragma once
// Hostile images, one defect each, and what a copy of each must leave: one
// table, run against every destination the tests have.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "extract/extract_files.h"
#include "image/file_damage.h"
#include "image/image_state.h"
#include "tests/support/fat_builder.h"
#include "tests/support/harness.h"
#include "tests/support/test_data.h"

namespace brv::testing {

struct HostileDisk {
  std::vector<std::uint8_t> bytes;
  std::uint16_t start = kRootCluster;  // where the copy starts
};

// A file the copy makes: `written` first, then zeros up to `size`.
struct MadeFile {
  // `written` is the member here, not the parameter, which was moved from. It already has its
  // value because it is declared before `size`; swapping those two fields would make this read an
  // unset string.
  MadeFile(std::string p, std::string w) : path(std::move(p)), written(std::move(w)), size(written.size()) {}
  MadeFile(std::string p, std::string w, std::uint64_t s) : path(std::move(p)), written(std::move(w)), size(s) {}
  MadeFile(std::string p, std::string w, std::uint64_t s, std::uint16_t d, std::uint16_t t)
      : path(std::move(p)), written(std::move(w)), size(s), timed(true), date(d), time(t) {}

  std::string path;  // below the destination
  std::string written;
  std::uint64_t size;
  bool timed = false;  // whether the DOS date and time below are checked
  std::uint16_t date = 0, time = 0;
};

// Rows use designated initializers, so the fields must keep this order and the struct must stay an
// aggregate, without constructors of its own. A field with a default may be left out of a row.
struct HostileCase {
  // Becomes the test's name through hostile_case_name() and is the key for hostile_case(), so it
  // must be unique and hold only letters, digits and underscores, as GoogleTest demands of
  // parameter names.
  const char* name;
  std::function<HostileDisk()> disk;
  // Everything printed, the destination shown as "./".
  std::optional<std::string> out = {};
  // Pieces the output holds, where the rest is left open.
  std::vector<std::string> out_has = {};
  std::vector<MadeFile> files = {};  // exactly the files made
  std::set<std::string> dirs = {};   // exactly the directories made
  // Left empty where the row makes no claim about the result; expect_case() then skips the check.
  std::optional<bool> ok = {};
  std::string pattern = "*";
  // Already on the host before the copy, and left as they are.
  std::vector<std::string> host_dirs = {};
  std::vector<std::pair<std::string, std::string>> host_files = {};
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// HostileCase. Without it a failing parameter would be printed as raw bytes.
inline void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }
inline std::string hostile_case_name(const ::testing::TestParamInfo<HostileCase>& param) { return param.param.name; }

// Where a copy goes, and what it can tell of what was made there. Paths are
// relative to the destination.
class Destination {
 public:
  virtual ~Destination() = default;
  virtual std::unique_ptr<HostDir> open() = 0;
  // Must end with its separator and must not be empty. copy_case() puts "./" in its place, so with
  // the prefix "/tmp/d/" a printed "/tmp/d/CLASH.TXT" becomes "./CLASH.TXT", the form the rows
  // expect.
  virtual std::string prefix() const = 0;  // as messages show the destination
  virtual void put_dir(const std::string& path) = 0;
  virtual void put_file(const std::string& path, const std::string& bytes) = 0;
  // Has to include what was there before the copy, since expect_case() adds the row's host files
  // to the set it compares.
  virtual std::set<std::string> files() const = 0;  // everything but directories
  virtual std::set<std::string> dirs() const = 0;
  virtual std::string contents(const std::string& path) const = 0;
  virtual void expect_made(const MadeFile& file) const = 0;
  // Nothing was written anywhere but below the destination.
  virtual void expect_confined() const = 0;
};

// ---------------------------------------------------------------------------
// The cases

// A copied file's line in a pipe: its quoted name and the line end.
inline std::string copied(std::string_view name) { return "\"" + std::string(name) + "\" \n"; }
// The leading space comes on top of the one that follows the quoted name in the rows. The notes
// for lost directories further down are put after the name without it.
inline std::string chain_short_line() { return " " + note_text(damage_message(FileDamage::chain_short)) + "\n"; }
inline std::string beyond_image_line() { return " " + note_text(damage_message(FileDamage::not_in_image)) + "\n"; }
inline std::string cross_linked_line() { return " " + note_text(damage_message(FileDamage::cross_linked)) + "\n"; }

constexpr std::uint32_t kClusters2hd = 1024;  // bytes per 2HD cluster

// One entry whose 11 name bytes are given raw, then GOOD.TXT. A file holds
// "payload"; a directory is TMP, holding IN.TXT, renamed in its slot.
inline std::function<HostileDisk()> raw_named(std::string eleven, std::uint8_t attribute) {
  // The closure owns copies of the name and attribute, because it runs after raw_named() has
  // returned. GOOD.TXT follows the odd entry, so a copy that stopped there would be noticed.
  return [eleven, attribute] {
    FatBuilder disk;
    if (attribute & 0x10) {
      // The directory is first made under a plain name, which gives it a cluster to hold IN.TXT.
      // On this new disk it has root slot 0, so writing that slot again changes the name while the
      // entry still leads to `dir`.
      const std::uint16_t dir = disk.add_dir(0, "TMP");
      disk.add_file(dir, "IN.TXT", "inside");
      disk.put_entry(0, 0, raw_entry(eleven, 0x10, dir, 0));
    } else {
      disk.add_raw_entry(0, raw_entry(eleven, attribute, put_data(disk, "payload"), 7));
    }
    disk.add_file(0, "GOOD.TXT", "good");
    return HostileDisk{disk.image()};
  };
}

// The file is shown by the name copy quotes (in a pipe, its bytes as
// stored) and written under `host`.
inline HostileCase escaped_file(const char* name, std::string eleven, std::string shown, std::string host) {
  // `shown` and `host` differ when a name is escaped: for eleven blanks the output has "" and the
  // file is "%20"; for a lone byte 0x81 after AB the raw byte is printed, but the file is
  // "AB%81.TXT".
  return {.name = name,
          .disk = raw_named(std::move(eleven), 0x20),
          .out = copied(shown) + copied("GOOD.TXT"),
          .files = {{host, "payload"}, {"GOOD.TXT", "good"}},
          .ok = true};
}

// For names whose host form is also what gets printed. The first 8 bytes are the name and the last
// 3 the extension, so "A/B     C/D" is "A_B.C_D" in both places, and nine slashes give
// "________._".
inline HostileCase renamed_file(const char* name, std::string eleven, std::string host) {
  return escaped_file(name, std::move(eleven), host, host);
}

inline HostileCase renamed_dir(const char* name, std::string eleven, std::string host) {
  return {.name = name,
          .disk = raw_named(std::move(eleven), 0x10),
          .out = copied("IN.TXT") + copied("GOOD.TXT"),
          .files = {{host + "/IN.TXT", "inside"}, {"GOOD.TXT", "good"}},
          .dirs = {host},
          .ok = true};
}

// A directory LOOP in A/B that leads to `target`: -1 B itself, -2 A, else a cluster.
inline HostileCase loop_to(const char* name, int target) {
  return {.name = name,
          .disk =
              [target] {
                FatBuilder disk;
                const std::uint16_t a = disk.add_dir(0, "A");
                disk.add_file(a, "INA.TXT", "in a");
                const std::uint16_t b = disk.add_dir(a, "B");
                // -1 and -2 are needed because the clusters of B and A are known only once the
                // builder has handed them out. The rows also pass 0 and 1, and both are expected
                // to count as the root.
                const std::uint16_t to = target == -1 ? b : target == -2 ? a : static_cast<std::uint16_t>(target);
                disk.add_raw_entry(b, make_entry("LOOP", 0x10, 0, 0, to, 0));
                disk.add_file(b, "INB.TXT", "in b");
                return HostileDisk{disk.image()};
              },
          .out = copied("INA.TXT") + "\"LOOP\" leads back to a directory above it; not copied.\n" + copied("INB.TXT"),
          .files = {{"A/INA.TXT", "in a"}, {"A/B/INB.TXT", "in b"}},
          .dirs = {"A", "A/B"}};
}

// SHORT.DAT, three clusters long, whose first cluster's FAT entry is `next`
// (-1: itself).
inline HostileCase chain_ends(const char* name, int next) {
  // 3 * 1024 - 24 is 3048 bytes, so two clusters are full and the third holds 1000. With the first
  // cluster's link replaced, only 1024 bytes can be reached; the file must still be 3048 long,
  // with 2024 zeros at its end, and keep its date and time.
  const std::string data = contents_of(3 * kClusters2hd - 24, 9);
  return {.name = name,
          .disk =
              [data, next] {
                FatBuilder disk;
                const std::uint16_t first =
                    disk.add_file(0, "SHORT.DAT", data, dos_date(1994, 4, 4), dos_time(4, 4, 4));
                // Free, reserved, bad, out-of-range and self-pointing links are all expected to
                // end the chain just as 0xFFF does, with the same note.
                disk.set_fat(first, next < 0 ? first : static_cast<std::uint16_t>(next));
                return HostileDisk{disk.image()};
              },
          .out = "\"SHORT.DAT\" " + chain_short_line(),
          .files = {{"SHORT.DAT", data.substr(0, kClusters2hd), data.size(), dos_date(1994, 4, 4), dos_time(4, 4, 4)}}};
}

// NODATA.DAT, 50000 bytes from first cluster `first`, which holds none; then NEXT.TXT.
inline HostileCase no_data(const char* name, std::uint16_t first) {
  // A size without any data still gives a file of full length: 50000 zeros, with the entry's date.
  // NEXT.TXT after it must be copied as usual.
  return {.name = name,
          .disk =
              [first] {
                FatBuilder disk;
                disk.add_raw_entry(0, make_entry("NODATA.DAT", 0x20, dos_date(1996, 6, 6), 0, first, 50000));
                disk.add_file(0, "NEXT.TXT", "next");
                return HostileDisk{disk.image()};
              },
          .out = "\"NODATA.DAT\" " + chain_short_line() + copied("NEXT.TXT"),
          .files = {{"NODATA.DAT", "", 50000, dos_date(1996, 6, 6), 0}, {"NEXT.TXT", "next"}}};
}

// HUGE.DAT with a size near 4 GiB on a chain of `data`.
inline HostileCase huge(const char* name, std::string data, std::uint32_t size) {
  // Rounds up to whole clusters: 16 bytes give (16 + 1023) / 1024 = 1, and 2048 give 2. The
  // entry's size reaches far past the chain, so the rest of the last cluster belongs to the file
  // too, and 16 bytes of data are padded to 1024.
  const std::size_t clusters = (data.size() + kClusters2hd - 1) / kClusters2hd;
  std::string written = data;
  written.resize(clusters * kClusters2hd, '\0');
  return {.name = name,
          .disk =
              [data, size] {
                FatBuilder disk;
                disk.add_raw_entry(0, make_entry("HUGE.DAT", 0x20, 0, 0, put_data(disk, data), size));
                return HostileDisk{disk.image()};
              },
          .out = "\"HUGE.DAT\" " + chain_short_line(),
          .files = {{"HUGE.DAT", written, size}}};
}

inline HostileCase deep_tree() {
  HostileCase c{.name = "DeepTreeIsCutAtTheBound",
                .disk =
                    [] {
                      FatBuilder disk;
                      std::uint16_t dir = kRootCluster;
                      for (std::size_t level = 0; level < kMaxDepth + 4; ++level) {
                        dir = disk.add_dir(dir, "D");
                        disk.add_file(dir, "F.TXT", "f");
                      }
                      return HostileDisk{disk.image()};
                    },
                .out = ""};
  std::string path;
  // Counts from 1, so kMaxDepth - 1 directories are expected. Were the bound 4, then D, D/D and
  // D/D/D would be made, each with its F.TXT, and the fourth D would give the single closing line;
  // the levels below it are not reached.
  for (std::size_t level = 1; level < kMaxDepth; ++level) {
    path += path.empty() ? "D" : "/D";
    c.dirs.insert(path);
    c.files.emplace_back(path + "/F.TXT", "f");
    *c.out += copied("F.TXT");
  }
  *c.out += "\"D\" lies too deep; not copied.\n";
  return c;
}

inline std::vector<HostileCase> hostile_cases() {
  // Lines are expected in the order of the directory slots, so the order of the add calls in a row
  // matters. A name ends at its first space, so " ABC    TXT" leaves just ".TXT". The name with a
  // NUL inside needs its explicit length of 11, or the string would end at that byte.
  std::vector<HostileCase> cases = {
      // Names a host cannot take as they are.
      renamed_file("SlashInNameAndExtension", "A/B     C/D", "A_B.C_D"),
      renamed_file("LeadingSlash", "/ETC    PWD", "_ETC.PWD"),
      renamed_file("DotDotSlash", "../     X  ", ".._.X"),
      renamed_file("OnlySlashes", "/////////  ", "________._"),
      renamed_file("NulByte", std::string("A\0B     TXT", 11), "A_B.TXT"),
      renamed_dir("DirectoryWithASlash", "D/IR       ", "D_IR"),
      renamed_dir("DirectoryWithSlashAndDots", "X/..       ", "X_.."),
      {.name = "SlashedNamesSideBySide",
       .disk =
           [] {
             FatBuilder disk;
             // Cut after the eighth byte into "../../EV" and "IL", hence ".._.._EV.IL": slashes
             // become underscores and the dots stay.
             disk.add_raw_entry(0, raw_entry("../../EVIL", 0x20, put_data(disk, "one"), 3));
             disk.add_raw_entry(0, raw_entry("/TMP/X     ", 0x20, put_data(disk, "two"), 3));
             disk.add_raw_entry(0, raw_entry("..//////TXT", 0x20, put_data(disk, "three"), 5));
             const std::uint16_t dir = disk.add_dir(0, "TMP");
             disk.put_entry(0, 3, raw_entry("X/../..    ", 0x10, dir, 0));
             disk.add_file(dir, "IN.TXT", "in");
             return HostileDisk{disk.image()};
           },
       .out = copied(".._.._EV.IL") + copied("_TMP_X") + copied("..______.TXT") + copied("IN.TXT"),
       .files = {{".._.._EV.IL", "one"}, {"_TMP_X", "two"}, {"..______.TXT", "three"}, {"X_.._../IN.TXT", "in"}},
       .dirs = {"X_.._.."},
       .ok = true},
      // Names that would be empty, "." or "..": escaped whole.
      escaped_file("BlankFileName", "           ", "", "%20"),
      escaped_file("FileNamedDot", ".          ", ".", "%2E"),
      escaped_file("FileNamedDotDot", "..         ", "..", "%2E%2E"),
      escaped_file("DotsFromAnEmptyNameAndADotExtension", "        .  ", "..", "%2E%2E"),
      renamed_dir("BlankDirectoryName", "           ", "%20"),
      // Bytes no host name holds as they are: each one "%XX".
      escaped_file("EscapeSequence", "\x1B[2J    TXT", "\x1B[2J.TXT", "%1B[2J.TXT"),
      escaped_file("LineFeedAndCarriageReturn", "A\nB\rC   TXT", "A\nB\rC.TXT", "A%0AB%0DC.TXT"),
      escaped_file("TabAndDelete", "T\tD\x7F    TXT", "T\tD\x7F.TXT", "T%09D%7F.TXT"),
      escaped_file("BytesThatStartNoCharacter", "\x80\xA0\xFD\xFE\xFF   TXT", "\x80\xA0\xFD\xFE\xFF.TXT",
                   "%80%A0%FD%FE%FF.TXT"),
      escaped_file("LeadByteBeforeTheDot", "AB\x81     TXT", "AB\x81.TXT", "AB%81.TXT"),
      escaped_file("LeadByteWithABadTrail", "\x81\x7F\x82     TXT", "\x81\x7F\x82.TXT", "%81%7F%82.TXT"),
      escaped_file("LeadByteEndingTheExtension", "NAME    TX\x88", "NAME.TX\x88", "NAME.TX%88"),
      escaped_file("PairThatNamesNoCharacter", "\x85\x40      TXT", "\x85\x40.TXT", "%85@.TXT"),
      renamed_file("PercentIsKept", "100%    TXT", "100%.TXT"),
      renamed_dir("DirectoryWithAnEscape", "D\x1BIR      ", "D%1BIR"),
      // An escape that meets a name of its own form is one host name for
      // both: said, not written twice.
      {.name = "EscapedNameMeetsTheSameNameStored",
       .disk =
           [] {
             FatBuilder disk;
             // The plain name comes first and takes "A%1B.TXT". Byte 0x1B in the second entry
             // escapes to the same three characters, so that entry is refused; its line still
             // shows the stored byte, and the copy as a whole counts as a success.
             disk.add_raw_entry(0, raw_entry("A%1B    TXT", 0x20, put_data(disk, "stored"), 6));
             disk.add_raw_entry(0, raw_entry("A\x1B      TXT", 0x20, put_data(disk, "escaped"), 7));
             return HostileDisk{disk.image()};
           },
       .out = copied("A%1B.TXT") + "\"A\x1B.TXT\" has the same name as an entry before it; not copied.\n",
       .files = {{"A%1B.TXT", "stored"}},
       .ok = true},
      // A hidden host name, still inside.
      {.name = "NameEndedByASpaceAtOnce",
       .disk = raw_named(" ABC    TXT", 0x20),
       .out = copied(".TXT") + copied("GOOD.TXT"),
       .files = {{".TXT", "payload"}, {"GOOD.TXT", "good"}},
       .ok = true},
      {.name = "DotAndBlankNamesSideBySide",
       .disk =
           [] {
             FatBuilder disk;
             disk.add_raw_entry(0, raw_entry("..", 0x20, put_data(disk, "dotdot"), 6));
             disk.add_raw_entry(0, raw_entry(".", 0x20, put_data(disk, "dot"), 3));
             disk.add_raw_entry(0, raw_entry("", 0x20, put_data(disk, "blank"), 5));
             const std::uint16_t dir = disk.add_dir(0, "TMP");
             disk.add_file(dir, "IN.TXT", "in");
             // Renames TMP, in slot 3 after the three files, to a blank name. That maps to "%20",
             // already taken by the file in slot 2, so the directory is refused and IN.TXT is not
             // copied either.
             disk.put_entry(0, 3, raw_entry("", 0x10, dir, 0));
             disk.add_file(0, "GOOD.TXT", "good");
             return HostileDisk{disk.image()};
           },
       .out = copied("..") + copied(".") + copied("") + "\"\" has the same name as an entry before it; not copied.\n" +
              copied("GOOD.TXT"),
       .files = {{"%2E%2E", "dotdot"}, {"%2E", "dot"}, {"%20", "blank"}, {"GOOD.TXT", "good"}},
       .ok = true},
      {.name = "EmptyPatternMeetsAnEmptyName",
       .disk =
           [] {
             FatBuilder disk;
             disk.add_raw_entry(0, raw_entry("           ", 0x20, put_data(disk, "payload"), 7));
             return HostileDisk{disk.image()};
           },
       .out = copied(""),
       .files = {{"%20", "payload"}},
       .ok = true,
       .pattern = ""},

      // The host already holds something of the same name.
      {.name = "HostDirectoryInTheWayOfAFile",
       .disk =
           [] {
             FatBuilder disk;
             disk.add_file(0, "BEFORE.TXT", "before");
             // Meets a host directory of this name and fails with the system's text for EISDIR.
             // AFTER.TXT is still copied, but the overall result is false.
             disk.add_file(0, "CLASH.TXT", "clash");
             disk.add_file(0, "AFTER.TXT", "after");
             return HostileDisk{disk.image()};
           },
       .out = copied("BEFORE.TXT") + "\"CLASH.TXT\" can't write ./CLASH.TXT: Is a directory.\n" + copied("AFTER.TXT"),
       .files = {{"BEFORE.TXT", "before"}, {"AFTER.TXT", "after"}},
       .ok = false,
       .host_dirs = {"CLASH.TXT"}},
      {.name = "HostFileInTheWayOfASubDirectorySkipsItAlone",
       .disk =
           [] {
             FatBuilder disk;
             disk.add_file(0, "BEFORE.TXT", "before");
             const std::uint16_t sub = disk.add_dir(0, "SUB");
             disk.add_file(sub, "IN.TXT", "in");
             disk.add_file(0, "AFTER.TXT", "after");  // same root block as SUB
             return HostileDisk{disk.image()};
           },
       .out = copied("BEFORE.TXT") + "can't make directory ./SUB: a file is in the way.\n" + copied("AFTER.TXT"),
       .files = {{"BEFORE.TXT", "before"}, {"AFTER.TXT", "after"}},
       .ok = false,
       .host_files = {{"SUB", "mine"}}},
      {.name = "ImageFileThenSameNamedDirectory",
       .disk =
           [] {
             FatBuilder disk;
             disk.add_file(0, "SUB", "a file");
             // Here the clash lies within the image, so the line names the earlier entry and does
             // not speak of a file in the way, although the host has a file SUB by then too.
             const std::uint16_t sub = disk.add_dir(0, "SUB");
             disk.add_file(sub, "IN.TXT", "in");
             disk.add_file(0, "LAST.TXT", "last");
             return HostileDisk{disk.image()};
           },
       .out = copied("SUB") + "\"SUB\" has the same name as an entry before it; not copied.\n" + copied("LAST.TXT"),
       .files = {{"SUB", "a file"}, {"LAST.TXT", "last"}}},

      // Directories that lead back up, or go on and on.
      loop_to("LoopToItself", -1),
      loop_to("LoopToItsParent", -2),
      loop_to("LoopToTheRootAsClusterZero", 0),
      loop_to("LoopToClusterOne", 1),
      {.name = "LoopsSideBySideGetOneLineEach",
       .disk =
           [] {
             FatBuilder disk;
             const std::uint16_t a = disk.add_dir(0, "A");
             const std::uint16_t b = disk.add_dir(a, "B");
             // Four ways up from one directory: itself, its parent, and the root as cluster 0 and
             // as cluster 1. Each gets its own line, and F.TXT after them must still be copied.
             disk.add_raw_entry(b, make_entry("SELF", 0x10, 0, 0, b, 0));
             disk.add_raw_entry(b, make_entry("UP", 0x10, 0, 0, a, 0));
             disk.add_raw_entry(b, make_entry("ROOT", 0x10, 0, 0, 0, 0));
             disk.add_raw_entry(b, make_entry("ONE", 0x10, 0, 0, 1, 0));
             disk.add_file(b, "F.TXT", "f");
             return HostileDisk{disk.image()};
           },
       .out = "\"SELF\" leads back to a directory above it; not copied.\n"
              "\"UP\" leads back to a directory above it; not copied.\n"
              "\"ROOT\" leads back to a directory above it; not copied.\n"
              "\"ONE\" leads back to a directory above it; not copied.\n" +
              copied("F.TXT"),
       .files = {{"A/B/F.TXT", "f"}},
       .dirs = {"A", "A/B"}},
      {.name = "LoopInTheRootDirectoryItself",
       .disk =
           [] {
             FatBuilder disk;
             // The directory where the copy starts counts as one above its own entries, so a root
             // entry leading to cluster 0 or 1 is refused and no host directory is made for it.
             disk.add_raw_entry(0, make_entry("BACK", 0x10, 0, 0, 0, 0));
             disk.add_raw_entry(0, make_entry("ONE", 0x10, 0, 0, 1, 0));
             disk.add_file(0, "FILE.TXT", "file");
             return HostileDisk{disk.image()};
           },
       .out = "\"BACK\" leads back to a directory above it; not copied.\n"
              "\"ONE\" leads back to a directory above it; not copied.\n" +
              copied("FILE.TXT"),
       .files = {{"FILE.TXT", "file"}}},
      // Copying from B, whose entry UP leads to A, which holds B again.
      {.name = "LoopBackToWhereTheCopyStartedEnds",
       .disk =
           [] {
             FatBuilder disk;
             const std::uint16_t a = disk.add_dir(0, "A");
             disk.add_file(a, "INA.TXT", "in a");
             const std::uint16_t b = disk.add_dir(a, "B");
             // The copy begins in B, so B's files go straight into the destination and A becomes
             // UP. UP is read at once and gives INA.TXT; then B inside A leads to the start and is
             // refused; then the rest of B gives INB.TXT.
             disk.add_raw_entry(b, make_entry("UP", 0x10, 0, 0, a, 0));
             disk.add_file(b, "INB.TXT", "in b");
             return HostileDisk{disk.image(), b};
           },
       .out = copied("INA.TXT") + "\"B\" leads back to a directory above it; not copied.\n" + copied("INB.TXT"),
       .files = {{"UP/INA.TXT", "in a"}, {"INB.TXT", "in b"}},
       .dirs = {"UP"}},
      {.name = "DotEntriesInTheRootAreSkipped",
       .disk =
           [] {
             FatBuilder disk;
             // Same attribute and cluster as BACK in an earlier row, but directory entries named
             // "." and ".." are passed over without a line.
             disk.add_raw_entry(0, make_entry(".", 0x10, 0, 0, 0, 0));
             disk.add_raw_entry(0, make_entry("..", 0x10, 0, 0, 0, 0));
             disk.add_file(0, "FILE.TXT", "file");
             return HostileDisk{disk.image()};
           },
       .out = copied("FILE.TXT"),
       .files = {{"FILE.TXT", "file"}},
       .ok = true},
      deep_tree(),
      {.name = "DirectoryChainThatLoopsIsWalkedOnce",
       .disk =
           [] {
             FatBuilder disk;
             const std::uint16_t sub = disk.add_dir(0, "SUB");
             disk.add_file(sub, "IN.TXT", "in");
             disk.set_fat(sub, sub);
             return HostileDisk{disk.image()};
           },
       .out = copied("IN.TXT"),
       .files = {{"SUB/IN.TXT", "in"}},
       .dirs = {"SUB"},
       .ok = true},

      // File chains that end early: only what the chain holds is written,
      // and the rest stays a hole of zeros.
      chain_ends("ChainEndsAfterOne", 0xFFF),
      chain_ends("ChainNextIsFree", 0x000),
      chain_ends("ChainNextIsClusterOne", 0x001),
      chain_ends("ChainNextIsReservedFF0", 0xFF0),
      chain_ends("ChainNextIsReservedFF6", 0xFF6),
      chain_ends("ChainNextIsBadFF7", 0xFF7),
      chain_ends("ChainNextIsPastTheFat", 0x700),
      chain_ends("ChainNextIsItself", -1),
      [] {
        const std::string data = contents_of(5 * kClusters2hd, 10);
        return HostileCase{.name = "TwoClusterLoopInAFileChain",
                           .disk =
                               [data] {
                                 FatBuilder disk;
                                 const std::uint16_t first = disk.add_file(0, "LOOPED.DAT", data);
                                 // Leads the second cluster back to the first, which relies on the
                                 // builder placing a file in consecutive clusters. The chain then
                                 // yields 2048 of 5120 bytes, each cluster once, and the other
                                 // 3072 must be zeros.
                                 disk.set_fat(static_cast<std::uint16_t>(first + 1), first);
                                 return HostileDisk{disk.image()};
                               },
                           .out = "\"LOOPED.DAT\" " + chain_short_line(),
                           .files = {{"LOOPED.DAT", data.substr(0, 2 * kClusters2hd), data.size()}}};
      }(),
      // A larger file read just before leaves its bytes in the copy buffer.
      [] {
        // All X, so any leftover shows: SHORT.DAT is 5000 bytes with 1024 in reach, and the 3976
        // after them must be zeros. FULL.DAT has to be added first for its bytes to be read first.
        const std::string full(6 * kClusters2hd, 'X');
        const std::string data = contents_of(5000, 4);
        return HostileCase{.name = "StaleBufferBytesNeverFillAShortChain",
                           .disk =
                               [full, data] {
                                 FatBuilder disk;
                                 disk.add_file(0, "FULL.DAT", full);
                                 const std::uint16_t first =
                                     disk.add_file(0, "SHORT.DAT", data, dos_date(1990, 10, 10), dos_time(10, 10, 10));
                                 disk.set_fat(first, 0xFFF);
                                 return HostileDisk{disk.image()};
                               },
                           .out = copied("FULL.DAT") + "\"SHORT.DAT\" " + chain_short_line(),
                           .files = {{"FULL.DAT", full},
                                     {"SHORT.DAT", data.substr(0, kClusters2hd), data.size(), dos_date(1990, 10, 10),
                                      dos_time(10, 10, 10)}},
                           .ok = true};
      }(),
      no_data("FirstClusterZeroWithASize", 0),
      no_data("FirstClusterOneWithASize", 1),
      no_data("FirstClusterBadWithASize", 0xFF7),
      no_data("FirstClusterPastTheFatWithASize", 0xF00),
      huge("SizeNearFourGiBOnOneCluster", "only one cluster", 0xFFFFF000u),
      huge("SizeJustBelowFourGiBOnTwoClusters", contents_of(2 * kClusters2hd, 12), 0xFFFFFFF0u),
      [] {
        const std::string data = contents_of(3 * kClusters2hd, 13);
        return HostileCase{.name = "CrossLinkedChainsCopyBothFully",
                           .disk =
                               [data] {
                                 FatBuilder disk;
                                 const std::uint16_t first = disk.add_file(0, "ONE.DAT", data);
                                 // TWO.DAT borrows the first cluster of ONE.DAT. Sharing costs no
                                 // data, so both come out whole and the result is true; only the
                                 // later file gets the note.
                                 disk.add_raw_entry(0, make_entry("TWO.DAT", 0x20, 0, 0, first,
                                                                  static_cast<std::uint32_t>(data.size())));
                                 return HostileDisk{disk.image()};
                               },
                           // Both are copied whole; the second is said to share clusters.
                           .out = copied("ONE.DAT") + "\"TWO.DAT\" " + cross_linked_line(),
                           .files = {{"ONE.DAT", data}, {"TWO.DAT", data}},
                           .ok = true};
      }(),

      // Clusters the image file does not hold.
      [] {
        const std::string data = contents_of(3 * kClusters2hd, 11);
        return HostileCase{
            .name = "ClustersPastTheEndOfATruncatedImage",
            .disk =
                [data] {
                  FatBuilder disk;
                  disk.add_file(0, "HEAD.TXT", "head");
                  const std::uint16_t first = disk.add_file(0, "TAIL.DAT", data);
                  std::vector<std::uint8_t> bytes = disk.image();
                  // The cut falls 300 bytes into the second cluster, so 1024 + 300 = 1324 of 3072
                  // bytes remain. The FAT chain is whole, which is why the note speaks of the
                  // image and not of a short chain.
                  const std::uint64_t cut = disk.cluster_offset(static_cast<std::uint16_t>(first + 1)) + 300;
                  bytes.resize(static_cast<std::size_t>(cut));
                  return HostileDisk{bytes};
                },
            .out = copied("HEAD.TXT") + "\"TAIL.DAT\" " + beyond_image_line(),
            .files = {{"HEAD.TXT", "head"}, {"TAIL.DAT", data.substr(0, kClusters2hd + 300), data.size()}}};
      }(),
      // Cluster 1300 has a FAT entry, but a 2HD disk has no data there.
      {.name = "FirstClusterInTheFatButPastTheImage",
       .disk =
           [] {
             FatBuilder disk;
             disk.set_fat(1300, 0xFFF);
             // Two things are wrong at once: 2000 bytes need two clusters but the chain has one,
             // and that one lies off the disk. The row leaves open which is reported.
             disk.add_raw_entry(0, make_entry("GHOST.DAT", 0x20, 0, 0, 1300, 2000));
             return HostileDisk{disk.image()};
           },
       .out_has = {"damaged"},
       .files = {{"GHOST.DAT", "", 2000}}},
      {.name = "ChainWhollyPastTheImage",
       .disk =
           [] {
             // The disk's last 60 clusters, cut off the image.
             FatBuilder disk;
             constexpr std::uint16_t kFirst = 1100;
             constexpr std::uint16_t kClusters = 60;
             // Links 1100 to 1101 and so on up to 1159, which gets the end mark. The size is 60 *
             // 1024 = 61440, exactly what the chain covers, so the missing image data is the only
             // damage.
             for (std::uint16_t c = kFirst; c < kFirst + kClusters; ++c)
               disk.set_fat(c, c + 1 == kFirst + kClusters ? std::uint16_t{0xFFF} : static_cast<std::uint16_t>(c + 1));
             disk.add_raw_entry(0, make_entry("GHOST.DAT", 0x20, 0, 0, kFirst, kClusters * kClusters2hd));
             std::vector<std::uint8_t> bytes = disk.image();
             bytes.resize(static_cast<std::size_t>(disk.cluster_offset(kFirst)));
             return HostileDisk{bytes};
           },
       .out = "\"GHOST.DAT\" " + beyond_image_line(),
       .files = {{"GHOST.DAT", "", 60 * kClusters2hd}}},
      {.name = "SubDirectoryOffTheDiskIsReportedLost",
       .disk =
           [] {
             FatBuilder disk;
             disk.set_fat(1300, 0xFFF);
             disk.add_raw_entry(0, make_entry("GHOST", 0x10, dos_date(1997, 7, 7), 0, 1300, 0));
             disk.add_file(0, "AFTER.TXT", "after");
             return HostileDisk{disk.image()};
           },
       .out = "\"GHOST\" " + note_text(damage_message(FileDamage::directory_lost)) + "\n" + copied("AFTER.TXT"),
       .files = {{"AFTER.TXT", "after"}},
       .dirs = {"GHOST"},
       .ok = true},
      {.name = "SubDirectoryPastTheImageEndIsReportedDamaged",
       .disk =
           [] {
             FatBuilder disk;
             // Cluster 1100 exists on the disk, unlike 1300 in the row before, and is lost only
             // through the cut below; hence the different message. The directory is still made,
             // empty, and AFTER.TXT keeps its data because it lies before the cut.
             disk.set_fat(1100, 0xFFF);
             disk.add_raw_entry(0, make_entry("GHOST", 0x10, dos_date(1997, 7, 7), 0, 1100, 0));
             disk.add_file(0, "AFTER.TXT", "after");
             std::vector<std::uint8_t> bytes = disk.image();
             bytes.resize(static_cast<std::size_t>(disk.cluster_offset(1100)));
             return HostileDisk{bytes};
           },
       .out = "\"GHOST\" " + note_text(damage_message(FileDamage::directory_not_in_image)) + "\n" + copied("AFTER.TXT"),
       .files = {{"AFTER.TXT", "after"}},
       .dirs = {"GHOST"},
       .ok = true},
  };
  return cases;
}

// Builds the whole table for each call and moves the matching row out of that temporary, which
// nothing else holds. An unknown name gives nullopt, so the caller must check.
inline std::optional<HostileCase> hostile_case(std::string_view name) {
  for (auto& c : hostile_cases())
    if (name == c.name) return std::move(c);
  return std::nullopt;
}

// ---------------------------------------------------------------------------
// Running a case

struct Copied {
  bool ok = false;
  std::string out;  // the destination shown as "./"
};

inline Copied copy_case(Destination& dest, const HostileCase& c) {
  // The host is prepared before open(), directories first, so a host file may lie inside one of
  // them.
  for (const auto& path : c.host_dirs) dest.put_dir(path);
  for (const auto& [path, bytes] : c.host_files) dest.put_file(path, bytes);
  const HostileDisk disk = c.disk();
  const FatFileSystem fs = fs_from(disk.bytes);
  StringSink out;
  ScriptInput in;
  Console console(out, in, true);
  const auto host = dest.open();
  Copied r;
  r.ok = extract_files(fs, console, c.pattern, DirectoryId{disk.start}, *host);
  // Comes before the text is read, so that whatever it still prints is in the result.
  console.finish();
  const std::string shown = dest.prefix();
  // Goes on after the two characters just put in; otherwise a prefix of "./" would match its own
  // replacement for ever. An empty prefix would match everywhere, and the loop would not end.
  for (std::size_t at = 0; (at = out.text.find(shown, at)) != std::string::npos; at += 2)
    out.text.replace(at, shown.size(), "./");
  r.out = std::move(out.text);
  return r;
}

// Uses EXPECT throughout, so one failed check does not hide the others. By the time copy_case()
// has returned, its HostDir is destroyed, and only then is the destination examined.
inline void expect_case(Destination& dest, const HostileCase& c) {
  const Copied r = copy_case(dest, c);
  if (c.ok) {
    EXPECT_EQ(r.ok, *c.ok) << r.out;
  }
  if (c.out) {
    EXPECT_EQ(r.out, *c.out);
  }
  for (const auto& piece : c.out_has) EXPECT_NE(r.out.find(piece), std::string::npos) << piece << " in " << r.out;

  // Expected is what the row makes plus what the host had; comparing whole sets also catches files
  // that should not be there.
  std::set<std::string> files;
  for (const auto& f : c.files) files.insert(f.path);
  for (const auto& [path, bytes] : c.host_files) files.insert(path);
  std::set<std::string> dirs = c.dirs;
  dirs.insert(c.host_dirs.begin(), c.host_dirs.end());
  const std::set<std::string> made = dest.files();
  EXPECT_EQ(made, files);
  EXPECT_EQ(dest.dirs(), dirs);
  for (const auto& f : c.files) {
    SCOPED_TRACE(f.path);
    // A missing file was already reported by the set comparison, so the destination is asked only
    // about files it has listed.
    if (made.count(f.path) != 0) dest.expect_made(f);
  }
  for (const auto& [path, bytes] : c.host_files) EXPECT_EQ(dest.contents(path), bytes) << path;
  dest.expect_confined();
}

}  // namespace brv::testing
