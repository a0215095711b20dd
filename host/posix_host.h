/*
 * Serves file, shell and terminal requests with POSIX calls, and shares its record of opened and
 * protected images with the destinations it makes, so they can refuse to replace one.
 */
#pragma once
#include <memory>

#include "host/host.h"
#include "host/open_images.h"

namespace brv {

class PosixHost : public Host {
 public:
  explicit PosixHost(bool convert_names) : convert_names_(convert_names) {}
  Result<std::shared_ptr<const ImageFile>> open(const std::string& path) override;
  void protect(const std::string& path) override;
  void run_command(const std::string& text) override;
  std::vector<std::string> list_files(const std::string& pattern) override;
  int terminal_columns() override;
  std::unique_ptr<HostDir> destination(const std::string& prefix, Existing existing) override;

 private:
  // Only handed on to each destination.
  bool convert_names_;
  // The images open now, shared with every destination made here.
  std::shared_ptr<OpenImages> images_ = std::make_shared<OpenImages>();
};

}  // namespace brv
