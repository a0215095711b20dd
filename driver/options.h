#pragma once
#include <string>
#include <vector>

#include "shell/session_options.h"

namespace brv {

struct Options : SessionOptions {
  bool opt_help = false;
  // Every argument that does not begin with '-', in order.
  std::vector<std::string> image_arguments;
};

// A pass over the arguments (after argument 0) for each option: "-h",
// "-e*", "-2", "-d", "-n", "-p*" (a -pN whose N is no number from 1 chooses
// nothing). Anything else that begins with '-' is ignored.
Options parse_options(const std::vector<std::string>& args);

}  // namespace brv
