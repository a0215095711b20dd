#pragma once
#include <string>
#include <vector>

#include "console/console.h"
#include "host/host.h"

namespace brv {

// Reports an argument that names no image file, outside standard output.
using MissingReporter = void (*)(const std::string& argument);

// The whole program after start-up: banner, options, usage or one run_image
// per image file. Returns the exit status.
int run_program(const std::vector<std::string>& args, Console& console, Host& host,
                std::vector<std::string> (*expand)(const std::string&), MissingReporter report_missing);

}  // namespace brv
