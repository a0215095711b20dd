#pragma once
#include <memory>
#include <string>
#include <vector>

#include "extract/host_tree.h"
#include "image/open_image.h"

namespace brv {

// The host services the commands need, so that a test or a fuzzer can stand
// in for the real system.
class Host : public ImageOpener {
 public:
  // Runs `text` with the command interpreter and waits; empty: interactive.
  virtual void run_command(const std::string& text) = 0;
  // Names matching a host pattern, sorted, directories with a trailing '/'.
  virtual std::vector<std::string> list_files(const std::string& pattern) = 0;
  virtual int terminal_columns() = 0;
  // The destination directory of a copy, made (with its parents) only when
  // the first thing is written into it. `prefix` ends in '/'.
  virtual std::unique_ptr<HostDir> destination(const std::string& prefix) = 0;
};

}  // namespace brv
