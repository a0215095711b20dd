#pragma once
#include <string>

namespace brv {

// What the command line sets for every image of the run.
struct SessionOptions {
  bool opt_extract = false;
  bool opt_force_2hd = false;
  bool opt_force_dcu = false;
  bool opt_never_overwrite = false;  // -n: a host file already there is kept
  // The text after "-e" of the last -e argument, as typed.
  std::string extract_dest;
};

}  // namespace brv
