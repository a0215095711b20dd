#pragma once
#include <memory>
#include <string>
#include <vector>

#include "console/result.h"
#include "host/host_tree.h"
#include "host/image_file.h"

namespace brv {

// The host services the commands need, so that a test or a fuzzer can stand
// in for the real system.
class Host {
 public:
  virtual ~Host() = default;
  // The image file at `path`, open for reading, shared by the disks read
  // from it; or why not: host_error with the errno (EISDIR for a
  // directory), or host_not_regular for a FIFO, device or socket.
  virtual Result<std::shared_ptr<const ImageFile>> open(const std::string& path) = 0;
  // Keeps the file `path` names now (through any link) from being written
  // by any copy of the rest of the run, under any of its names, before it
  // is opened. A path that names no regular file holds nothing.
  virtual void protect(const std::string& path) = 0;
  // Runs `text` with the command interpreter and waits; empty: interactive.
  virtual void run_command(const std::string& text) = 0;
  // Names matching a host pattern, sorted, directories with a trailing '/'.
  virtual std::vector<std::string> list_files(const std::string& pattern) = 0;
  virtual int terminal_columns() = 0;
  // The destination directory of a copy, made (with its parents) only when
  // the first thing is written into it. `prefix` ends in '/'. A file that
  // already stands under a name is replaced or kept as `existing` says.
  virtual std::unique_ptr<HostDir> destination(const std::string& prefix, Existing existing) = 0;
};

}  // namespace brv
