#pragma once
#include <cstdint>
#include <functional>

#include "image/dir_entry.h"
#include "image/file_damage.h"
#include "image/image_state.h"
#include "image/walk_step.h"

namespace brv {

// Every walk steps through a directory the same way: block 0, 1, 2, ... until
// the reader has no more, each block slot by slot. A root block is one
// sector; a sub-directory block is a whole cluster, every slot of it.
// Empty (0x00) and deleted (0xE5) slots are skipped; 0x00 does not end the
// directory. A run of long-name slots is no entry of its own: the short
// entry after it carries the name (image/long_name.h), even when the run
// crosses from one block to the next; volume labels are entries as ever.
// Slots beyond the end of the image file read as empty, and the
// walk tells that the directory is damaged: a sub-directory without a
// cluster on the disk, or one whose blocks the image does not hold. A
// directory is read up to the 65536 entries FAT allows; one whose chain
// runs on past them is damaged too.
FileDamage walk_directory(const ImageState& image, Cluster dir_cluster,
                          const std::function<WalkStep(const DirEntry&)>& visit);

}  // namespace brv
