#pragma once
#include "host/host.h"

namespace brv {

class PosixHost : public Host {
 public:
  explicit PosixHost(bool convert_names) : convert_names_(convert_names) {}
  std::shared_ptr<const ImageFile> open(const std::string& path) override;
  void run_command(const std::string& text) override;
  std::vector<std::string> list_files(const std::string& pattern) override;
  int terminal_columns() override;
  std::unique_ptr<HostDir> destination(const std::string& prefix, Existing existing) override;

 private:
  bool convert_names_;
};

}  // namespace brv
