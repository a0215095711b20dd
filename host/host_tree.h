#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "host/file_times.h"

namespace brv {

// A file being written on the host.
class HostFile {
 public:
  virtual ~HostFile() = default;
  virtual bool write_at(std::uint64_t offset, std::span<const std::uint8_t> bytes) = 0;
  // Gives the file exactly `size` bytes (what was not written stays a hole),
  // then its time, then closes it. False when any step failed.
  virtual bool finish(std::uint64_t size, const LocalTime& time) = 0;
};

// Why a name could not be made.
enum class HostRefusal { none, not_a_directory, symlink, other };

// A directory on the host that the extractor writes into. Names are the
// image's own bytes (CP932), already free of '/' and NUL; the host decides
// how they become its file names.
class HostDir {
 public:
  virtual ~HostDir() = default;
  // Makes the sub-directory, or takes the one already there.
  virtual std::unique_ptr<HostDir> make_directory(const std::string& name, HostRefusal& why) = 0;
  virtual std::unique_ptr<HostFile> create_file(const std::string& name, HostRefusal& why) = 0;
  virtual bool set_times(const LocalTime& time) = 0;
  // The host path of `name` inside this directory, as messages show it.
  virtual std::string path_of(const std::string& name) const = 0;
};

}  // namespace brv
