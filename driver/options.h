#pragma once
#include <string>
#include <vector>

#include "shell/session_options.h"

namespace brv {

struct Options : SessionOptions {
  bool opt_help = false;     // -h or --help
  bool opt_version = false;  // --version
  // The first argument that begins with "--", is longer than that, and is
  // no long option brv knows; empty when there is none.
  std::string unknown_long_option;
  // Every argument that does not begin with '-', in order.
  std::vector<std::string> image_arguments;
};

// A pass over the arguments (after argument 0) for each option: "-h",
// "-e*", "-2", "-d", "-n", "-p*" (a -pN whose N is no number from 1 chooses
// nothing), and the long options "--help" and "--version", spelt exactly.
// Any other long option is noted as unknown; anything else that begins
// with '-' is ignored.
Options parse_options(const std::vector<std::string>& args);

}  // namespace brv
