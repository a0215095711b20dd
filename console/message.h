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
