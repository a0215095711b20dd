/*
 * Builds the seed inputs of a fuzz corpus in memory: disk images, and scripts of lines typed at a
 * prompt. Each add_ function lays out small FAT disks with FatBuilder, bends one aspect of them
 * (chains, boot fields, length, directories or names) and appends named rows to the caller's
 * vector, so the order of calls is the order of rows. The helpers at the top write FAT links and
 * raw entries directly, which lets a row hold states that a sound disk would not. No state is kept
 * between rows, except that several start from the bytes of sound_tiny.
 */
#include "fuzz/corpus_rows.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "console/codec.h"
#include "tests/support/fat_builder.h"

namespace brv::fuzz {
namespace {

using testing::BuildGeometry;
using testing::dos_date;
using testing::dos_time;
using testing::FatBuilder;
using testing::make_entry;
using Slot = std::array<std::uint8_t, 32>;
using namespace std::string_view_literals;

// Attribute bits of a FAT directory entry: archive for plain files, directory for sub-directories.
constexpr std::uint8_t kFile = 0x20;
constexpr std::uint8_t kDir = 0x10;

// A fixed date and time go into the entries instead of the clock's, so that building the corpus
// again does not change the rows.
const std::uint16_t kDate = dos_date(1991, 4, 1);
const std::uint16_t kTime = dos_time(10, 20, 30);

// 512-byte sectors, one per cluster, one FAT sector (341 entries), four
// root sectors (64 entries), 128 sectors: clusters 2 to 122 lie on the disk.
BuildGeometry tiny() { return {512, 1, 1, 2, 64, 1, 128, 0xF8}; }

// The image without its trailing zeros: the reader takes missing bytes as
// zeros, so only what lies in them now counts as beyond the image.
std::vector<std::uint8_t> trimmed(const FatBuilder& disk) {
  std::vector<std::uint8_t> bytes = disk.image();
  while (!bytes.empty() && bytes.back() == 0) bytes.pop_back();
  return bytes;
}

// Links the clusters in the order given, ends them with `last` and returns the first, ready to go
// into an entry. `last` may be an end mark or any other value: {5, 6, 7, 8} with 6 gives 5, 6, 7,
// 8 and then 6 again. The list must not be empty, since its first element is read without a check.
std::uint16_t put_chain(FatBuilder& disk, std::initializer_list<std::uint16_t> clusters, std::uint16_t last) {
  const auto* it = clusters.begin();
  for (; it + 1 != clusters.end(); ++it) disk.set_fat(*it, *(it + 1));
  disk.set_fat(*it, last);
  // Each cluster holds its own number as text, so copied output shows which clusters were followed
  // and in what order.
  for (const std::uint16_t c : clusters) disk.write_cluster(c, "cluster " + std::to_string(c) + "\r\n");
  return *clusters.begin();
}

// A slot from its 11 name bytes exactly as stored.
Slot raw_slot(std::string_view name11, std::uint8_t attribute, std::uint16_t first, std::uint32_t size) {
  // make_entry fills in the fields after the name; its 11 name bytes are then overwritten, so the
  // name given here goes to the disk without being parsed as NAME.EXT.
  Slot s = make_entry("", attribute, kDate, kTime, first, size);
  std::fill_n(s.begin(), 11, std::uint8_t{' '});
  // At most 11 bytes are copied, so a longer name cannot run into the attribute byte; a shorter
  // one keeps the padding of spaces.
  std::copy_n(name11.begin(), std::min<std::size_t>(name11.size(), 11), s.begin());
  return s;
}

// Adds only the directory entry. Neither the chain nor the data is checked against `first` and
// `size`, so the two may contradict the FAT.
void file(FatBuilder& disk, std::uint16_t dir, std::string_view name, std::uint16_t first, std::uint32_t size) {
  disk.add_raw_entry(dir, make_entry(name, kFile, kDate, kTime, first, size));
}

// As with file, only the entry is written: `first` may name a cluster that belongs to another
// directory or to none.
void subdir(FatBuilder& disk, std::uint16_t dir, std::string_view name, std::uint16_t first) {
  disk.add_raw_entry(dir, make_entry(name, kDir, kDate, kTime, first, 0));
}

// The small valid disk that the boot record and truncation rows also start from, so a change here
// changes those rows too. NOTE.TXT has 700 bytes and so needs two 512-byte clusters, which gives
// the disk a chain with a link in it.
FatBuilder sound_tiny() {
  FatBuilder disk(tiny());
  disk.add_volume_label("TINY");
  disk.add_file(0, "README.TXT", "a small sound disk\r\n", kDate, kTime);
  const std::uint16_t docs = disk.add_dir(0, "DOCS", kDate, kTime);
  disk.add_file(docs, "NOTE.TXT", std::string(700, 'n'), kDate, kTime);
  return disk;
}

void add_sound(std::vector<CorpusRow>& rows) {
  rows.push_back({"sound-tiny", trimmed(sound_tiny())});
  {
    FatBuilder disk;  // 2HD: 1024-byte sectors
    disk.add_volume_label("PC98 2HD");
    disk.add_file(0, "README.TXT", "hello\r\n", kDate, kTime);
    disk.add_file(0, "MAKEFILE", "all:\r\n", kDate, kTime);
    disk.add_file(0, utf8_to_cp932("日本語.TXT"), utf8_to_cp932("日本語\r\n"), kDate, kTime);
    // In CP932 the first character of this name is the bytes 83 5C, and 5C alone is a backslash;
    // code that looks for separators byte by byte would split the name there.
    const std::uint16_t soft = disk.add_dir(0, utf8_to_cp932("ソフト"), kDate, kTime);
    disk.add_file(soft, "GAME.BAS", "10 PRINT\r\n", kDate, kTime);
    const std::uint16_t docs = disk.add_dir(0, "DOCS", kDate, kTime);
    const std::uint16_t sub = disk.add_dir(docs, "SUB", kDate, kTime);
    // 2500 bytes fill two 1024-byte sectors and part of a third, two directories down.
    disk.add_file(sub, "DEEP.TXT", std::string(2500, 'd'), kDate, kTime);
    // A deleted slot, then a name whose first byte 0xE5 is kept as 0x05.
    disk.add_raw_entry(0, raw_slot("\xE5OLD    TXT", kFile, 0, 0));
    disk.add_raw_entry(0, raw_slot("\x05\x82\xA0    TXT", kFile, 0, 0));
    rows.push_back({"sound-2hd", trimmed(disk)});
  }
  {
    FatBuilder disk(BuildGeometry::dd_720k());  // two sectors per cluster
    const std::uint16_t dir = disk.add_dir(0, "MANY", kDate, kTime);
    // 40 slots of 32 bytes take 1280 bytes, more than two 512-byte sectors hold, so the directory
    // needs a chain of its own.
    for (int i = 0; i < 40; ++i) disk.add_file(dir, "F" + std::to_string(i) + ".TXT", "x", kDate, kTime);
    rows.push_back({"sound-2dd-many-entries", trimmed(disk)});
  }
  {
    FatBuilder disk(BuildGeometry::hd_144m());  // a FAT of 4608 bytes
    disk.add_file(0, "LOW.TXT", "low\r\n", kDate, kTime);
    // A file high up in the FAT, past its first 4 KiB; its data lies in the
    // trimmed-off part of the image.
    disk.set_fat(2800, 2801);
    // A 12-bit link takes a byte and a half, so the one for cluster 2800 starts at byte 4200 of
    // the FAT, past 4096. The 700 bytes of the file need both clusters.
    disk.set_fat(2801, 0xFFF);
    file(disk, 0, "HIGH.DAT", 2800, 700);
    rows.push_back({"sound-144-high-clusters", trimmed(disk)});
  }
  {
    FatBuilder disk(BuildGeometry{512, 8, 1, 2, 112, 2, 2880, 0xF0});  // 4 KiB clusters
    const std::uint16_t dir = disk.add_dir(0, "BIGCLUS", kDate, kTime);
    // 5000 bytes are more than one 4096-byte cluster, so the file takes a second one.
    disk.add_file(dir, "TWO.DAT", std::string(5000, 't'), kDate, kTime);
    rows.push_back({"sound-4k-clusters", trimmed(disk)});
  }
}

void add_chains(std::vector<CorpusRow>& rows) {
  {
    FatBuilder disk(tiny());
    // The size asks for ten clusters while the chain goes round between 2 and 3, so the size alone
    // does not stop a reader before it comes back to a cluster it has seen.
    file(disk, 0, "LOOP.TXT", put_chain(disk, {2, 3}, 2), 5000);
    file(disk, 0, "SELF.TXT", put_chain(disk, {4}, 4), 3000);
    // The loop goes back to 6, not to the start, so comparing each cluster with the first one
    // would not find it. The size asks for 196 clusters, more than the disk has.
    file(disk, 0, "LATE.TXT", put_chain(disk, {5, 6, 7, 8}, 6), 100000);
    const std::uint16_t d = disk.add_dir(0, "LOOPDIR", kDate, kTime);
    disk.set_fat(d, d);  // a directory whose chain loops on itself
    rows.push_back({"chain-loops", trimmed(disk)});
  }
  {
    FatBuilder disk(tiny());
    file(disk, 0, "A.TXT", put_chain(disk, {2, 3, 4}, 0xFFF), 1536);
    file(disk, 0, "SAME.TXT", 2, 1536);                        // the same chain
    // The chain is 5, 3, 4: one cluster of its own, then the last two of A.TXT.
    file(disk, 0, "JOIN.TXT", put_chain(disk, {5}, 3), 1536);  // runs into A's
    file(disk, 0, "TAIL.TXT", 4, 512);
    const std::uint16_t d = disk.add_dir(0, "DIRA", kDate, kTime);
    subdir(disk, 0, "DIRB", d);  // two directories on one cluster
    // Added once through DIRA, the file is seen through DIRB as well, because both entries lead to
    // the same cluster.
    disk.add_file(d, "IN.TXT", "inside\r\n", kDate, kTime);
    rows.push_back({"chain-cross-linked", trimmed(disk)});
  }
  {
    // Every kind of next cluster after a file's first one.
    FatBuilder disk(tiny());
    // Free and reserved values, the bad cluster mark FF7, end marks, and numbers out of reach: 341
    // is the first without a whole entry in the one-sector FAT, and 200 has an entry but lies past
    // cluster 122, the last on the disk.
    const std::uint16_t nexts[] = {0x000, 0x001, 0xFF0, 0xFF1, 0xFF2, 0xFF3, 0xFF4, 0xFF5,
                                   0xFF6, 0xFF7, 0xFF8, 0xFFF, 341,   0x500, 0xFEF, 200};
    std::uint16_t c = 2;
    for (const std::uint16_t next : nexts) {
      char name[16];
      std::snprintf(name, sizeof name, "N%03X.DAT", next);
      // 2000 bytes need four clusters, so a reader cannot stop after the first and has to act on
      // the link under test. Each file has a cluster of its own, from 2 up.
      file(disk, 0, name, put_chain(disk, {c}, next), 2000);
      ++c;
    }
    rows.push_back({"chain-next-values", trimmed(disk)});
  }
  {
    // First clusters that hold no data, with sizes that say they do.
    FatBuilder disk(tiny());
    disk.set_fat(200, 0xFFF);  // in the FAT, past the end of the disk
    // 0 and 1 are not data clusters, 340 is the last number with a whole FAT entry, and FFFF does
    // not even fit in 12 bits.
    const std::uint16_t starts[] = {0, 1, 200, 340, 341, 0xFEF, 0xFF0, 0xFF7, 0xFF8, 0xFFF, 0xFFFF};
    for (const std::uint16_t start : starts) {
      char name[16];
      std::snprintf(name, sizeof name, "S%04X.DAT", start);
      file(disk, 0, name, start, 4096);
      std::snprintf(name, sizeof name, "D%04X", start);
      // The same start is tried as a directory too, since a directory has no size to go by and is
      // read by its chain alone.
      subdir(disk, 0, name, start);
    }
    rows.push_back({"start-clusters", trimmed(disk)});
  }
  {
    FatBuilder disk(tiny());
    const std::uint16_t c = put_chain(disk, {2, 3}, 0xFFF);
    // The chain holds 1024 bytes. Rounding this size up to whole clusters in 32 bits would wrap:
    // FFFFFFFF + 511 becomes 510.
    file(disk, 0, "MAX.DAT", c, 0xFFFFFFFFu);
    // The largest multiple of 512 that fits in 32 bits, so it needs no rounding up.
    file(disk, 0, "NEARMAX.DAT", c, 0xFFFFFE00u);
    // Turns negative if it is ever held in a signed 32-bit number.
    file(disk, 0, "SIGN.DAT", c, 0x80000000u);
    file(disk, 0, "NOCHAIN.DAT", 0, 0xFFFFFFFFu);
    rows.push_back({"size-near-4g", trimmed(disk)});
  }
  {
    // 32 KiB clusters, all but the first beyond the image, and sizes of
    // nearly 4 GiB: what is missing reads as zeros.
    FatBuilder disk(BuildGeometry{512, 64, 1, 2, 16, 1, 64, 0xF8});
    disk.declare_total_sectors(301 * 64);
    // One chain runs from 2 to 300: 299 clusters of 32 KiB are 9,797,632 bytes, far short of the
    // sizes below.
    for (std::uint16_t c = 2; c < 300; ++c) disk.set_fat(c, static_cast<std::uint16_t>(c + 1));
    disk.set_fat(300, 0xFFF);
    file(disk, 0, "HUGE1.DAT", 2, 0xFFFFFFFFu);
    file(disk, 0, "HUGE2.DAT", 2, 0xFFFFFFFFu);
    // Starts one cluster into the chain of the other two, so it shares all the clusters it has
    // with them.
    file(disk, 0, "HUGE3.DAT", 3, 0xFFFF0000u);
    rows.push_back({"size-4g-beyond-image", trimmed(disk)});
  }
  {
    // Clusters of nearly 16 MiB (65024-byte sectors, 255 to a cluster): a
    // chain of 300 of them outruns the largest size, and none is in the image.
    FatBuilder disk(BuildGeometry{0xFE00, 255, 1, 1, 16, 1, 4, 0xF8});
    disk.declare_total_sectors(301 * 255);
    // 299 clusters of 16,581,120 bytes make 4,957,754,880, more than a 32-bit size can say, so
    // here the size ends the file and not the chain.
    for (std::uint16_t c = 2; c < 300; ++c) disk.set_fat(c, static_cast<std::uint16_t>(c + 1));
    disk.set_fat(300, 0xFFF);
    // 16 files fill the 16 root slots. They all share one chain, so whatever a reader spends on a
    // file of this size is spent 16 times.
    for (int k = 0; k < 16; ++k) file(disk, 0, "HUGE" + std::to_string(k) + ".DAT", 2, 0xFFFFFFFFu);
    rows.push_back({"size-4g-huge-clusters", trimmed(disk)});
  }
}

// Damages the geometry fields of the boot sector, first one at a time and then together. The
// offsets are those of the FAT boot record, and the bytes after it stay those of the sound disk.
void add_boot_records(std::vector<CorpusRow>& rows) {
  struct Field {
    const char* name;
    std::size_t offset;
    std::size_t width;
  };
  static constexpr Field kFields[] = {{"bytes-per-sector", 11, 2}, {"sectors-per-cluster", 13, 1},
                                      {"reserved-sectors", 14, 2}, {"fat-count", 16, 1},
                                      {"root-entries", 17, 2},     {"sectors-per-fat", 22, 2}};
  const std::vector<std::uint8_t> base = trimmed(sound_tiny());
  for (const Field& f : kFields) {
    for (const std::uint32_t value : {0x0000u, 0x00FFu, 0xFFFFu}) {
      // In a field one byte wide FFFF would store the same FF as 00FF and give the same image
      // under a second name.
      if (f.width == 1 && value == 0xFFFF) continue;
      std::vector<std::uint8_t> bytes = base;
      bytes[f.offset] = static_cast<std::uint8_t>(value);
      // Fields of two bytes are stored low byte first: 00FF becomes FF 00.
      if (f.width == 2) bytes[f.offset + 1] = static_cast<std::uint8_t>(value >> 8);
      char name[64];
      std::snprintf(name, sizeof name, "bpb-%s-%04X", f.name, value);
      rows.push_back({name, bytes});
    }
  }
  std::vector<std::uint8_t> all = base;
  // Bytes 11 to 23, from the sector size to the end of the sectors per FAT.
  std::fill(all.begin() + 11, all.begin() + 24, std::uint8_t{0xFF});
  rows.push_back({"bpb-all-ff", all});
  // The row before holds its own copy of the bytes, so `all` can be changed on from here.
  all[11] = 0x00;
  all[12] = 0xFE;  // 65024-byte sectors, the largest the check lets through
  rows.push_back({"bpb-sector-fe00-rest-ff", all});
  // Starts from the sound disk again, so that only the sector size and the sectors per cluster are
  // out of the ordinary.
  std::vector<std::uint8_t> big = base;
  big[11] = 0x00;
  big[12] = 0xFE;
  big[13] = 0xFF;  // clusters of nearly 16 MiB
  rows.push_back({"bpb-largest-cluster", big});
}

void add_truncated(std::vector<CorpusRow>& rows) {
  // The full image is taken and not the trimmed one, so that a cut may also fall among zeros.
  const std::vector<std::uint8_t> base = sound_tiny().image();
  // The lengths fall next to borders of the layout: 23 cuts the sectors-per-FAT field in half and
  // 24 completes it; 161 and 162 stand at the end of a DCU header; 1537 leaves one byte of the
  // root directory; 3584 ends just before cluster 2, and 4000 inside it.
  for (const std::size_t length : {std::size_t{0}, std::size_t{1}, std::size_t{12}, std::size_t{23}, std::size_t{24},
                                   std::size_t{100}, std::size_t{161}, std::size_t{162}, std::size_t{600},
                                   std::size_t{1537}, std::size_t{2100}, std::size_t{3584}, std::size_t{4000}}) {
    rows.push_back({"truncated-" + std::to_string(length),
                    std::vector<std::uint8_t>(base.begin(), base.begin() + static_cast<std::ptrdiff_t>(length))});
  }
  // A DCU header longer than the file: the walk also opens every image as DCU.
  rows.push_back({"header-longer-than-file", std::vector<std::uint8_t>(base.begin(), base.begin() + 150)});
  // 162 zero bytes stand for the header, and the disk image follows directly after them.
  std::vector<std::uint8_t> dcu(162, 0);
  const std::vector<std::uint8_t> body = trimmed(sound_tiny());
  dcu.insert(dcu.end(), body.begin(), body.end());
  rows.push_back({"dcu-sound-tiny", dcu});
}

void add_directories(std::vector<CorpusRow>& rows) {
  {
    FatBuilder disk(tiny());
    const std::uint16_t a = disk.add_dir(0, "A", kDate, kTime);
    const std::uint16_t b = disk.add_dir(a, "B", kDate, kTime);
    const std::uint16_t c = disk.add_dir(b, "C", kDate, kTime);
    // The tree is A, B, C. These entries lead back to the directory itself, one level up and two
    // levels up, so a check against the parent alone would miss some of them.
    subdir(disk, a, "SELF", a);
    subdir(disk, c, "UPA", a);
    subdir(disk, c, "UPB", b);
    // Cluster 0 in a directory entry stands for the root, as it does in a ".." entry one level
    // down; cluster 1 in the next entry is no data cluster.
    subdir(disk, b, "ROOT", 0);
    subdir(disk, b, "ONE", 1);
    disk.add_file(c, "LEAF.TXT", "leaf\r\n", kDate, kTime);
    // A ".." that names a directory that is not the parent.
    disk.put_entry(c, 1, make_entry("..", kDir, kDate, kTime, c, 0));
    rows.push_back({"dir-loops", trimmed(disk)});
  }
  {
    FatBuilder disk(tiny());
    const std::uint16_t d = disk.add_dir(0, "SUB", kDate, kTime);
    // A FAT root has no dot entries of its own, so code may not expect them here. They come first
    // as directories, then as plain files with data, which tells a test of the name from a test of
    // the attribute.
    disk.add_raw_entry(0, make_entry(".", kDir, kDate, kTime, 0, 0));
    disk.add_raw_entry(0, make_entry("..", kDir, kDate, kTime, d, 0));
    disk.add_raw_entry(0, make_entry(".", kFile, kDate, kTime, put_chain(disk, {10}, 0xFFF), 10));
    disk.add_raw_entry(0, make_entry("..", kFile, kDate, kTime, 10, 10));
    rows.push_back({"root-dot-entries", trimmed(disk)});
  }
  {
    // Deeper than any walk goes.
    FatBuilder disk(BuildGeometry{512, 1, 1, 2, 16, 1, 200, 0xF8});
    std::uint16_t parent = 0;
    // Each directory becomes the parent of the next, starting from the root. The 80 levels go past
    // the 64 that kMaxDepth allows when a tree is copied.
    for (int level = 0; level < 80; ++level) parent = disk.add_dir(parent, "L" + std::to_string(level), kDate, kTime);
    disk.add_file(parent, "BOTTOM.TXT", "bottom\r\n", kDate, kTime);
    rows.push_back({"dir-deep", trimmed(disk)});
  }
  {
    // Each level's 16 entries all lead to the one directory of the next
    // level: no loop, but 16^8 paths through eight clusters.
    FatBuilder disk(tiny());
    std::vector<std::uint16_t> levels;
    // Nine levels give eight steps of 16 entries, which is 4,294,967,296 paths to the one file at
    // the end.
    for (int level = 0; level < 9; ++level) levels.push_back(disk.allocate(1));
    for (std::size_t level = 0; level + 1 < levels.size(); ++level) {
      // 16 slots of 32 bytes fill a 512-byte cluster exactly, so no slot is left to mark the end
      // of the directory.
      for (int k = 0; k < 16; ++k) {
        disk.put_entry(levels[level], static_cast<std::size_t>(k),
                       make_entry("D" + std::to_string(k), kDir, kDate, kTime, levels[level + 1], 0));
      }
    }
    disk.put_entry(levels.back(), 0, make_entry("LAST.TXT", kFile, kDate, kTime, 0, 0));
    subdir(disk, 0, "FAN", levels.front());
    rows.push_back({"dir-fan-out", trimmed(disk)});
  }
  {
    // One directory cluster of 2048 slots, every one a sub-directory that is
    // the directory itself.
    FatBuilder disk(BuildGeometry{512, 128, 1, 2, 16, 1, 200, 0xF8});
    // A cluster is 128 sectors of 512 bytes, room for 2048 slots. The boot sector, FATs and root
    // take 4 of the 200 sectors, so just one such cluster fits on the disk.
    const std::uint16_t d = disk.allocate(1);
    for (std::size_t k = 0; k < 2048; ++k)
      disk.put_entry(d, k, make_entry("S" + std::to_string(k), kDir, kDate, kTime, d, 0));
    subdir(disk, 0, "SELF", d);
    rows.push_back({"dir-all-lead-back", trimmed(disk)});
  }
  {
    // A directory of 64 clusters, each holding sub-directories that start
    // at every cluster of the same chain.
    FatBuilder disk(BuildGeometry{512, 1, 1, 2, 16, 1, 200, 0xF8});
    // The entries below count on the 64 clusters being numbered d to d + 63: slot 65 starts at d +
    // 1. A directory entered through it shares the rest of the chain without starting at the same
    // cluster.
    const std::uint16_t d = disk.allocate(64);
    for (std::size_t k = 0; k < 64 * 16; ++k)
      disk.put_entry(
          d, k, make_entry("C" + std::to_string(k), kDir, kDate, kTime, static_cast<std::uint16_t>(d + k % 64), 0));
    subdir(disk, 0, "CHAIN", d);
    rows.push_back({"dir-chain-into-itself", trimmed(disk)});
  }
}

void add_names(std::vector<CorpusRow>& rows) {
  {
    FatBuilder disk(tiny());
    // One cluster serves all the files, since only their names matter in this row.
    const std::uint16_t data = put_chain(disk, {20}, 0xFFF);
    // Separators, dots, blanks, wildcards, control bytes with an escape sequence, and CP932 lead
    // bytes without a proper second byte. The length is given by hand because one measured from
    // the literal would stop at a NUL inside the name.
    const std::string_view names[] = {
        std::string_view("A/B     TXT", 11),
        std::string_view("/       ETC", 11),
        std::string_view("..      /  ", 11),
        std::string_view("A\0B     TXT", 11),
        std::string_view("\x01\x02\x1B[2J\x7F TXT", 11),
        std::string_view("ABCDEFG\x81TXT", 11),
        std::string_view("AB\x81 CD  T\x81 ", 11),
        std::string_view("\x81\x7F\xFF\xFD\x80\xA0 TXT", 11),
        std::string_view("\xE0\x40\xFC\xFC    TX\x9F", 11),
        std::string_view("           ", 11),
        std::string_view(".       TXT", 11),
        std::string_view("..         ", 11),
        std::string_view(".          ", 11),
        std::string_view("   X    TXT", 11),
        std::string_view("*?*     ***", 11),
        std::string_view("\\..\\..  TXT", 11),
    };
    for (const std::string_view name : names) disk.add_raw_entry(0, raw_slot(name, kFile, data, 10));
    const std::uint16_t d = disk.add_dir(0, "DIRS", kDate, kTime);
    // The same names again as directories, all starting at cluster 48, so that making a directory
    // meets them as well as making a file.
    for (const std::string_view name : names) disk.add_raw_entry(d, raw_slot(name, kDir, 0x30, 0));
    // An ordinary directory after the odd ones, which a walk reaches only if it goes on past them.
    disk.add_dir(d, "OK", kDate, kTime);
    rows.push_back({"names-hostile", trimmed(disk)});
  }
  {
    FatBuilder disk(tiny());
    disk.add_file(0, "TWIN.TXT", "first\r\n", kDate, kTime);
    disk.add_file(0, "TWIN.TXT", "second\r\n", kDate, kTime);
    // Two directories of one name, each with a ONE.TXT of different content: merging them would
    // let one file replace the other. A plain file of that name follows below.
    const std::uint16_t d1 = disk.add_dir(0, "TWIN", kDate, kTime);
    disk.add_file(d1, "ONE.TXT", "one\r\n", kDate, kTime);
    const std::uint16_t d2 = disk.add_dir(0, "TWIN", kDate, kTime);
    disk.add_file(d2, "ONE.TXT", "other one\r\n", kDate, kTime);
    disk.add_file(0, "TWIN", "a file named like the directories\r\n", kDate, kTime);
    // This name and the next are different on the disk but become one if '/' is replaced by '_'
    // for the host.
    disk.add_raw_entry(0, raw_slot("A/B     TXT", kFile, 0, 0));
    disk.add_raw_entry(0, raw_slot("A_B     TXT", kFile, 0, 0));
    disk.add_raw_entry(0, raw_slot("C\0D     TXT", kFile, 0, 0));
    disk.add_raw_entry(0, raw_slot("C_D     TXT", kFile, 0, 0));
    rows.push_back({"names-same", trimmed(disk)});
  }
}

// Takes the bytes as they stand, NULs included, since a string_view carries its length.
std::vector<std::uint8_t> text(std::string_view s) { return {s.begin(), s.end()}; }

}  // namespace

std::vector<CorpusRow> image_rows() {
  std::vector<CorpusRow> rows;
  add_sound(rows);
  add_chains(rows);
  add_boot_records(rows);
  add_truncated(rows);
  add_directories(rows);
  add_names(rows);
  add_floppy_container_rows(rows);
  add_d88_nfd_rows(rows);
  add_dcu_and_dump_rows(rows);
  add_fat_width_rows(rows);
  add_hard_disk_rows(rows);
  return rows;
}

// Scripts for the prompt, one command a line. Each starts with an empty line, ended by "\n" in the
// rows named utf8 and by "\r\n" in those named sjis; keep that when adding a row to either kind.
std::vector<CorpusRow> prompt_rows() {
  std::vector<CorpusRow> rows;
  const std::string tour =
      "dir\ndir /p\ncd DOCS\ndir\ncd SUB\ncat *\ncd UP\ncd SELF\ncd ..\ncd ..\ncd ..\ntype *.TXT\ncat README.TXT\n"
      "cat SHORT.TXT\ncopy * out\ncopy DOCS x/\ncopy * /abs/dest/\ncopy *.TXT ../up\ncopy   BIG.DAT    far   away\n"
      "help\n. ls -l\n.\nopen\n?*\nnothere.img\ndir\nopen\ndisk.dcu\ndir\ncd DOCS\nclose\ndir\nend\n";
  rows.push_back({"tour-utf8", text("\n" + tour)});
  rows.push_back({"tour-sjis", text("\r\n" + tour)});
  // The literals go in as UTF-8. "cd ソ" gives just the first character of the directory's name.
  rows.push_back(
      {"japanese-utf8", text("\ncd ソフト\ndir\ncat *\ncd ..\ncat 日本語.TXT\ncopy 日本語* 出力/\ncd ソ\ncd ..\n")});
  rows.push_back({"japanese-sjis", text("\r\ncd " + utf8_to_cp932("ソフト") + "\ndir\ncat *\ncd ..\ncat " +
                                        utf8_to_cp932("日本語") + "*\n")});

  // 1,048,576 bytes in one argument, far more than any name on a disk, to strain line buffers and
  // everything that copies or prints the argument.
  const std::string mega(1u << 20, 'A');
  rows.push_back({"line-1m-cat", text("\ncat " + mega + "\ndir\n")});
  // A matcher that tries every split for each star would take far too long on a run of them.
  rows.push_back(
      {"line-1m-stars", text("\ncat " + std::string(1u << 20, '*') + "\ncopy " + std::string(1u << 20, '*') + "\n")});
  rows.push_back({"line-1m-cd", text("\ncd " + mega + "\ncd D" + std::string(1u << 20, '*') + "\ndir\n")});
  rows.push_back({"line-1m-copy", text("\ncopy * " + mega + "\ncopy " + mega + " " + mega + "\n")});
  rows.push_back({"line-1m-command", text("\n. " + mega + "\n" + mega + "\nopen\n" + mega + "\n")});
  // The input ends in the middle of a line, with no line break after the long word.
  rows.push_back({"line-1m-no-end", text("\ndir" + mega)});

  // The sv suffix keeps the whole literal; without it the text would end at its first NUL.
  rows.push_back({"nul-and-ff", text("\ncat \0*\nc\0at *\n\0\0\0\ncd \0\ncd D\0\n\xFF\xFE\xFF\ncat \xFF*\n"
                                     "copy \xFF \xFF\ncopy * \0dest\ndir\0/p\n\xFF\n"sv)});
  // 81 and 83 open a two-byte character in CP932, but a line break or a space follows. A decoder
  // that takes the next byte unseen would swallow the break and join two lines. The last one ends
  // the input.
  rows.push_back(
      {"lead-byte-at-end-sjis", text("\r\ncat \x81\ncd \x83\ncopy *\x81 dest\x81\ndir\x81\ncat README.TX\x81\n"
                                     "cd DOCS\x81\n\x81")});
  // The same for UTF-8: sequences of three and four bytes cut short, C0, which no valid text
  // holds, and ED A0 80, the encoded form of a surrogate.
  rows.push_back(
      {"lead-byte-at-end-utf8", text("\ncat \xE3\x81\ncd \xE3\ncopy *\xE3\x81 dest\xE3\ncd \xF0\x9F\ncat \xC0\n"
                                     "cd \xED\xA0\x80\n\xE3")});

  std::string chain = "\n";
  // Two steps into DOCS and one into ROOT, 20 times over, so a path kept as text may grow with
  // each step although the directories repeat.
  for (int i = 0; i < 60; ++i) chain += i % 3 == 2 ? "cd ROOT\n" : "cd DOCS\n";
  rows.push_back({"cd-chain", text(chain)});
  std::string self_chain = "\ncd DOCS\n";
  // Each line is 20,008 bytes. If the typed text were added to the current path instead of the
  // entry's own name, 60 steps would make it more than a million bytes long.
  for (int i = 0; i < 60; ++i) self_chain += "cd SELF" + std::string(20000, '*') + "\n";
  rows.push_back({"cd-chain-long-names", text(self_chain)});

  // Long patterns of each kind: stars only, question marks only, a star after each of 3000
  // letters, and dots between two stars. Besides time, they test the depth of a matcher that calls
  // itself for each character.
  rows.push_back(
      {"patterns-long", text("\ncat " + std::string(5000, '*') + "\ncat " + std::string(5000, '?') + "\ntype " +
                             [] {
                               std::string s;
                               for (int i = 0; i < 3000; ++i) s += "A*";
                               return s;
                             }() +
                             "\ncopy " + std::string(5000, '?') + " " + std::string(5000, 'd') + "\ncopy *" +
                             std::string(4000, '.') + "* out\ncd " + std::string(8000, '?') + "\n")});
  // Control bytes 03 (Ctrl-C) and 1B (Esc) and empty lines stand where a pause might read a key;
  // after the last command there is no input left to answer one.
  rows.push_back({"pause-keys", text("\ncat README.TXT\n\x03\x1B\ncat *\n\n\n\n\ndir /p\n")});
  return rows;
}

}  // namespace brv::fuzz
