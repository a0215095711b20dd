#pragma once
#include <cstddef>
#include <string>

namespace brv {

// What the command line sets for every image of the run.
struct SessionOptions {
  bool opt_extract = false;
  bool opt_force_2hd = false;
  bool opt_force_dcu = false;
  bool opt_never_overwrite = false;  // -n: a host file already there is kept
  // -pN: only volume N (from 1) of an image that holds several (the disks
  // of a D88 file, the partitions of a hard disk); 0 for all.
  std::size_t opt_volume = 0;
  // The text after "-e" of the last -e argument, as typed.
  std::string extract_dest;
};

}  // namespace brv
