#pragma once

#include "console/message.h"

namespace brv {

// How a file's bytes fall short of its directory entry.
enum class FileDamage {
  none,
  chain_short,   // the cluster chain ends before the size is reached
  not_in_image,  // some of its sectors the image does not hold: past the end
                 // of the image file, or left out by its container
  read_error,    // some of its sectors, or the FAT entries that chain them,
                 // were stored with a read error
  // And how a directory falls short:
  directory_lost,          // a sub-directory without a cluster on the disk
  directory_not_in_image,  // some of its blocks the image does not hold
  directory_too_long,      // its chain runs on past the 65536 entries FAT allows; the rest is not read
  directory_read_error,    // some of its blocks were stored with a read error
  // And a file beside the others:
  cross_linked,  // it shares units with a file copied before it
};

// The note that tells the damage (for any but `none`), its words made in
// console/texts.
Message damage_message(FileDamage damage);

}  // namespace brv
