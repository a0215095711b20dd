#pragma once
#include <functional>
#include <string>
#include <vector>

#include "console/console.h"
#include "extract/extract_files.h"
#include "host/host.h"

namespace brv {

// Writes one line (with its line end) to standard error.
using ErrorReporter = std::function<void(const std::string& line)>;

// What the driver asks of the host besides the Host of the shell.
struct ProgramServices {
  // The image files an argument names, in order.
  std::function<std::vector<std::string>(const std::string& argument)> expand;
  std::function<bool(const std::string& path)> is_directory;
  // Whether a path names anything at all, regular or not.
  std::function<bool(const std::string& path)> exists;
  ErrorReporter report;
};

// The whole program after start-up: banner, options, usage or one run_image
// per image file. Returns the exit status. An unknown long option is one line
// on standard error and status 2, before anything else; --version prints
// "brv VERSION" alone; --help, like -h, the usage with status 0. With -e, an image argument that
// names a directory (the destination typed apart from "-e") stops the run
// before anything but the banner is written, and a run that reaches its
// images ends with the summary of its copies on standard error.
int run_program(const std::vector<std::string>& args, Console& console, Host& host, const ProgramServices& services);

// What the images of a run left behind, for its exit status.
struct RunRecord {
  bool missing = false;          // an argument named no image file
  bool had_failure = false;      // an image did not open, a file was not written
  bool copies_reported = false;  // the copies reported something: damage, an entry not copied
};

// The exit status after the last image: 1 when an argument named no image,
// and with -e also when anything else was reported; else 0. Only a whole
// copy ends an -e run with 0.
int status_after_images(bool extract, const RunRecord& record);

// The line that ends an -e run: the files written, how many of those are
// damaged, and the entries reported and not copied.
std::string extract_summary(const CopyRecord& copies);

// The exit status once standard output has been flushed for the last time.
// A failed write of it (`write_error`, an errno; 0 when none) is reported
// and makes a status of 0 into 1, except EPIPE when the run ends by SIGPIPE:
// that is how a pipeline stops a writer it no longer reads.
int status_after_output(int status, int write_error, int signal, const ErrorReporter& report);

}  // namespace brv
