#pragma once
#include <array>
#include <cstdint>
#include <string>

namespace brv {

// Every note and refusal that a layer below the shell can give, as a kind;
// its words, English and Japanese, are made in console/texts only. Each
// kind says which of a Message's fields its words use.
enum class MessageId : std::uint16_t {
  none,
  // A host call failed: `error` is its errno.
  host_error,
  // host/: why a name on the host was not made or a file not opened, beside
  // host_error. `error` is 0 unless said.
  host_not_a_directory,  // something that is not a directory stands where one goes; ENOTDIR where it was asked
  host_symlink,          // a symbolic link stands in the way; it is never followed
  host_not_regular,      // a FIFO, device or socket stands where a file goes, or is the file asked for
  host_open_image,       // the name is an image file this run reads
  host_exists,           // a file stands there, and existing files are kept

  // File systems (image/): how a volume was opened or refused, and how a
  // file or a directory falls short.
  // A FAT parameter block plausible but for its sector size, numbers[0],
  // which is not a multiple of 512.
  fat_sector_size,
  // Nothing on the volume reads as a file system brv knows.
  no_file_system,
  // A FAT disk read by a standard geometry, its boot sector having no
  // parameter block: `subject` the format's name ("2HD"), numbers[0] the
  // sector size, [1] the sectors per track, [2] the cylinders.
  standard_geometry,
  file_chain_short,
  file_not_in_image,
  file_read_error,
  directory_lost,
  directory_not_in_image,

  // Directory bounds (image/): FAT lets a directory hold 65536 entries, and
  // the walk reads no more; a directory whose chain runs on past them is
  // damaged, the rest of it not read.
  directory_too_long,
  // FAT damage and impossible FAT layouts (image/): refusals of a boot
  // sector whose own count leaves no room, and the damage of read errors
  // in the FAT and directories and of clusters shared between files.
  // The FATs end at sector numbers[0], past the numbers[1] sectors the boot
  // sector counts.
  fat_area_past_volume,
  // The data area starts at sector numbers[0] and holds no cluster within
  // the numbers[1] sectors the boot sector counts.
  fat_no_data_area,
  directory_read_error,     // some of a directory's blocks, or the FAT entries that chain them, were stored with read
                            // errors
  file_cross_linked,        // the file shares clusters with a file copied before it
  file_cross_linked_bound,  // the same, and the copy has written twice the volume's size: not copied

  // disk/: containers. A refusal says why a container that recognised the
  // file could not read it after all; `subject` is that container's name.
  container_header_cut,     // refused: the file ends inside the container's header
  container_too_large,      // refused: its disk would pass numbers[0] bytes, what a floppy can hold
  container_unread,         // refused: the file gave fewer bytes than its size promised
  container_no_sectors,     // refused: the container's table names no sector
  container_media_unknown,  // refused: media byte numbers[0] names no medium brv reads
  container_vhd_not_fixed,  // refused: VHD disk type numbers[0], 3 dynamic or 4 differencing
  // Notes on what was read.
  d88_disks_not_read,  // numbers[0] disks after the first numbers[1] of a D88 file were not read
  hdi_data_size_off,   // the HDI header gives numbers[0] bytes of data, the file holds numbers[1]
  slh_size_off,        // the SLH header gives a size of numbers[0], its geometry numbers[1] bytes
  vhd_checksum_wrong,  // the VHD footer's checksum does not add up
  disk_cut_short,      // the file holds numbers[0] of numbers[1] sectors; numbers[2] = 1: and part of the next

  // disk/: the PC-98 partition table. numbers[0] is an entry's number, its
  // place among the table's used entries counted from 1, as the table lists
  // them. An entry that breaks a rule is not read; the others are.
  pc98_entry_overlaps,        // entry numbers[0] overlaps entry numbers[1], which is read
  pc98_entry_head_outside,    // numbers[1] 0: its start, 1: its end, is on head numbers[2] of numbers[3] heads
  pc98_entry_sector_outside,  // numbers[1] 0: its start, 1: its end, is in sector numbers[2] of a track of numbers[3]
  pc98_entry_in_cylinder_0,   // it starts in cylinder 0, which holds the IPL and the table
  pc98_entry_ends_first,      // it ends before it starts
  pc98_entry_past_disk,       // it starts in cylinder numbers[1], past the disk's numbers[2] cylinders
  pc98_entry_cut,             // read, cut at the disk's end: it ends in cylinder numbers[1] of numbers[2]
  // No entry is read: the table was read with numbers[0] heads, numbers[1]
  // sectors a track and numbers[2]-byte sectors.
  pc98_table_rejected,
  // disk/: what a cut file, a bound or the memory left out of a D88 file or
  // an extended partition.
  container_out_of_memory,  // refused: the memory to read the container could not be had
  d88_disk_cut_short,       // the file holds numbers[0] of the D88 disk's numbers[1] bytes
  // numbers[0] logical partitions after the first numbers[1] were not read;
  // numbers[2] = 1: at least that many, the count itself stopped at a bound.
  mbr_logicals_not_read,
};

// A note or a refusal as a value: its kind, the errno where the host gave
// one, and the fields its words name. `subject` is text the message quotes
// as given (a container's name, a system's name); it is never translated.
struct Message {
  MessageId id = MessageId::none;
  int error = 0;
  std::array<std::uint64_t, 4> numbers{};
  std::string subject;
};

}  // namespace brv
