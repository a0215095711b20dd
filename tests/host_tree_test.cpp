// The host side of a copy: the openat-based destination tree, the DOS times
// it gives files, what may stand in the way of a name, image files opened
// for reading, and hostile images extracted onto a real file system.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "extract/extract_files.h"
#include "host/file_times.h"
#include "host/image_file.h"
#include "host/interrupt.h"
#include "host/posix_host.h"
#include "host/posix_tree.h"
#include "image/image_state.h"
#include "tests/support/fat_builder.h"
#include "tests/support/harness.h"
#include "tests/support/hostile_cases.h"
#include "tests/support/test_data.h"

namespace brv::testing {
namespace {

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------
// Helpers

// The tests read times as UTC; the DOS words are local time.
class UtcClock : public ::testing::Test {
 protected:
  // The old value is copied into a string before setenv, because a change of the environment may
  // invalidate the pointer getenv gave. tzset then makes the C library take the new zone.
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    if (tz != nullptr) saved_ = tz;
    setenv("TZ", "UTC", 1);
    tzset();
  }
  // A variable that was not set is removed again instead of being set to an empty string, which
  // the C library would read as a zone of its own.
  void TearDown() override {
    if (saved_) {
      setenv("TZ", saved_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  // Empty when TZ was not set at all, which is not the same as TZ set to an empty value.
  std::optional<std::string> saved_;
};

class FileTime : public UtcClock {};
class HostTree : public UtcClock {};
class HostTreeHostile : public UtcClock {};

// The file or directory made under `name`, or null when the host refused.
std::unique_ptr<HostFile> made_file(HostDir& dir, const EntryName& name) {
  // The reason for a refusal is dropped here, so a test that needs it calls create_file itself or
  // goes through refusal().
  auto made = dir.create_file(name);
  return made ? std::move(made).value() : nullptr;
}
std::unique_ptr<HostDir> made_directory(HostDir& dir, const EntryName& name) {
  auto made = dir.make_directory(name);
  return made ? std::move(made).value() : nullptr;
}
// Why the host refuses to make a directory (or a file) under `name`; none
// when it made it.
Message refusal(HostDir& dir, bool directory, const EntryName& name) {
  // What was made is dropped on return, so a file is destroyed without finish(). Use this where
  // only the reason counts.
  if (directory) {
    const auto made = dir.make_directory(name);
    return made ? Message{} : made.error();
  }
  const auto made = dir.create_file(name);
  return made ? Message{} : made.error();
}

// lstat looks at the name itself, so a dangling link counts as something there; stat would follow
// it and report nothing.
bool exists_at_all(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

// Gives the part that listing() puts behind a path: the kind of entry, a link's target, or a
// regular file's whole contents. Two equal listings therefore mean equal bytes as well as equal
// names.
std::string describe(const fs::path& path) {
  const auto st = fs::symlink_status(path);
  if (fs::is_symlink(st)) return " -> " + fs::read_symlink(path).string();
  if (fs::is_directory(st)) return "/";
  // Never opened: reading a FIFO would wait for a writer.
  if (fs::is_fifo(st)) return " (fifo)";
  if (fs::is_socket(st)) return " (socket)";
  if (fs::is_character_file(st) || fs::is_block_file(st)) return " (device)";
  return " = " + read_all(path.string());
}

// Every path below `root` (links not followed), skipping the subtree `skip`.
std::set<std::string> listing(const std::string& root, const std::string& skip = "") {
  std::set<std::string> out;
  // A destination that was never made gives an empty set; the iterator would throw on a missing
  // directory.
  if (!fs::exists(fs::symlink_status(root))) return out;
  // With its default options the iterator does not descend into linked directories, so a link that
  // points outside shows up as one entry.
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    const std::string rel = it->path().lexically_relative(root).string();
    // Both the entry and all below it are left out, so making the skipped directory does not
    // change the listing either.
    if (!skip.empty() && rel == skip) {
      it.disable_recursion_pending();
      continue;
    }
    out.insert(rel + describe(it->path()));
  }
  return out;
}

struct Extracted {
  std::string out;
  bool ok = false;
};

// Runs a whole extraction onto the real file system: the disk's bytes become a FAT file system,
// the console writes into a string, and the files that match the pattern are copied from directory
// `dir` to the destination at `prefix`.
Extracted extract_to(std::vector<std::uint8_t> disk, const std::string& prefix, bool convert = true,
                     std::string_view pattern = "*", std::uint16_t dir = kRootCluster) {
  StringSink out;
  ScriptInput in;
  Console console(out, in, true);
  // This name hides the std::filesystem alias for the rest of the function.
  const FatFileSystem fs = fs_from(std::move(disk));
  auto dest = open_posix_destination(prefix, convert);
  Extracted r;
  r.ok = extract_files(fs, console, pattern, DirectoryId{dir}, *dest);
  // The text is taken only after the console is finished, so that whatever it writes last is part
  // of it.
  console.finish();
  r.out = out.text;
  return r;
}

// A temporary folder with a destination and, beside it, things that must
// survive every copy untouched.
struct Sandbox {
  // The destination is not made here: some tests need it missing, and the others create it
  // themselves. The snapshot comes last, once everything outside is in place, and leaves the
  // destination out.
  Sandbox() : root(make_temp_dir()), dest(root + "/dest"), outside(root + "/outside") {
    fs::create_directories(outside + "/dir");
    write_text(outside + "/victim.txt", "keep");
    write_text(outside + "/dir/inner.txt", "inner");
    before = listing(root, "dest");
  }
  ~Sandbox() {
    // The overload with an error code does not throw, as a destructor must not, when something
    // cannot be removed.
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  std::string prefix() const { return dest + "/"; }
  // Compares names, link targets and contents with the snapshot. A test that adds something
  // outside the destination itself has to take `before` again first.
  void expect_outside_untouched() const { EXPECT_EQ(listing(root, "dest"), before); }

  // The order matters: members are initialised as they are declared, and dest and outside are
  // built from root.
  std::string root, dest, outside;
  std::set<std::string> before;
};

// ---------------------------------------------------------------------------
// A wall-clock time to the host's clock

TEST_F(FileTime, WallClockIsLocalTime) {
  const LocalTime noon{1995, 3, 3, 12, 0, 0};
  EXPECT_EQ(host_time(noon).tv_sec, utc(1995, 3, 3, 12, 0, 0));
  EXPECT_EQ(host_time(noon).tv_nsec, 0);
  // The sign in a POSIX zone is what must be added to local time to get UTC. JST-9 is thus nine
  // hours ahead, and noon there is 03:00 UTC; EST5 is five hours behind, and noon there is 17:00
  // UTC.
  setenv("TZ", "JST-9", 1);
  tzset();
  EXPECT_EQ(host_time(noon).tv_sec, utc(1995, 3, 3, 3, 0, 0));
  setenv("TZ", "EST5", 1);
  tzset();
  EXPECT_EQ(host_time(noon).tv_sec, utc(1995, 3, 3, 17, 0, 0));
}

// The time mktime gives, trying standard time first and then summer time,
// the first that reads back as the same wall clock; a skipped hour takes
// the standard-time reading.
std::time_t by_mktime(const LocalTime& l) {
  for (const int dst : {0, 1}) {
    struct tm t {};
    t.tm_year = l.year - 1900;
    t.tm_mon = l.month - 1;
    t.tm_mday = l.day;
    t.tm_hour = l.hour;
    t.tm_min = l.minute;
    t.tm_sec = l.second;
    t.tm_isdst = dst;
    // mktime rewrites its argument into a normal form, so the fields that were asked for are kept
    // for the comparison.
    const struct tm wall = t;
    const std::time_t when = mktime(&t);
    struct tm back {};
    // A wrong guess about summer time moves the clock by an hour. Noon in July in the CET zone,
    // tried as standard time, is 11:00 UTC and reads back as 13:00, so it is refused and the
    // summer-time pass decides. In an hour that repeats both guesses read back right, and standard
    // time wins because it is tried first.
    if (when != -1 && localtime_r(&when, &back) != nullptr && back.tm_year == wall.tm_year &&
        back.tm_mon == wall.tm_mon && back.tm_mday == wall.tm_mday && back.tm_hour == wall.tm_hour &&
        back.tm_min == wall.tm_min && back.tm_sec == wall.tm_sec)
      return when;
    // Reached only when neither guess reads back. In the CET zone 02:30 on 29 March 2020 does not
    // exist; taken as standard time it is 01:30 UTC, which a clock there shows as 03:30.
    if (dst == 1) {
      t = wall;
      t.tm_isdst = 0;
      return mktime(&t);
    }
  }
  return -1;
}

// Every half hour of two years in zones with summer time, the hours that
// repeat and are skipped among them, comes out as mktime has it.
TEST_F(FileTime, EveryHalfHourAgreesWithMktimeInZonesWithSummerTime) {
  // The rules stand in the strings themselves, so no zone database is needed. The third zone is in
  // the south, where summer time runs over the new year.
  for (const char* zone : {"CET-1CEST,M3.5.0,M10.5.0/3", "EST5EDT,M3.2.0,M11.1.0", "AEST-10AEDT,M10.1.0,M4.1.0/3"}) {
    setenv("TZ", zone, 1);
    tzset();
    read_time_zone();
    // The lengths are those of the leap year 2020; the day loop takes one off for February 2021.
    const int days[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Differences are counted and checked once for each zone. There are 731 days × 48 = 35,088
    // times in a zone, and a wrong rule would otherwise flood the output.
    int differ = 0;
    for (const int year : {2020, 2021})
      for (int month = 1; month <= 12; ++month)
        for (int day = 1; day <= days[month - 1] - (month == 2 && year == 2021 ? 1 : 0); ++day)
          for (int half = 0; half < 48; ++half) {
            // Half-hour 47 becomes hour 23, minute 30.
            const LocalTime l{year, month, day, half / 2, half % 2 * 30, 0};
            if (host_time(l).tv_sec != by_mktime(l)) ++differ;
          }
    EXPECT_EQ(differ, 0) << zone;
  }
}

// ---------------------------------------------------------------------------
// The destination tree on its own

TEST_F(HostTree, DestinationIsMadeWithItsParentsOnlyWhenWrittenInto) {
  Sandbox box;
  const std::string prefix = box.root + "/a/b/c/";
  auto dest = open_posix_destination(prefix, true);
  EXPECT_EQ(dest->path_of("X.TXT"), prefix + "X.TXT");
  // Opening the destination and asking for a path touch nothing on disk. The three missing levels
  // come into being with the first file, so a copy that writes nothing leaves no empty
  // directories.
  EXPECT_FALSE(exists_at_all(box.root + "/a"));
  auto file = made_file(*dest, "X.TXT");
  ASSERT_NE(file, nullptr);
  const std::string text = "hello";
  ASSERT_TRUE(file->write_at(0, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}));
  // finish() gives the file its exact size and its time. The disk is read only after it, because a
  // new file need not have its name before.
  ASSERT_TRUE(file->finish(text.size(), LocalTime{2002, 2, 2, 2, 2, 2}));
  EXPECT_EQ(read_all(prefix + "X.TXT"), "hello");
  EXPECT_EQ(lstat_of(prefix + "X.TXT").st_mtim.tv_sec, utc(2002, 2, 2, 2, 2, 2));
}

TEST_F(HostTree, WritesAtOffsetsLeaveZerosBetweenAndSizeIsExact) {
  Sandbox box;
  auto dest = open_posix_destination(box.prefix(), true);
  auto file = made_file(*dest, "GAPS.BIN");
  ASSERT_NE(file, nullptr);
  const std::uint8_t a[] = {'a', 'b'};
  const std::uint8_t b[] = {'y', 'z'};
  ASSERT_TRUE(file->write_at(0, a));
  // Bytes 2 to 5 are never written, and the size of 12 given below reaches four bytes past the
  // last write, which ends at 8. Both the gap and the tail have to read as zeros.
  ASSERT_TRUE(file->write_at(6, b));
  ASSERT_TRUE(file->finish(12, LocalTime{}));
  // The length is passed because the text holds NULs; without it the expected string would end
  // after "ab".
  EXPECT_EQ(read_all(box.dest + "/GAPS.BIN"), std::string("ab\0\0\0\0yz\0\0\0\0", 12));
}

TEST_F(HostTree, ExistingLongerFileIsCutToTheNewSize) {
  Sandbox box;
  fs::create_directories(box.dest);
  // Far longer than the three new bytes, so 9,997 old ones would stay behind if the size were not
  // cut.
  write_text(box.dest + "/OLD.TXT", std::string(10000, 'o'));
  auto dest = open_posix_destination(box.prefix(), true);
  auto file = made_file(*dest, "OLD.TXT");
  ASSERT_NE(file, nullptr);
  const std::uint8_t n[] = {'n', 'e', 'w'};
  ASSERT_TRUE(file->write_at(0, n));
  ASSERT_TRUE(file->finish(3, LocalTime{}));
  EXPECT_EQ(read_all(box.dest + "/OLD.TXT"), "new");
}

TEST_F(HostTree, SubDirectoryIsMadeOrTakenAndGetsItsTimes) {
  Sandbox box;
  // A directory that is already there is taken with what it holds, while NEW has to be made.
  fs::create_directories(box.dest + "/OLD");
  write_text(box.dest + "/OLD/KEEP.TXT", "keep");
  auto dest = open_posix_destination(box.prefix(), true);
  auto fresh = made_directory(*dest, "NEW");
  ASSERT_NE(fresh, nullptr);
  auto old = made_directory(*dest, "OLD");
  ASSERT_NE(old, nullptr);
  EXPECT_EQ(old->path_of("F"), box.prefix() + "OLD/F");
  auto inner = made_file(*old, "F");
  ASSERT_NE(inner, nullptr);
  ASSERT_TRUE(inner->finish(0, LocalTime{}));
  // The time is set after the file inside is finished, because a new entry changes the directory's
  // own modification time.
  ASSERT_TRUE(old->set_times(LocalTime{1988, 8, 8, 8, 8, 8}));
  EXPECT_EQ(read_all(box.dest + "/OLD/KEEP.TXT"), "keep");
  EXPECT_TRUE(fs::is_regular_file(box.dest + "/OLD/F"));
  EXPECT_TRUE(fs::is_directory(box.dest + "/NEW"));
  EXPECT_EQ(lstat_of(box.dest + "/OLD").st_mtim.tv_sec, utc(1988, 8, 8, 8, 8, 8));
}

TEST_F(HostTree, NamesAreConvertedToUtf8OrKeptRaw) {
  Sandbox box;
  const std::string name = sjis("日本.TXT");
  auto utf8 = open_posix_destination(box.dest + "/u/", true);
  auto raw = open_posix_destination(box.dest + "/r/", false);
  // With conversion on, CP932 bytes become UTF-8; with it off they pass unchanged. path_of must
  // give the same name that is then made on disk, or messages would name a path that does not
  // exist. The listing below checks the disk side.
  EXPECT_EQ(utf8->path_of(name), box.dest + "/u/日本.TXT");
  EXPECT_EQ(raw->path_of(name), box.dest + "/r/" + name);
  ASSERT_NE(made_directory(*utf8, sjis("ｶﾅ")), nullptr);
  ASSERT_TRUE(made_file(*utf8, name)->finish(0, LocalTime{}));
  ASSERT_TRUE(made_file(*raw, name)->finish(0, LocalTime{}));
  EXPECT_EQ(listing(box.dest), (std::set<std::string>{"u/", "u/ｶﾅ/", "u/日本.TXT = ", "r/", "r/" + name + " = "}));
}

struct RefusalRow {
  const char* what;
  bool directory;  // make_directory, else create_file
  int in_the_way;  // 0: a directory, 1: a file, 2: a link to a directory, 3: a link to a file, 4: a dangling link
  MessageId why;
};

TEST_F(HostTree, WhatStandsInTheWayIsRefusedAndNamed) {
  // A link is refused as a link wherever it leads, even to a target of the kind asked for. A file
  // over a directory instead gets the plain host error.
  const RefusalRow rows[] = {
      {"file over a directory", false, 0, MessageId::host_error},
      {"file over a link to a file", false, 3, MessageId::host_symlink},
      {"file over a link to a directory", false, 2, MessageId::host_symlink},
      {"file over a dangling link", false, 4, MessageId::host_symlink},
      {"directory over a file", true, 1, MessageId::host_not_a_directory},
      {"directory over a link to a directory", true, 2, MessageId::host_symlink},
      {"directory over a link to a file", true, 3, MessageId::host_symlink},
      {"directory over a dangling link", true, 4, MessageId::host_symlink},
  };
  for (const auto& row : rows) {
    Sandbox box;
    fs::create_directories(box.dest);
    // Link targets are relative to the directory that holds the link, so "../outside" leads from
    // the destination to the folder beside it.
    const std::string at = box.dest + "/NAME";
    switch (row.in_the_way) {
      case 0: fs::create_directories(at); break;
      case 1: write_text(at, "mine"); break;
      case 2: fs::create_directory_symlink("../outside/dir", at); break;
      case 3: fs::create_symlink("../outside/victim.txt", at); break;
      // The target does not exist. If the link were followed while creating something, "created"
      // would appear outside and the check of the sandbox would fail.
      default: fs::create_symlink("../outside/created", at); break;
    }
    auto dest = open_posix_destination(box.prefix(), true);
    const Message why = refusal(*dest, row.directory, "NAME");
    EXPECT_NE(why.id, MessageId::none) << row.what;
    EXPECT_EQ(why.id, row.why) << row.what;
    box.expect_outside_untouched();
  }
}

TEST_F(HostTree, DestinationThatIsAFileRefusesEverything) {
  Sandbox box;
  write_text(box.dest, "plain");
  // Opening reports nothing; the error comes with each call that would make something. The third
  // call shows that the earlier failures have not changed the answer.
  auto dest = open_posix_destination(box.prefix(), true);
  const auto a = dest->create_file("A");
  ASSERT_FALSE(a);
  EXPECT_EQ(a.error().error, ENOTDIR);
  const auto b = dest->make_directory("B");
  ASSERT_FALSE(b);
  EXPECT_EQ(b.error().error, ENOTDIR);
  const auto c = dest->create_file("C");
  ASSERT_FALSE(c);
  EXPECT_EQ(c.error().error, ENOTDIR);
  EXPECT_EQ(c.error().id, MessageId::host_error);
  EXPECT_EQ(read_all(box.dest), "plain");
}

TEST_F(HostTree, DestinationMayItselfBeALink) {
  Sandbox box;
  fs::create_directories(box.root + "/real");
  // Links are refused for names inside the destination, while the path of the destination itself
  // may lead through one. The link must still be a link afterwards, not a directory put in its
  // place.
  fs::create_directory_symlink("real", box.root + "/link");
  FatBuilder disk;
  disk.add_file(0, "A.TXT", "a");
  const std::uint16_t sub = disk.add_dir(0, "SUB");
  disk.add_file(sub, "B.TXT", "b");
  const Extracted r = extract_to(disk.image(), box.root + "/link/");
  EXPECT_TRUE(r.ok) << r.out;
  EXPECT_EQ(listing(box.root + "/real"), (std::set<std::string>{"A.TXT = a", "SUB/", "SUB/B.TXT = b"}));
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(box.root + "/link")));
  // And a missing destination below a link is made there.
  const Extracted nested = extract_to(disk.image(), box.root + "/link/new/deeper/");
  EXPECT_TRUE(nested.ok) << nested.out;
  EXPECT_EQ(read_all(box.root + "/real/new/deeper/SUB/B.TXT"), "b");
}

TEST_F(HostTree, WholeImageArrivesWithBytesAndTimes) {
  Sandbox box;
  FatBuilder disk;
  // 768,000 bytes, so the file runs over many clusters.
  const std::string big = contents_of(1500 * 1024 / 2, 3);
  disk.add_file(0, "BIG.BIN", big, dos_date(1992, 2, 29), dos_time(13, 14, 16));
  const std::uint16_t sub = disk.add_dir(0, "SUB", dos_date(1993, 3, 31), dos_time(3, 33, 34));
  disk.add_file(sub, "EMPTY.TXT", "", dos_date(1994, 4, 30), dos_time(4, 44, 44));
  const Extracted r = extract_to(disk.image(), box.prefix());
  EXPECT_TRUE(r.ok) << r.out;
  EXPECT_EQ(read_all(box.dest + "/BIG.BIN"), big);
  EXPECT_EQ(lstat_of(box.dest + "/BIG.BIN").st_mtim.tv_sec, utc(1992, 2, 29, 13, 14, 16));
  // SUB's stored time can show here only if it was set after EMPTY.TXT was made inside it;
  // otherwise the directory would bear the time of the copy.
  EXPECT_EQ(lstat_of(box.dest + "/SUB").st_mtim.tv_sec, utc(1993, 3, 31, 3, 33, 34));
  EXPECT_EQ(lstat_of(box.dest + "/SUB/EMPTY.TXT").st_size, 0);
  EXPECT_EQ(lstat_of(box.dest + "/SUB/EMPTY.TXT").st_mtim.tv_sec, utc(1994, 4, 30, 4, 44, 44));
  EXPECT_NE(r.out.find("\"EMPTY.TXT\" \n"), std::string::npos);
  box.expect_outside_untouched();
}

// Stored times out of range arrive clamped into the calendar, on files and
// directories alike.
TEST_F(HostTree, TimesOutOfRangeArriveClamped) {
  Sandbox box;
  FatBuilder disk;
  // Packs the fields without a check: years since 1980 from bit 9, the month from bit 5, the day
  // from bit 0. Month 0 of 1995 with day 15 thus becomes 15 × 512 + 0 + 15 = 7695.
  const auto words = [](int year, int month, int day) {
    return static_cast<std::uint16_t>(((year - 1980) << 9) | (month << 5) | day);
  };
  disk.add_file(0, "MONTH0.TXT", "a", words(1995, 0, 15), dos_time(1, 2, 4));
  disk.add_file(0, "APRIL31.TXT", "b", words(1995, 4, 31), 0xFFFF);  // hour 31, minute 63, 62 s
  disk.add_dir(0, "DAY0", words(1996, 2, 0), dos_time(10, 0, 0));
  const Extracted r = extract_to(disk.image(), box.prefix());
  EXPECT_TRUE(r.ok) << r.out;
  // Month 0 is raised to January, and the day and time that were in range stay as they are.
  EXPECT_EQ(lstat_of(box.dest + "/MONTH0.TXT").st_mtim.tv_sec, utc(1995, 1, 15, 1, 2, 4));
  // Each field is cut to its own limit: day 31 to the 30 days of April, hour 31 to 23, minute 63
  // to 59 and second 62 to 59. Nothing is carried into the next month or day.
  EXPECT_EQ(lstat_of(box.dest + "/APRIL31.TXT").st_mtim.tv_sec, utc(1995, 4, 30, 23, 59, 59));
  EXPECT_EQ(lstat_of(box.dest + "/DAY0").st_mtim.tv_sec, utc(1996, 2, 1, 10, 0, 0));
}

// ---------------------------------------------------------------------------
// What may stand in the way of a name on a real file system. Each case is
// judged by what is on disk afterwards, so a temporary file left behind, a
// file cut short or an old file lost all show.

std::span<const std::uint8_t> bytes_of(const std::string& text) {
  // A view, not a copy: the string has to outlive its use. A temporary made in the argument list
  // lasts until the end of that full expression, which is enough for one call.
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The mask can be read through umask only by setting it, so it is zero for a moment and then put
// back. A file that another thread made in between would get no mask.
mode_t current_umask() {
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}

// Kills the test, rather than hanging the suite, when a step waits (on a
// FIFO, say) for much longer than any step takes.
class HangGuard {
 public:
  // Left alone, SIGALRM ends the process after ten seconds. The destructor cancels the alarm, so
  // the guard covers just the block it stands in.
  HangGuard() { alarm(10); }
  ~HangGuard() { alarm(0); }
  // A process has one alarm, and the destructor of a copy would cancel it while the first guard
  // still needs it.
  HangGuard(const HangGuard&) = delete;
  HangGuard& operator=(const HangGuard&) = delete;
};

// Runs `body` in a child process, under the hang guard; its exit status, or
// -1 when it did not exit by itself.
int in_child(const std::function<int()>& body) {
  // Limits, filters and noted interruptions set in `body` end with the child. So do its gtest
  // checks, and therefore `body` reports by its return value, which must fit in 0 to 255 because
  // an exit status keeps only eight bits.
  const pid_t pid = fork();
  if (pid == 0) {
    // A pending alarm is not inherited through fork, so the child sets its own.
    alarm(10);
    // _exit skips the exit handlers and does not write out buffered output inherited from the
    // parent, which would otherwise appear twice.
    _exit(body());
  }
  int status = 0;
  // A signal may break off the wait while the child still runs, so it is begun again.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The greater length makes a file that was overwritten in place visible: the tail of this text
// would follow the new bytes.
const std::string kOld = "old, and longer than what replaces it";

enum class InTheWay { nothing, file, read_only_file, directory, fifo, socket, device, link_outside, hard_link_outside };

// Puts `what` at `at`; false when this host cannot make it here.
bool put(InTheWay what, const std::string& at) {
  // The rows that link outside rely on `at` lying straight in a sandbox's destination, since their
  // target is found from there.
  switch (what) {
    case InTheWay::nothing: return true;
    // The mode is set by chmod so that the umask has no say in it. 0640 has no execute bits and no
    // rights for others, and the replacement is later checked to bear the same mode.
    case InTheWay::file: write_text(at, kOld); return chmod(at.c_str(), 0640) == 0;
    case InTheWay::read_only_file: write_text(at, kOld); return chmod(at.c_str(), 0440) == 0;
    case InTheWay::directory: return mkdir(at.c_str(), 0755) == 0;
    case InTheWay::fifo: return mkfifo(at.c_str(), 0644) == 0;
    case InTheWay::socket: {
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      // sun_path is a short fixed array, and the terminating NUL has to fit too. With a longer
      // temporary path no socket can be bound here, and the caller is told so.
      if (at.size() >= sizeof address.sun_path) return false;
      std::memcpy(address.sun_path, at.c_str(), at.size() + 1);
      const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
      const bool bound = fd >= 0 && bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
      // Closing the descriptor does not remove the name that bind made, so the socket stays on
      // disk for the test.
      if (fd >= 0) close(fd);
      return bound;
    }
    // Making a device node needs a privilege. Without it mknod fails, and the parameterised test
    // skips its row with the errno as the reason.
    case InTheWay::device: return mknod(at.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    case InTheWay::link_outside: fs::create_symlink("../outside/victim.txt", at); return true;
    case InTheWay::hard_link_outside:
      // The parent of NAME is the destination and the parent of that is the sandbox's root, where
      // "outside" lies.
      return link((fs::path(at).parent_path().parent_path() / "outside/victim.txt").c_str(), at.c_str()) == 0;
  }
  return false;
}

struct WayRow {
  const char* name;
  InTheWay in_the_way;
  bool directory;  // make_directory, else create_file, write "new!" and finish
  // Decides only about a regular file that is already there: it is replaced or kept. Links, FIFOs
  // and the like are refused under both settings.
  Existing existing;
  bool read_only_destination;
  MessageId why;  // none: made
  int error;      // the refusal's errno
  std::set<std::string> after;
};

class HostTreeInTheWay : public UtcClock, public ::testing::WithParamInterface<WayRow> {};

TEST_P(HostTreeInTheWay, OnDiskAfterwards) {
  const WayRow& row = GetParam();
  if ((row.read_only_destination || row.in_the_way == InTheWay::read_only_file) && geteuid() == 0)
    GTEST_SKIP() << "root writes whatever the permissions say";
  Sandbox box;
  fs::create_directories(box.dest);
  const std::string at = box.dest + "/NAME";
  if (!put(row.in_the_way, at)) GTEST_SKIP() << "this host cannot make that here: " << std::strerror(errno);
  struct stat old {};
  // The old inode and mode are noted before anything is made, for the comparison at the end.
  const bool had = lstat(at.c_str(), &old) == 0;
  // Write permission is taken away only after NAME has been put there, which needs it.
  if (row.read_only_destination) {
    ASSERT_EQ(chmod(box.dest.c_str(), 0555), 0);
  }
  {
    // The block ends before the disk is looked at. The file and the destination are then let go,
    // so a temporary they should have removed, or left by mistake, shows in the listing.
    const HangGuard guard;
    auto dest = open_posix_destination(box.prefix(), true, row.existing);
    Message why;
    if (row.directory) {
      auto made = dest->make_directory("NAME");
      if (!made) why = made.error();
    } else if (auto made = dest->create_file("NAME"); !made) {
      why = made.error();
    } else {
      EXPECT_EQ(row.why, MessageId::none);
      EXPECT_TRUE((*made)->write_at(0, bytes_of("new!")));
      EXPECT_TRUE((*made)->finish(4, LocalTime{2001, 1, 1, 1, 1, 2}));
    }
    EXPECT_EQ(why.id, row.why);
    EXPECT_EQ(why.error, row.error) << std::strerror(why.error);
  }
  // Permission is given back, or the sandbox could not remove what lies inside when it is
  // destroyed. Where it was never taken away, this changes nothing that is checked.
  chmod(box.dest.c_str(), 0755);
  EXPECT_EQ(listing(box.dest), row.after);
  box.expect_outside_untouched();
  if (!row.directory && row.why == MessageId::none) {
    const struct stat now = lstat_of(at);
    EXPECT_EQ(now.st_mtim.tv_sec, utc(2001, 1, 1, 1, 1, 2));
    if (had) {
      // A new inode, so no other link to the old one is written through.
      EXPECT_NE(now.st_ino, old.st_ino);
      // The replacement takes over the old permissions, 0640 for a plain file here. The masks
      // differ on purpose: the new file is compared with its set-id and sticky bits, the old one
      // without them, so such bits must not be there.
      EXPECT_EQ(now.st_mode & 07777, old.st_mode & 0777);
    } else {
      // With nothing to take a mode from, a new file gets the usual one, for example 0644 under a
      // umask of 022.
      EXPECT_EQ(now.st_mode & 07777, 0666 & ~current_umask());
    }
  }
}

const std::set<std::string> kNew = {"NAME = new!"};
const std::set<std::string> kOldStays = {"NAME = " + kOld};

// The name is followed by what is in the way, whether a directory is asked for, the rule for
// existing files, whether the destination is read-only, and then the expected reason, errno and
// listing. A read-only file is refused with EACCES even though a rename would need write
// permission on the directory alone. A FIFO where files are kept still gives host_not_regular, not
// host_exists.
const WayRow kWayRows[] = {
    {"NewFile", InTheWay::nothing, false, Existing::replace, false, MessageId::none, 0, kNew},
    {"NewFileWhereFilesAreKept", InTheWay::nothing, false, Existing::keep, false, MessageId::none, 0, kNew},
    {"FileReplacedWhole", InTheWay::file, false, Existing::replace, false, MessageId::none, 0, kNew},
    {"FileKept", InTheWay::file, false, Existing::keep, false, MessageId::host_exists, 0, kOldStays},
    {"HardLinkToAFileOutside", InTheWay::hard_link_outside, false, Existing::replace, false, MessageId::none, 0, kNew},
    {"SymlinkToAFileOutside",
     InTheWay::link_outside,
     false,
     Existing::replace,
     false,
     MessageId::host_symlink,
     0,
     {"NAME -> ../outside/victim.txt"}},
    {"SymlinkWhereFilesAreKept",
     InTheWay::link_outside,
     false,
     Existing::keep,
     false,
     MessageId::host_symlink,
     0,
     {"NAME -> ../outside/victim.txt"}},
    {"Fifo", InTheWay::fifo, false, Existing::replace, false, MessageId::host_not_regular, 0, {"NAME (fifo)"}},
    {"FifoWhereFilesAreKept",
     InTheWay::fifo,
     false,
     Existing::keep,
     false,
     MessageId::host_not_regular,
     0,
     {"NAME (fifo)"}},
    {"Socket", InTheWay::socket, false, Existing::replace, false, MessageId::host_not_regular, 0, {"NAME (socket)"}},
    {"CharacterDevice",
     InTheWay::device,
     false,
     Existing::replace,
     false,
     MessageId::host_not_regular,
     0,
     {"NAME (device)"}},
    {"DirectoryInTheWayOfAFile",
     InTheWay::directory,
     false,
     Existing::replace,
     false,
     MessageId::host_error,
     EISDIR,
     {"NAME/"}},
    {"ReadOnlyFile", InTheWay::read_only_file, false, Existing::replace, false, MessageId::host_error, EACCES,
     kOldStays},
    {"NewFileInAReadOnlyDirectory",
     InTheWay::nothing,
     false,
     Existing::replace,
     true,
     MessageId::host_error,
     EACCES,
     {}},
    {"FileInAReadOnlyDirectory", InTheWay::file, false, Existing::replace, true, MessageId::host_error, EACCES,
     kOldStays},
    {"DirectoryMade", InTheWay::nothing, true, Existing::replace, false, MessageId::none, 0, {"NAME/"}},
    {"DirectoryTaken", InTheWay::directory, true, Existing::keep, false, MessageId::none, 0, {"NAME/"}},
    {"DirectoryInAReadOnlyDirectory",
     InTheWay::nothing,
     true,
     Existing::replace,
     true,
     MessageId::host_error,
     EACCES,
     {}},
    {"FileInTheWayOfADirectory", InTheWay::file, true, Existing::replace, false, MessageId::host_not_a_directory,
     ENOTDIR, kOldStays},
    {"FifoInTheWayOfADirectory",
     InTheWay::fifo,
     true,
     Existing::replace,
     false,
     MessageId::host_not_a_directory,
     ENOTDIR,
     {"NAME (fifo)"}},
    {"SocketInTheWayOfADirectory",
     InTheWay::socket,
     true,
     Existing::replace,
     false,
     MessageId::host_not_a_directory,
     ENOTDIR,
     {"NAME (socket)"}},
    {"SymlinkInTheWayOfADirectory",
     InTheWay::link_outside,
     true,
     Existing::replace,
     false,
     MessageId::host_symlink,
     0,
     {"NAME -> ../outside/victim.txt"}},
};

// gtest finds this by the argument's type and prints the row's name in place of the raw bytes of
// the struct.
void PrintTo(const WayRow& row, std::ostream* os) { *os << row.name; }
// gtest builds test names from this, so a row's name may hold only letters, digits and underscores
// and must be unique in the table.
std::string way_row_name(const ::testing::TestParamInfo<WayRow>& row) { return row.param.name; }

INSTANTIATE_TEST_SUITE_P(Rows, HostTreeInTheWay, ::testing::ValuesIn(kWayRows), way_row_name);

// A file given up, or one whose write fails, leaves nothing under its name,
// and an old file under that name stands as it was. Each runs in a child
// process: the file-size limit and the interruption stay there.
enum class GiveUp { abandon, destroy, interrupt, write_past_limit, size_past_limit };

struct GiveUpRow {
  const char* what;
  bool old_file;
  GiveUp how;
  // The child's exit status is compared with this directly, so 0 means that giving up reported no
  // failure.
  int error;  // the errno of the step that failed
};

// How the child ends when a step succeeds that should not have.
constexpr int kWriteSucceeded = 200;
// These codes lie above the errno values expected in the tables and below 256, so they come
// through an exit status whole and cannot be taken for an expected errno.
constexpr int kFinishSucceeded = 201;
constexpr int kNotCreated = 202;

// Runs in the child. It begins NAME, writes a first part of 4,096 bytes that has to succeed, and
// then stops in the way asked for. The result is 0 where no step should fail, the errno of
// finish() where one should, or one of the codes above when the set-up failed or a step succeeded
// against expectation.
int give_up(const std::string& prefix, GiveUp how) {
  constexpr rlim_t limit = 64 * 1024;
  if (how == GiveUp::write_past_limit || how == GiveUp::size_past_limit) {
    // Growing a file past this limit also raises SIGXFSZ, which by default ends the process. The
    // rows expect EFBIG, so the signal must not be deadly by the time the write or the sizing
    // happens.
    const struct rlimit small = {limit, limit};
    if (setrlimit(RLIMIT_FSIZE, &small) != 0) return kNotCreated;
  }
  auto dest = open_posix_destination(prefix, true);
  auto file = made_file(*dest, "NAME");
  if (!file) return kNotCreated;
  const std::string part(4096, 'p');
  // The 100 that is added tells a failure of this first write from one of finish(): an EFBIG here
  // would leave as 127, not as the 27 the row expects on Linux.
  if (const Result<void> written = file->write_at(0, bytes_of(part)); !written) return written.error().error + 100;
  switch (how) {
    case GiveUp::abandon: file->abandon(); return 0;
    // Destroying the object without finish() has to clean up just as abandon() does.
    case GiveUp::destroy: file.reset(); return 0;
    // The interruption is noted without a signal being raised, so the process lives on and the
    // next write has to notice it.
    case GiveUp::interrupt: note_interrupt(SIGINT); break;
    case GiveUp::size_past_limit: break;
    case GiveUp::write_past_limit: {
      // 196,608 bytes from offset 4,096 on run well past the limit of 65,536, so some of them may
      // be written before the failure. That part must not appear under the name.
      const std::string big(3 * limit, 'b');
      if (file->write_at(part.size(), bytes_of(big))) return kWriteSucceeded;
      break;
    }
  }
  if (how == GiveUp::interrupt && file->write_at(part.size(), bytes_of(part))) return kWriteSucceeded;
  // For sizing, 262,144 bytes are asked for, which is past the limit although only 4,096 were
  // written. In the other cases the size is 8,192, which would fit: finish() has to fail there
  // because an earlier write did, and with that write's errno.
  const Result<void> finished = file->finish(how == GiveUp::size_past_limit ? 4 * limit : 2 * part.size(), LocalTime{});
  if (finished) return kFinishSucceeded;
  return finished.error().error;
}

class HostTreeGiveUp : public UtcClock, public ::testing::WithParamInterface<GiveUpRow> {};

TEST_P(HostTreeGiveUp, NothingPartialStands) {
  const GiveUpRow& row = GetParam();
  Sandbox box;
  fs::create_directories(box.dest);
  const std::string at = box.dest + "/NAME";
  struct stat old {};
  if (row.old_file) {
    ASSERT_TRUE(put(InTheWay::file, at));
    old = lstat_of(at);
  }
  EXPECT_EQ(in_child([&] { return give_up(box.prefix(), row.how); }), row.error) << std::strerror(row.error);
  if (row.old_file) {
    EXPECT_EQ(listing(box.dest), kOldStays);
    const struct stat now = lstat_of(at);
    // Equal contents alone would not prove that the old file was left alone; the same inode and
    // time show that it was neither replaced nor rewritten.
    EXPECT_EQ(now.st_ino, old.st_ino);
    EXPECT_EQ(now.st_mtim.tv_sec, old.st_mtim.tv_sec);
  } else {
    EXPECT_EQ(listing(box.dest), std::set<std::string>{});
  }
  box.expect_outside_untouched();
}

const GiveUpRow kGiveUpRows[] = {
    {"NewFileAbandoned", false, GiveUp::abandon, 0},
    {"NewFileDestroyedUnfinished", false, GiveUp::destroy, 0},
    {"NewFileInterrupted", false, GiveUp::interrupt, EINTR},
    {"NewFileWrittenPastTheSizeLimit", false, GiveUp::write_past_limit, EFBIG},
    {"NewFileSizedPastTheSizeLimit", false, GiveUp::size_past_limit, EFBIG},
    {"ReplacementAbandoned", true, GiveUp::abandon, 0},
    {"ReplacementDestroyedUnfinished", true, GiveUp::destroy, 0},
    {"ReplacementInterrupted", true, GiveUp::interrupt, EINTR},
    {"ReplacementWrittenPastTheSizeLimit", true, GiveUp::write_past_limit, EFBIG},
    {"ReplacementSizedPastTheSizeLimit", true, GiveUp::size_past_limit, EFBIG},
};

void PrintTo(const GiveUpRow& row, std::ostream* os) { *os << row.what; }
std::string give_up_row_name(const ::testing::TestParamInfo<GiveUpRow>& row) { return row.param.what; }

INSTANTIATE_TEST_SUITE_P(Rows, HostTreeGiveUp, ::testing::ValuesIn(kGiveUpRows), give_up_row_name);

// What comes to stand under a name while its replacement is being written
// is looked at again before the rename, and only a regular file that is no
// image of the run is replaced.
// A copy from an image file arrives byte for byte, from the kernel's copy
// or through memory alike; where the image file ends sooner it stops there
// and says how much came, and the rest of the size is a hole.
TEST_F(HostTree, CopiesFromAnImageFileStopWhereItEnds) {
  Sandbox box;
  fs::create_directories(box.dest);
  std::string image_text;
  // The pattern repeats every 23 bytes. No power of two is a multiple of 23, so a copy that is off
  // by a whole block or buffer does not match.
  for (int i = 0; i < 300000; ++i) image_text += static_cast<char>('a' + i % 23);
  write_text(box.dest + "/DISK.IMG", image_text);
  PosixHost host(true);
  const auto on_disk = host.open(box.dest + "/DISK.IMG");
  ASSERT_TRUE(on_disk);
  const MemoryImageFile in_memory(std::vector<std::uint8_t>(image_text.begin(), image_text.end()));
  // Both sources go through the same steps, one with a file behind it and one held in memory. The
  // rows keep references, so the two images have to outlive the loop.
  const struct {
    const char* what;
    const ImageFile& image;
  } rows[] = {{"from a file", **on_disk}, {"from memory", in_memory}};
  for (const auto& row : rows) {
    auto dest = open_posix_destination(box.prefix(), true);
    auto file = made_file(*dest, "COPY.BIN");
    ASSERT_NE(file, nullptr) << row.what;
    // The arguments are the place in the image, the length, and the place in the new file.
    const Result<std::uint64_t> whole = file->copy_from(row.image, 1000, 280000, 0);
    ASSERT_TRUE(whole) << row.what;
    EXPECT_EQ(*whole, 280000u) << row.what;
    // The image ends at 300,000, so only 10 of the 100 bytes asked for exist. The short count
    // comes back as a success, and it is for the caller to notice it.
    const Result<std::uint64_t> cut = file->copy_from(row.image, 299990, 100, 290000);
    ASSERT_TRUE(cut) << row.what;
    EXPECT_EQ(*cut, 10u) << row.what;
    ASSERT_TRUE(file->finish(290100, LocalTime{})) << row.what;
    // 280,000 copied bytes, 10,000 zeros up to offset 290,000, the last 10 bytes of the image and
    // 90 zeros add up to the finished size of 290,100.
    const std::string want =
        image_text.substr(1000, 280000) + std::string(10000, '\0') + image_text.substr(299990) + std::string(90, '\0');
    EXPECT_EQ(read_all(box.dest + "/COPY.BIN"), want) << row.what;
    // Removed so that the second source also begins with a free name rather than with a
    // replacement.
    fs::remove(box.dest + "/COPY.BIN");
  }
}

// A replacement leaves nothing beside the file it replaced, and another
// link to the old file keeps the old bytes.
TEST_F(HostTree, AReplacementLeavesNoTemporaryAndOtherLinksKeepTheOldFile) {
  Sandbox box;
  fs::create_directories(box.dest);
  write_text(box.dest + "/NAME", kOld);
  // Both names share one inode. Writing into the old file instead of putting a new one in its
  // place would change OTHER as well.
  fs::create_hard_link(box.dest + "/NAME", box.dest + "/OTHER");
  auto dest = open_posix_destination(box.prefix(), true);
  auto file = made_file(*dest, "NAME");
  ASSERT_NE(file, nullptr);
  ASSERT_TRUE(file->write_at(0, bytes_of("new!")));
  ASSERT_TRUE(file->finish(4, LocalTime{2001, 1, 1, 1, 1, 2}));
  // The old file goes in the background; it is gone once the directory's
  // times are set.
  ASSERT_TRUE(dest->set_times(LocalTime{2001, 1, 1, 1, 1, 4}));
  EXPECT_EQ(listing(box.dest), (std::set<std::string>{"NAME = new!", "OTHER = " + std::string(kOld)}));
  EXPECT_EQ(lstat_of(box.dest + "/NAME").st_mtim.tv_sec, utc(2001, 1, 1, 1, 1, 2));
  EXPECT_EQ(lstat_of(box.dest).st_mtim.tv_sec, utc(2001, 1, 1, 1, 1, 4));
}

// Many replacements in a directory, then its times: every old file is gone
// before the times are set, so no late unlink moves them.
TEST_F(HostTree, ADirectoryOfReplacementsKeepsTheTimesSetAfterThem) {
  Sandbox box;
  fs::create_directories(box.dest + "/SUB");
  std::set<std::string> want{"SUB/"};
  for (int i = 0; i < 300; ++i) {
    const std::string name = "F" + std::to_string(i);
    write_text(box.dest + "/SUB/" + name, kOld);
    // The whole listing is compared at the end, so a temporary left by any of the 300 replacements
    // would show.
    want.insert("SUB/" + name + " = new!");
  }
  auto dest = open_posix_destination(box.prefix(), true);
  auto sub = made_directory(*dest, "SUB");
  ASSERT_NE(sub, nullptr);
  for (int i = 0; i < 300; ++i) {
    auto file = made_file(*sub, "F" + std::to_string(i));
    ASSERT_NE(file, nullptr) << i;
    ASSERT_TRUE(file->write_at(0, bytes_of("new!")));
    ASSERT_TRUE(file->finish(4, LocalTime{2001, 1, 1, 1, 1, 2}));
  }
  ASSERT_TRUE(sub->set_times(LocalTime{1999, 12, 31, 23, 59, 58}));
  EXPECT_EQ(lstat_of(box.dest + "/SUB").st_mtim.tv_sec, utc(1999, 12, 31, 23, 59, 58));
  EXPECT_EQ(listing(box.dest), want);
}

struct LateRow {
  const char* what;
  // Runs between the write and finish(), in the time when another program could change what stands
  // under the name.
  std::function<void(const std::string& at, const std::string& image)> change;
  bool finished;
  int error;
  std::set<std::string> after;
};

TEST_F(HostTree, WhatCameUnderTheNameMeanwhileIsLookedAtAgain) {
  const std::string image_bytes = "image bytes";
  // The errnos tell the refusals apart: ETXTBSY when the name now reaches an image of the run,
  // EISDIR for a directory, EEXIST for a FIFO or a link. A name that has become free is no
  // obstacle.
  const LateRow rows[] = {
      {"nothing changed",
       [](const std::string&, const std::string&) {},
       true,
       0,
       {"NAME = new!", "DISK.IMG = image bytes"}},
      {"the old file removed",
       [](const std::string& at, const std::string&) { fs::remove(at); },
       true,
       0,
       {"NAME = new!", "DISK.IMG = image bytes"}},
      {"the image linked there",
       [](const std::string& at, const std::string& image) {
         // A hard link can be made only under a free name, so the old file has to go first.
         fs::remove(at);
         fs::create_hard_link(image, at);
       },
       false,
       ETXTBSY,
       {"NAME = image bytes", "DISK.IMG = image bytes"}},
      {"a FIFO there",
       [](const std::string& at, const std::string&) {
         fs::remove(at);
         mkfifo(at.c_str(), 0644);
       },
       false,
       EEXIST,
       {"NAME (fifo)", "DISK.IMG = image bytes"}},
      {"a directory there",
       [](const std::string& at, const std::string&) {
         fs::remove(at);
         fs::create_directory(at);
       },
       false,
       EISDIR,
       {"NAME/", "DISK.IMG = image bytes"}},
      {"a link there",
       [](const std::string& at, const std::string&) {
         fs::remove(at);
         fs::create_symlink("../outside/victim.txt", at);
       },
       false,
       EEXIST,
       {"NAME -> ../outside/victim.txt", "DISK.IMG = image bytes"}},
  };
  for (const auto& row : rows) {
    Sandbox box;
    fs::create_directories(box.dest);
    const std::string at = box.dest + "/NAME";
    const std::string image_path = box.dest + "/DISK.IMG";
    write_text(at, kOld);
    write_text(image_path, image_bytes);
    PosixHost host(true);
    // The image stays open until after finish(). An image that the run has opened and let go
    // counts as an ordinary file, and the row that links it under NAME would then test nothing.
    const auto image = host.open(image_path);
    ASSERT_TRUE(image) << row.what;
    // The destination comes from the same host that opened the image. open_posix_destination is
    // given no host and so could not learn of it.
    auto dest = host.destination(box.prefix(), Existing::replace);
    auto file = made_file(*dest, "NAME");
    ASSERT_NE(file, nullptr) << row.what;
    EXPECT_TRUE(file->write_at(0, bytes_of("new!"))) << row.what;
    row.change(at, image_path);
    // Looking again at what stands there must not open a FIFO in a way that waits for its other
    // end; the guard ends the test if it does.
    const HangGuard guard;
    const Result<void> finished = file->finish(4, LocalTime{});
    EXPECT_EQ(finished.ok(), row.finished) << row.what;
    EXPECT_EQ(finished ? 0 : finished.error().error, row.error) << row.what;
    // The file goes before its destination, and both go before the listing, so any clean-up they
    // do at the end is already on disk.
    file.reset();
    dest.reset();
    EXPECT_EQ(listing(box.dest), row.after) << row.what;
    box.expect_outside_untouched();
  }
}

// A file given up removes only what it made: something that came to stand
// under its name since stays.
TEST_F(HostTree, GivingUpRemovesOnlyWhatItMade) {
  Sandbox box;
  auto dest = open_posix_destination(box.prefix(), true);
  auto file = made_file(*dest, "NAME");
  ASSERT_NE(file, nullptr);
  // A new file has no name before it is finished, so there may be nothing to remove, and
  // fs::remove takes that without an error. The line makes sure that the name is free for the
  // other file.
  fs::remove(box.dest + "/NAME");
  write_text(box.dest + "/NAME", "someone else's");
  file->abandon();
  EXPECT_EQ(listing(box.dest), (std::set<std::string>{"NAME = someone else's"}));
}

// A new file stands under its name only once it is finished: until then
// no name in the destination shows it, whether the destination was just
// made, was there already, or keeps what it holds.
TEST_F(HostTree, ANewFileHasNoNameUntilItIsFinished) {
  struct Row {
    const char* what;
    bool destination_there;
    Existing existing;
  };
  const Row rows[] = {
      {"a destination just made", false, Existing::replace},
      {"a destination already there", true, Existing::replace},
      {"a destination whose files are kept", true, Existing::keep},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    Sandbox box;
    // In the first row the destination is left missing, so that create_file has to make it.
    if (row.destination_there) fs::create_directories(box.dest);
    auto dest = open_posix_destination(box.prefix(), true, row.existing);
    auto file = made_file(*dest, "NAME");
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(file->write_at(0, bytes_of("whole")));
    EXPECT_FALSE(exists_at_all(box.dest + "/NAME"));
    // Where the file system can make unnamed files the directory is empty at this point; elsewhere
    // one temporary stands in it. Both are right as long as the temporary bears the ".brv-"
    // prefix.
    for (const std::string& entry : listing(box.dest)) EXPECT_TRUE(entry.starts_with(".brv-")) << entry;
    ASSERT_TRUE(file->finish(5, LocalTime{}));
    EXPECT_EQ(listing(box.dest), std::set<std::string>{"NAME = whole"});
    // The mode has to be the usual one for a new file, since a temporary is often made with
    // narrower rights.
    EXPECT_EQ(lstat_of(box.dest + "/NAME").st_mode & 0777, 0666 & ~current_umask());
    box.expect_outside_untouched();
  }
}

// A process killed (SIGKILL: nothing can be removed on the way out) while
// it writes a new file leaves no file under the file's name.
TEST_F(HostTree, AKilledWriterLeavesNothingUnderTheName) {
  for (const bool destination_there : {false, true}) {
    SCOPED_TRACE(destination_there);
    Sandbox box;
    if (destination_there) fs::create_directories(box.dest);
    // Forked here and not through in_child(), which gives -1 for any signal. This test has to know
    // that SIGKILL ended the child and not the alarm.
    const pid_t pid = fork();
    if (pid == 0) {
      alarm(10);
      auto dest = open_posix_destination(box.prefix(), true);
      auto file = made_file(*dest, "NAME");
      // The exit codes show in the assertion's output when the child stops before it has written
      // anything.
      if (file == nullptr) _exit(kNotCreated);
      const std::string part(1 << 16, 'p');
      if (!file->write_at(0, bytes_of(part))) _exit(kNotCreated);
      raise(SIGKILL);
      _exit(kFinishSucceeded);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Without this check, a child that failed early would also leave nothing under the name, and
    // the test would pass without having shown anything.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    EXPECT_FALSE(exists_at_all(box.dest + "/NAME"));
    for (const std::string& entry : listing(box.dest)) EXPECT_TRUE(entry.starts_with(".brv-")) << entry;
    box.expect_outside_untouched();
  }
}

// A name that was free when a new file was begun and is taken when it is
// finished: what stands there then is treated as one standing there at the
// start would have been, never followed and never written through.
TEST_F(HostTree, ANameTakenWhileANewFileIsWrittenIsLookedAt) {
  struct Row {
    const char* what;
    InTheWay late;
    Existing existing;
    bool finished;
    int error;
    std::set<std::string> after;
  };
  // A regular file that turns up late where files are kept is refused with EEXIST. One that stood
  // there from the start is refused by create_file with host_exists and errno 0.
  const Row rows[] = {
      {"a file, replaced", InTheWay::file, Existing::replace, true, 0, {"NAME = new!"}},
      {"a file, kept", InTheWay::file, Existing::keep, false, EEXIST, kOldStays},
      {"a link", InTheWay::link_outside, Existing::replace, false, EEXIST, {"NAME -> ../outside/victim.txt"}},
      {"a directory", InTheWay::directory, Existing::replace, false, EISDIR, {"NAME/"}},
      {"a FIFO", InTheWay::fifo, Existing::replace, false, EEXIST, {"NAME (fifo)"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    Sandbox box;
    auto dest = open_posix_destination(box.prefix(), true, row.existing);
    auto file = made_file(*dest, "NAME");
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(file->write_at(0, bytes_of("new!")));
    // This comes after create_file found the name free and before finish() gives the file its
    // name, so only the second look can catch it.
    ASSERT_TRUE(put(row.late, box.dest + "/NAME"));
    const HangGuard guard;
    const Result<void> finished = file->finish(4, LocalTime{});
    EXPECT_EQ(finished.ok(), row.finished);
    EXPECT_EQ(finished ? 0 : finished.error().error, row.error);
    file.reset();
    dest.reset();
    EXPECT_EQ(listing(box.dest), row.after);
    box.expect_outside_untouched();
  }
}

// Makes this process's call `number` fail with `error` whenever its
// argument `argument` has one of `bits` set; false when the kernel takes
// no filter.
bool refuse_call(long number, unsigned argument, std::uint32_t bits, int error) {
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  // A system call's argument takes 64 bits in seccomp_data, but a filter loads 32 at a time. The
  // low half comes second in big-endian order: for argument 2 it starts at 16 + 4 = 20 bytes past
  // args[0], and in little-endian order at 16.
  const auto low_word = static_cast<std::uint32_t>(offsetof(seccomp_data, args[0]) + 8u * argument + 4u);
#else
  const auto low_word = static_cast<std::uint32_t>(offsetof(seccomp_data, args[0]) + 8u * argument);
#endif
  // The two numbers that end a jump say how many instructions to pass over when the test holds and
  // when it does not. Another call number passes over 3 and lands on the final ALLOW; the right
  // number with none of the bits set passes over 1 and lands there too. An instruction put in
  // between changes these distances.
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, static_cast<std::uint32_t>(offsetof(seccomp_data, nr))),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint32_t>(number), 0, 3),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, low_word),
      BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, bits, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | static_cast<std::uint32_t>(error)),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  const sock_fprog program = {static_cast<unsigned short>(std::size(filter)), filter};
  // A process without privileges may install a filter only after it has given up gaining new ones.
  // Neither step can be undone, so this belongs in a child process; in the test process it would
  // hold for every later test.
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// openat refuses O_TMPFILE as a file system without unnamed files does.
bool refuse_unnamed_files() {
  // Argument 2 of openat holds the flags. O_TMPFILE contains the bit of O_DIRECTORY, and the
  // filter acts on any bit it is given, so that bit is taken out; otherwise plain opens of
  // directories would fail as well.
  return refuse_call(__NR_openat, 2, static_cast<std::uint32_t>(O_TMPFILE & ~O_DIRECTORY), EOPNOTSUPP);
}

// Where linking a descriptor itself needs a privilege (before Linux 6.10,
// ENOENT without it), the unnamed file is linked through its entry in
// /proc, and the files after it go that way at once.
TEST_F(HostTree, AnUnnamedFileIsLinkedThroughProcWhereTheDescriptorCannotBe) {
  // A code of its own, apart from the errnos and the other codes, lets the parent skip the test
  // when no filter could be installed.
  constexpr int kNoFilter = 210;
  Sandbox box;
  const int status = in_child([&] {
    // Argument 4 of linkat holds its flags, so only links made from the descriptor itself fail and
    // the way through /proc stays open.
    if (!refuse_call(__NR_linkat, 4, static_cast<std::uint32_t>(AT_EMPTY_PATH), ENOENT)) return kNoFilter;
    auto dest = open_posix_destination(box.prefix(), true);
    // The first file has to find out that the direct way fails, and the second goes by what was
    // learned from it. Both names have three letters, which is the size given to finish().
    for (const char* name : {"ONE", "TWO"}) {
      auto file = made_file(*dest, name);
      if (!file || !file->write_at(0, bytes_of(name))) return kNotCreated;
      const Result<void> finished = file->finish(3, LocalTime{});
      if (!finished) return finished.error().error;
    }
    return 0;
  });
  if (status == kNoFilter) GTEST_SKIP() << "this kernel takes no seccomp filter";
  EXPECT_EQ(status, 0) << std::strerror(status);
  EXPECT_EQ(listing(box.dest), (std::set<std::string>{"ONE = ONE", "TWO = TWO"}));
}

// Where the file system makes no unnamed files, a new file is written under
// a temporary name and renamed to its own only while that is free: the
// name stays absent until the file is finished, a name taken meanwhile is
// looked at as above, and a killed writer can leave the temporary, never
// the name.
TEST_F(HostTree, WithoutUnnamedFilesANewFileIsRenamedIntoAFreeName) {
  // Added to the codes above, as gtest checks made in the child would not reach the parent: the
  // name was visible too soon, or there was not exactly one temporary.
  constexpr int kNoFilter = 210, kSeenEarly = 211, kNoTemporary = 212;
  struct Row {
    const char* what;
    InTheWay late;
    Existing existing;
    bool killed;
    int status;  // the errno of the finish, or how the child ended
    std::set<std::string> after;
  };
  const Row rows[] = {
      {"the name free", InTheWay::nothing, Existing::replace, false, 0, {"NAME = new!"}},
      {"the name free, kept", InTheWay::nothing, Existing::keep, false, 0, {"NAME = new!"}},
      {"a file there meanwhile", InTheWay::file, Existing::replace, false, 0, {"NAME = new!"}},
      {"a file there meanwhile, kept", InTheWay::file, Existing::keep, false, EEXIST, kOldStays},
      {"a link there meanwhile",
       InTheWay::link_outside,
       Existing::replace,
       false,
       EEXIST,
       {"NAME -> ../outside/victim.txt"}},
      {"killed before the rename", InTheWay::nothing, Existing::replace, true, -1, {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    Sandbox box;
    const int status = in_child([&] {
      // The filter has to be in place before the destination is opened, so that no unnamed file
      // can be made first.
      if (!refuse_unnamed_files()) return kNoFilter;
      auto dest = open_posix_destination(box.prefix(), true, row.existing);
      auto file = made_file(*dest, "NAME");
      if (!file) return kNotCreated;
      if (!file->write_at(0, bytes_of("new!"))) return kNotCreated;
      if (exists_at_all(box.dest + "/NAME")) return kSeenEarly;
      const auto entries = listing(box.dest);
      // Exactly one entry with the prefix proves that the fallback is at work. With an unnamed
      // file the directory would be empty.
      if (entries.size() != 1 || !entries.begin()->starts_with(".brv-")) return kNoTemporary;
      if (row.killed) raise(SIGKILL);
      // For rows with nothing in the way put() does nothing and gives true, so they go straight on
      // to finish().
      if (!put(row.late, box.dest + "/NAME")) return kNotCreated;
      const Result<void> finished = file->finish(4, LocalTime{});
      return finished ? 0 : finished.error().error;
    });
    if (status == kNoFilter) GTEST_SKIP() << "this kernel takes no seccomp filter";
    // The killed row expects -1, which in_child() gives for a child that did not exit by itself.
    EXPECT_EQ(status, row.status);
    std::set<std::string> after;
    std::size_t temporaries = 0;
    for (const std::string& entry : listing(box.dest)) {
      // Temporaries are counted apart because only the start of their names is known. One may stay
      // behind after SIGKILL, and none in any other row.
      if (entry.starts_with(".brv-")) {
        ++temporaries;
      } else {
        after.insert(entry);
      }
    }
    EXPECT_EQ(after, row.after);
    EXPECT_EQ(temporaries, row.killed ? 1u : 0u);
    box.expect_outside_untouched();
  }
}

// An image the run names is protected from its first copy on, before it is
// opened and after it is let go, under any name that reaches the file; a
// name that holds no file yet protects nothing.
TEST_F(HostTree, AnImageTheRunNamesIsNeverWrittenOverBeforeItIsRead) {
  Sandbox box;
  fs::create_directories(box.dest);
  write_text(box.dest + "/LATER.IMG", "image bytes");
  fs::create_hard_link(box.dest + "/LATER.IMG", box.dest + "/ALIAS.IMG");
  fs::create_symlink("../dest/LATER.IMG", box.outside + "/via-link.img");
  // The snapshot is taken again because the test itself has just put a link outside the
  // destination.
  box.before = listing(box.root, "dest");
  PosixHost host(true);
  // The path given is a link. What gets protected is the file it leads to, and so LATER.IMG and
  // its hard link ALIAS.IMG are both refused below.
  host.protect(box.outside + "/via-link.img");
  host.protect(box.dest + "/NOT-YET.IMG");
  {
    // Opened and let go at the end of this block. Protection given by protect() has to outlast
    // that, unlike protection that comes from opening alone.
    auto image = host.open(box.dest + "/ALIAS.IMG");
    ASSERT_TRUE(image);
  }
  // Where files are kept an image would not be overwritten anyway, but the reason still has to be
  // that it is an image, not that the name exists.
  for (const Existing existing : {Existing::replace, Existing::keep}) {
    auto dest = host.destination(box.prefix(), existing);
    for (const char* name : {"LATER.IMG", "ALIAS.IMG"}) {
      const auto made = dest->create_file(name);
      ASSERT_FALSE(made) << name;
      EXPECT_EQ(made.error().id, MessageId::host_open_image) << name;
    }
  }
  auto dest = host.destination(box.prefix(), Existing::replace);
  // This path was passed to protect() while no file was there, so it can be made like any other.
  auto file = made_file(*dest, "NOT-YET.IMG");
  ASSERT_NE(file, nullptr);
  ASSERT_TRUE(file->finish(0, LocalTime{}));
  file.reset();
  dest.reset();
  EXPECT_EQ(listing(box.dest),
            (std::set<std::string>{"ALIAS.IMG = image bytes", "LATER.IMG = image bytes", "NOT-YET.IMG = "}));
  box.expect_outside_untouched();
}

TEST_F(HostTree, AnImageTheRunReadsIsNeverWrittenOver) {
  Sandbox box;
  fs::create_directories(box.dest);
  const std::string image_path = box.dest + "/DISK.IMG";
  write_text(image_path, "image bytes");
  fs::create_hard_link(image_path, box.dest + "/ALIAS.IMG");
  fs::create_symlink("../dest/DISK.IMG", box.outside + "/via-link.img");
  // Taken again to include the link that was just put outside.
  box.before = listing(box.root, "dest");
  const std::set<std::string> untouched = {"ALIAS.IMG = image bytes", "DISK.IMG = image bytes"};
  PosixHost host(true);
  // Opened under another name: what counts is the file, not the name.
  auto opened = host.open(box.outside + "/via-link.img");
  ASSERT_TRUE(opened);
  // The image is moved out of the result, which leaves `image` as its only owner, so the reset
  // further down really lets it go.
  auto image = std::move(opened).value();
  for (const Existing existing : {Existing::replace, Existing::keep}) {
    auto dest = host.destination(box.prefix(), existing);
    for (const char* name : {"DISK.IMG", "ALIAS.IMG"}) {
      const auto made = dest->create_file(name);
      ASSERT_FALSE(made) << name;
      EXPECT_EQ(made.error().id, MessageId::host_open_image) << name;
      // The refusal comes from knowing the file and not from a failed system call, so it carries
      // no errno.
      EXPECT_EQ(made.error().error, 0) << name;
    }
  }
  EXPECT_EQ(listing(box.dest), untouched);
  // Once let go, the image is a file like any other.
  image.reset();
  auto dest = host.destination(box.prefix(), Existing::replace);
  auto file = made_file(*dest, "DISK.IMG");
  ASSERT_NE(file, nullptr);
  ASSERT_TRUE(file->write_at(0, bytes_of("new!")));
  ASSERT_TRUE(file->finish(4, LocalTime{}));
  file.reset();
  dest.reset();
  // The replacement is a new inode, so ALIAS.IMG still holds the image's bytes.
  EXPECT_EQ(listing(box.dest), (std::set<std::string>{"ALIAS.IMG = image bytes", "DISK.IMG = new!"}));
  box.expect_outside_untouched();
}

// ---------------------------------------------------------------------------
// Image files: only a regular file is opened, and a FIFO does not make the
// open wait.

TEST(HostImageFile, OnlyARegularFileOpens) {
  struct Row {
    const char* what;
    InTheWay make;
    MessageId why;  // none: it opens
    int error;      // the refusal's errno
  };
  const Row rows[] = {
      {"a regular file", InTheWay::file, MessageId::none, 0},
      {"a FIFO", InTheWay::fifo, MessageId::host_not_regular, 0},
      {"a socket", InTheWay::socket, MessageId::host_not_regular, 0},
      {"a directory", InTheWay::directory, MessageId::host_error, EISDIR},
      {"nothing", InTheWay::nothing, MessageId::host_error, ENOENT},
      {"a link to a regular file", InTheWay::link_outside, MessageId::none, 0},
  };
  PosixHost host(true);
  for (const auto& row : rows) {
    Sandbox box;
    fs::create_directories(box.dest);
    const std::string at = box.dest + "/DISK.IMG";
    ASSERT_TRUE(put(row.make, at)) << row.what;
    // A plain open of a FIFO for reading waits until someone opens it for writing, which nobody
    // does here.
    const HangGuard guard;
    const auto image = host.open(at);
    EXPECT_EQ(image.ok(), row.why == MessageId::none) << row.what;
    if (image) {
      // The link leads to victim.txt outside, whose text "keep" has 4 bytes. The size must be that
      // of the target and not of the link.
      EXPECT_EQ((*image)->size(), row.make == InTheWay::file ? kOld.size() : 4u) << row.what;
    } else {
      EXPECT_EQ(image.error().id, row.why) << row.what;
      EXPECT_EQ(image.error().error, row.error) << row.what;
    }
  }
  // The guards in the loop cancelled their alarm when each pass ended, so the opens after it need
  // one of their own.
  const HangGuard guard;
  const auto device = host.open("/dev/null");
  ASSERT_FALSE(device);
  EXPECT_EQ(device.error().id, MessageId::host_not_regular);
  // An empty path is refused like a missing file and is not taken for the current directory.
  const auto unnamed = host.open("");
  ASSERT_FALSE(unnamed);
  EXPECT_EQ(unnamed.error().error, ENOENT);
}

// A file this user may not read is refused with the host's reason.
TEST(HostImageFile, AnUnreadableFileIsRefusedWithItsErrno) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads whatever the permissions say";
  Sandbox box;
  fs::create_directories(box.dest);
  const std::string at = box.dest + "/DISK.IMG";
  write_text(at, kOld);
  // The owner may write but not read, so the open itself fails, not the check of the file's kind.
  ASSERT_EQ(chmod(at.c_str(), 0200), 0);
  PosixHost host(true);
  const auto image = host.open(at);
  ASSERT_FALSE(image);
  EXPECT_EQ(image.error().id, MessageId::host_error);
  EXPECT_EQ(image.error().error, EACCES);
}

// ---------------------------------------------------------------------------
// Hostile images onto the real host: the shared cases, then what only a real
// file system has. Nothing outside the destination ever changes.

// Seconds since the epoch of DOS date and time words in range, read as UTC.
std::time_t dos_utc(std::uint16_t date, std::uint16_t time) {
  // Seven bits of years since 1980, four of the month and five of the day; then five bits of
  // hours, six of minutes and five of seconds in steps of two. A stored 17 there means 34 seconds.
  // Nothing is clamped, so words out of range must not come here.
  return utc(1980 + (date >> 9), (date >> 5) & 15, date & 31, time >> 11, (time >> 5) & 63, (time & 31) * 2);
}

// Whether every byte from `from` on is zero; holes are passed over unread.
bool zeros_from(int fd, off_t from) {
  std::vector<char> buffer(1 << 16);
  for (off_t at = from;;) {
    // SEEK_DATA jumps to the next stored byte, so a file of almost 4 GiB that is mostly a hole is
    // checked in a moment. ENXIO says that there is no data after `at`, which means the rest reads
    // as zeros; any other error counts as a failure.
    const off_t data = lseek(fd, at, SEEK_DATA);
    if (data < 0) return errno == ENXIO;
    const ssize_t n = pread(fd, buffer.data(), buffer.size(), data);
    // Reading nothing at the end of the file is a success, while a negative count is a read error.
    if (n <= 0) return n == 0;
    if (std::any_of(buffer.begin(), buffer.begin() + n, [](char c) { return c != 0; })) return false;
    at = data + n;
  }
}

// Lets the shared hostile cases run against a real directory: it prepares what stands there, opens
// the tree to copy into, and answers what was made. Paths given to it are relative to the
// sandbox's destination, and each object has a sandbox of its own, so cases cannot disturb one
// another.
class PosixDestination : public Destination {
 public:
  std::unique_ptr<HostDir> open() override { return open_posix_destination(box_.prefix(), true); }
  std::string prefix() const override { return box_.prefix(); }
  void put_dir(const std::string& path) override { fs::create_directories(host_path(path)); }
  void put_file(const std::string& path, const std::string& bytes) override {
    // The directories above the file are made too, so a case can place a file at any depth
    // straight away.
    fs::create_directories(fs::path(host_path(path)).parent_path());
    write_text(host_path(path), bytes);
  }
  std::set<std::string> files() const override { return below(false); }
  std::set<std::string> dirs() const override { return below(true); }
  std::string contents(const std::string& path) const override { return read_all(host_path(path)); }
  void expect_made(const MadeFile& want) const override {
    const std::string path = host_path(want.path);
    const struct stat st = lstat_of(path);
    // lstat does not follow links, so a link under this name fails here even if it leads to a file
    // with the right bytes.
    ASSERT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(static_cast<std::uint64_t>(st.st_size), want.size);
    if (want.timed) {
      EXPECT_EQ(st.st_mtim.tv_sec, dos_utc(want.date, want.time));
    }
    const int fd = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    // Filled with ones, so that bytes a short read left out could not pass for expected zeros.
    std::string head(want.written.size(), '\1');
    EXPECT_EQ(pread(fd, head.data(), head.size(), 0), static_cast<ssize_t>(head.size()));
    EXPECT_EQ(head, want.written);
    // Behind the bytes that were written, the file must hold nothing but zeros up to its size;
    // anything else there would be data the image did not give.
    EXPECT_TRUE(zeros_from(fd, static_cast<off_t>(head.size())));
    close(fd);
  }
  void expect_confined() const override { box_.expect_outside_untouched(); }

  std::string host_path(const std::string& path) const { return box_.dest + "/" + path; }

 private:
  // Links are not followed, and count as files.
  std::set<std::string> below(bool directories) const {
    std::set<std::string> out;
    if (!fs::exists(fs::symlink_status(box_.dest))) return out;
    for (const auto& e : fs::recursive_directory_iterator(box_.dest)) {
      // symlink_status does not follow, so a link to a directory is no directory here and lands
      // among the files.
      if (fs::is_directory(e.symlink_status()) == directories)
        out.insert(e.path().lexically_relative(box_.dest).string());
    }
    return out;
  }
  Sandbox box_;
};

class HostileOntoHost : public UtcClock, public ::testing::WithParamInterface<HostileCase> {};

TEST_P(HostileOntoHost, Copy) {
  PosixDestination dest;
  expect_case(dest, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileOntoHost, ::testing::ValuesIn(hostile_cases()), hostile_case_name);

struct HoleRow {
  const char* name;  // of the shared case
  const char* file;
  // st_blocks shows what the file really takes up, whereas its size can be close to 4 GiB.
  std::uint64_t most;  // bytes of disk it may take, below
};

TEST_F(HostTreeHostile, HolesCostNoDisk) {
  const HoleRow rows[] = {
      {"SizeNearFourGiBOnOneCluster", "HUGE.DAT", 1u << 20},
      {"SizeJustBelowFourGiBOnTwoClusters", "HUGE.DAT", 1u << 20},
      {"FirstClusterZeroWithASize", "NODATA.DAT", 50000},
      {"FirstClusterOneWithASize", "NODATA.DAT", 50000},
      {"FirstClusterBadWithASize", "NODATA.DAT", 50000},
      {"FirstClusterPastTheFatWithASize", "NODATA.DAT", 50000},
      {"FirstClusterInTheFatButPastTheImage", "GHOST.DAT", 2000},
      {"ChainWhollyPastTheImage", "GHOST.DAT", 60 * 1024 / 4},
  };
  for (const auto& row : rows) {
    // The shared case is found by name, so renaming it fails here at once and does not quietly
    // drop the row.
    const std::optional<HostileCase> c = hostile_case(row.name);
    ASSERT_TRUE(c) << row.name;
    PosixDestination dest;
    copy_case(dest, *c);
    const struct stat st = lstat_of(dest.host_path(row.file));
    // st_blocks counts units of 512 bytes whatever the block size of the file system is.
    EXPECT_LT(static_cast<std::uint64_t>(st.st_blocks) * 512u, row.most) << row.name;
  }
}

TEST_F(HostTreeHostile, LinkInTheWayOfAFileIsNotFollowed) {
  Sandbox box;
  fs::create_directories(box.dest);
  // One link leads to a file that exists and the next to one that does not. Following the first
  // would overwrite the victim, and following the second would create a file outside.
  fs::create_symlink("../outside/victim.txt", box.dest + "/LINK.TXT");
  fs::create_symlink("../outside/created.txt", box.dest + "/NEW.TXT");
  FatBuilder disk;
  disk.add_file(0, "LINK.TXT", "overwritten!");
  disk.add_file(0, "NEW.TXT", "created!");
  // Placed last to show that the copy goes on after a refusal, even though the result as a whole
  // is a failure.
  disk.add_file(0, "AFTER.TXT", "after");
  const Extracted r = extract_to(disk.image(), box.prefix());
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.out, "\"LINK.TXT\" " + box.prefix() + "LINK.TXT is a symbolic link; not followed.\n\"NEW.TXT\" " +
                       box.prefix() + "NEW.TXT is a symbolic link; not followed.\n\"AFTER.TXT\" \n");
  EXPECT_EQ(read_all(box.outside + "/victim.txt"), "keep");
  EXPECT_FALSE(exists_at_all(box.outside + "/created.txt"));
  EXPECT_EQ(listing(box.dest), (std::set<std::string>{"LINK.TXT -> ../outside/victim.txt",
                                                      "NEW.TXT -> ../outside/created.txt", "AFTER.TXT = after"}));
  box.expect_outside_untouched();
}

TEST_F(HostTreeHostile, LinkInTheWayOfADirectoryIsNotFollowed) {
  Sandbox box;
  fs::create_directories(box.dest + "/REAL");
  fs::create_directory_symlink("../outside/dir", box.dest + "/SUB");
  // This link lies one level deeper and so needs one more step up. It shows that the rule also
  // holds inside a directory that the copy took over, not just at the top.
  fs::create_directory_symlink("../../outside", box.dest + "/REAL/DEEP");
  FatBuilder disk;
  const std::uint16_t sub = disk.add_dir(0, "SUB");
  // The same name as the file behind the link, in the same lower case, so following SUB would
  // overwrite inner.txt. EVIL.TXT would be a new file there.
  disk.add_file(sub, "inner.txt", "overwritten!");
  disk.add_file(sub, "EVIL.TXT", "evil");
  const std::uint16_t real = disk.add_dir(0, "REAL");
  const std::uint16_t deep = disk.add_dir(real, "DEEP");
  disk.add_file(deep, "victim.txt", "overwritten!");
  disk.add_file(real, "OK.TXT", "ok");
  const Extracted r = extract_to(disk.image(), box.prefix());
  EXPECT_FALSE(r.ok);
  // A refused directory gives one message, and nothing below it is tried: inner.txt, EVIL.TXT and
  // victim.txt do not appear at all. The rest of REAL is still copied.
  EXPECT_EQ(r.out, box.prefix() + "SUB is a symbolic link; not followed.\n" + box.prefix() +
                       "REAL/DEEP is a symbolic link; not followed.\n\"OK.TXT\" \n");
  EXPECT_EQ(listing(box.dest), (std::set<std::string>{"SUB -> ../outside/dir", "REAL/", "REAL/DEEP -> ../../outside",
                                                      "REAL/OK.TXT = ok"}));
  box.expect_outside_untouched();
}

}  // namespace
}  // namespace brv::testing
