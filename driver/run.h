#pragma once
#include <functional>
#include <string>
#include <vector>

#include "console/console.h"
#include "host/host.h"

namespace brv {

// Writes one line (with its line end) to standard error.
using ErrorReporter = std::function<void(const std::string& line)>;

// What the driver asks of the host besides the Host of the shell.
struct ProgramServices {
  // The image files an argument names, in order.
  std::function<std::vector<std::string>(const std::string& argument)> expand;
  std::function<bool(const std::string& path)> is_directory;
  ErrorReporter report;
};

// The whole program after start-up: banner, options, usage or one run_image
// per image file. Returns the exit status. With -e, an image argument that
// names a directory (the destination typed apart from "-e") stops the run
// before anything but the banner is written.
int run_program(const std::vector<std::string>& args, Console& console, Host& host,
                const ProgramServices& services);

// The exit status once standard output has been flushed for the last time.
// A failed write of it (`write_error`, an errno; 0 when none) is reported
// and makes a status of 0 into 1, except EPIPE when the run ends by SIGPIPE:
// that is how a pipeline stops a writer it no longer reads.
int status_after_output(int status, int write_error, int signal, const ErrorReporter& report);

}  // namespace brv
