#pragma once
#include <string_view>

namespace brv {

// How a file's bytes fall short of its directory entry.
enum class FileDamage {
  none,
  chain_short,   // the cluster chain ends before the size is reached
  beyond_image,  // some of its clusters lie past the end of the image file
  read_error,    // some of its sectors were stored with a read error
  // And how a directory falls short:
  directory_lost,          // a sub-directory without a cluster on the disk
  directory_beyond_image,  // some of its blocks lie past the end of the image file
};

std::string_view damage_text(FileDamage damage);

}  // namespace brv
