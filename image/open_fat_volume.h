#pragma once

#include "console/result.h"
#include "disk/volume.h"
#include "image/fat_file_system.h"

namespace brv {

// Opens a volume as a FAT12, FAT16 or FAT32 file system: with the fixed 2HD
// geometry when forced, whatever the boot sector says; else with the boot
// sector's geometry when its parameter block is plausible; else with the
// standard geometry that the first FAT byte and the volume's size name,
// with a note. A block that is plausible but for a sector size that is not
// a multiple of 512 is refused as such (MessageId::fat_sector_size); a
// volume that fits none of these is no FAT (MessageId::no_file_system).
Result<FatFileSystem> open_fat_volume(Volume volume, bool force_2hd);

// Whether the volume's first sector is a FAT boot sector: its parameter
// block passes the test open_fat_volume puts it to, including a block
// refused only for its sector size. A disk without a parameter block, which
// open_fat_volume may still read by a standard geometry, is not counted.
bool holds_fat_volume(const Volume& volume);

}  // namespace brv
