#pragma once
#include <string>
#include <vector>

namespace brv {

struct Options {
  bool opt_help = false;
  bool opt_extract = false;
  bool opt_force_2hd = false;
  bool opt_force_dcu = false;
  // The text after "-e" of the last -e argument, as typed.
  std::string extract_dest;
  // Every argument that does not begin with '-', in order.
  std::vector<std::string> image_arguments;
};

// Four passes over the arguments (after argument 0): "-h", "-e*", "-2", "-d".
// Anything else that begins with '-' is ignored.
Options parse_options(const std::vector<std::string>& args);

}  // namespace brv
