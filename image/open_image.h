#pragma once
#include <optional>
#include <string>

#include "disk/volume.h"
#include "image/geometry.h"
#include "image/image_state.h"

namespace brv {

enum class OpenRefusal {
  none,
  sector_size,  // the boot sector's sector size is not a multiple of 512
  not_fat,      // nothing on the volume reads as a FAT file system
};

struct ImageOpen {
  std::optional<ImageState> image;  // the open image, unless refused
  OpenRefusal refusal = OpenRefusal::none;
  // A line for the user after the geometry report when the geometry was not
  // the boot sector's own (a disk without a parameter block); empty else.
  std::string note;
};

// Opens a volume as a FAT12, FAT16 or FAT32 image: with the fixed 2HD geometry when forced,
// whatever the boot sector says; else with the boot sector's geometry when
// its parameter block is plausible; else with the standard geometry that
// the first FAT byte and the volume's size name, with a note. A block that
// is plausible but for a sector size that is not a multiple of 512 is
// refused as such; a volume that fits none of these is no FAT.
ImageOpen open_image(Volume volume, bool force_2hd);

// Whether the volume's first sector is a FAT boot sector: its parameter
// block passes the test open_image puts it to, including a block refused
// only for its sector size. A disk without a parameter block, which
// open_image may still read by a standard geometry, is not counted.
bool holds_fat_volume(const Volume& volume);

}  // namespace brv
