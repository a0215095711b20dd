#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "host/file_times.h"
#include "host/host_name.h"
#include "host/image_file.h"

namespace brv {

// A file being written on the host. It is whole or absent: until finish()
// succeeds it does not stand under its name (a file that stood there before
// is still there, untouched), and a file given up is removed.
class HostFile {
 public:
  // A file neither finished nor abandoned is abandoned.
  virtual ~HostFile() = default;
  virtual bool write_at(std::uint64_t offset, std::span<const std::uint8_t> bytes) = 0;
  // Copies `length` bytes of `image` from `image_offset` to `offset`.
  // `bytes` tells how many arrived: fewer when the image file has since
  // become shorter. `ok` is false when a write failed.
  struct Copied {
    std::uint64_t bytes = 0;
    bool ok = true;
  };
  virtual Copied copy_from(const ImageFile& image, std::uint64_t image_offset, std::uint64_t length,
                           std::uint64_t offset) = 0;
  // Gives the file exactly `size` bytes (what was not written stays a hole)
  // and its time, closes it, and only then puts it under its name. False
  // when any step failed; the file is then abandoned.
  virtual bool finish(std::uint64_t size, const LocalTime& time) = 0;
  // Removes what was written; whatever stood under the name before stays.
  virtual void abandon() = 0;
  // The errno of the step that failed last; 0 when none did.
  virtual int error() const = 0;
};

// Why a name could not be made.
enum class HostRefusal {
  none,
  not_a_directory,  // something that is not a directory stands where one goes
  symlink,          // a symbolic link stands in the way; it is never followed
  not_regular,      // a FIFO, device or socket stands where a file goes
  open_image,       // the name is an image file this run reads
  exists,           // a file stands there, and existing files are kept
  other,            // the host refused; error() tells why
};

// What a copy does with a file that already stands under a name.
enum class Existing { replace, keep };

// A directory on the host that the extractor writes into. Names are the
// entries' names from the image (host/host_name.h); the host decides how
// they become its file names.
class HostDir {
 public:
  virtual ~HostDir() = default;
  // Makes the sub-directory, or takes the one already there.
  virtual std::unique_ptr<HostDir> make_directory(const EntryName& name, HostRefusal& why) = 0;
  virtual std::unique_ptr<HostFile> create_file(const EntryName& name, HostRefusal& why) = 0;
  virtual bool set_times(const LocalTime& time) = 0;
  // The file name `name` becomes here: two entries that become the same
  // one would write the same file.
  virtual std::string host_name(const EntryName& name) const = 0;
  // The host path of `name` inside this directory, as messages show it.
  virtual std::string path_of(const EntryName& name) const = 0;
  // The errno of the step that failed last here; 0 when none did.
  virtual int error() const = 0;
};

}  // namespace brv
