#pragma once
#include <array>
#include <compare>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/message.h"
#include "console/result.h"
#include "disk/volume.h"
#include "image/dos_time.h"
#include "image/file_damage.h"
#include "image/short_name.h"
#include "image/unit_set.h"
#include "image/walk_step.h"

namespace brv {

// The one way the commands and the extractor reach the files of a volume,
// whatever file system it holds: its directories entry by entry, and where
// each file's bytes stand on the volume.

// A directory as its file system names it (FAT: by its first cluster). The
// default one is the root, on every file system.
struct DirectoryId {
  std::uint32_t value = 0;
  auto operator<=>(const DirectoryId&) const = default;
};
inline constexpr DirectoryId kRootDirectory{};

// The most bytes a directory stores of one entry: a FAT slot.
constexpr std::size_t kStoredEntryBytes = 32;

// One entry of a directory, decoded by its file system.
struct FileEntry {
  // The entry's bytes as its directory stores them (on FAT a first byte
  // 0x05 reads 0xE5, the Shift-JIS lead byte it stands for), zeros after
  // them.
  std::array<std::uint8_t, kStoredEntryBytes> stored{};
  ShortName short_name;
  std::u16string long_name;  // UTF-16; empty when it has none
  bool is_directory = false;
  bool is_volume_label = false;
  bool is_dot_entry = false;  // "." or "..": a directory's entries for itself and its parent
  DosDateTime stamp;          // the date and time as stored
  std::uint32_t size = 0;
  DirectoryId directory;  // for a directory: the directory it names
  // Where the file system finds the entry's data, in its own terms (FAT:
  // the first cluster); given back to it by file_runs().
  std::uint32_t data_start = 0;
};

// The most bytes of a file one run holds, unless one allocation unit is
// larger: a run is copied or shown in one piece, and between two runs a copy
// moves the spinner and looks for an interrupt.
constexpr std::uint32_t kRunBytes = 1u << 20;

// Bytes of a file that follow each other in the file and on the volume.
struct FileRun {
  std::uint64_t volume_offset = 0;  // where the first one stands on the volume
  std::uint64_t length = 0;         // the file's bytes in the run
  // How many leading ones the image holds; the rest is not in the image.
  std::uint64_t held = 0;
  // Some of its units, or the records that chain them (FAT entries), were
  // stored with a read error.
  bool read_error = false;
  // The allocation units the run takes (FAT: clusters), `first_unit` and
  // those after it in order, each below unit_count(): the spinner's steps,
  // and what a copy claims to find files that share units.
  std::uint32_t units = 0;
  std::uint32_t first_unit = 0;
  // The image lacks some of the records that chain its units: the file's
  // allocation cannot be trusted, though the bytes may all be there.
  bool chain_not_in_image = false;
};

// A file's runs, one after another in the file's order.
class FileRuns {
 public:
  virtual ~FileRuns() = default;
  // The next run, or nullopt after the last. Together the runs cover the
  // file's size, unless its allocation ends before it.
  virtual std::optional<FileRun> next() = 0;
};

// What the geometry report prints of a volume.
struct GeometryReport {
  std::uint16_t sector_size = 0;   // bytes
  std::uint16_t cluster_size = 0;  // sectors
  std::uint16_t fat_location = 0;  // sectors before the first FAT
  std::uint16_t fat_copies = 0;
  std::uint32_t fat_size = 0;  // sectors of one copy
  std::uint16_t max_root_files = 0;
};

// An open file system of one volume, read-only.
class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Hands every entry of `dir` to `visit`, in the order stored, until it
  // says stop; tells how the directory itself falls short.
  virtual FileDamage walk(DirectoryId dir, const std::function<WalkStep(const FileEntry&)>& visit) const = 0;
  // Whether `dir` names the root, however the file system writes that.
  virtual bool is_root(DirectoryId dir) const = 0;
  // The allocation units `dir` occupies, each below unit_count(): a copy
  // claims them, so that it walks no unit twice, however the directories
  // point into each other. A root outside the allocated area occupies none.
  virtual std::shared_ptr<const std::vector<std::uint32_t>> directory_units(DirectoryId dir) const = 0;
  // How many units the volume has; a UnitSet of that bound marks them, and
  // costs what is marked, however many there are.
  virtual std::uint32_t unit_count() const = 0;
  // Where the bytes of `file`, an entry this file system gave, stand.
  virtual std::unique_ptr<FileRuns> file_runs(const FileEntry& file) const = 0;
  // The volume the runs point into.
  virtual const Volume& volume() const = 0;
  virtual GeometryReport geometry_report() const = 0;
  // How the volume was read when it was not by its own description (a FAT
  // disk without a parameter block); nothing else.
  virtual std::optional<Message> opening_note() const = 0;
};

// Opens `volume` as the file system it holds (FAT12, FAT16 or FAT32; with
// `force_2hd`, FAT in the fixed 2HD geometry whatever the boot sector says),
// or tells why not: MessageId::no_file_system, or the refusal of the file
// system it seemed to hold.
Result<std::unique_ptr<FileSystem>> open_file_system(Volume volume, bool force_2hd);

// Whether a volume's first sector is the boot sector of a file system brv
// reads, which makes the disk one volume rather than a partitioned one.
bool holds_boot_sector(const Volume& volume);

}  // namespace brv
