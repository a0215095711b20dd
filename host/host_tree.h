#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "console/result.h"
#include "host/file_times.h"
#include "host/host_name.h"
#include "host/image_file.h"

namespace brv {

// Why the host did not do what it was asked: one of the host kinds of
// console/message.h, with the errno where the host gave one.
inline Message host_refusal(MessageId kind, int error = 0) {
  Message m;
  m.id = kind;
  m.error = error;
  return m;
}

// A file being written on the host. It is whole or absent: until finish()
// succeeds it does not stand under its name (a file that stood there before
// is still there, untouched), and a file given up is removed.
class HostFile {
 public:
  // A file neither finished nor abandoned is abandoned.
  virtual ~HostFile() = default;
  virtual Result<void> write_at(std::uint64_t offset, std::span<const std::uint8_t> bytes) = 0;
  // Copies `length` bytes of `image` from `image_offset` to `offset` and
  // gives how many arrived: fewer when the image file has since become
  // shorter. A failed write is the error.
  virtual Result<std::uint64_t> copy_from(const ImageFile& image, std::uint64_t image_offset, std::uint64_t length,
                                          std::uint64_t offset) = 0;
  // Gives the file exactly `size` bytes (what was not written stays a hole)
  // and its time, closes it, and only then puts it under its name. A step
  // that failed, here or in a write before, is the error; the file is then
  // abandoned.
  virtual Result<void> finish(std::uint64_t size, const LocalTime& time) = 0;
  // Removes what was written; whatever stood under the name before stays.
  virtual void abandon() = 0;
};

// What a copy does with a file that already stands under a name.
enum class Existing { replace, keep };

// A directory on the host that the extractor writes into. Names are the
// entries' names from the image (host/host_name.h); the host decides how
// they become its file names.
class HostDir {
 public:
  virtual ~HostDir() = default;
  // Makes the sub-directory, or takes the one already there. A refusal is
  // one of the host_* kinds of console/message.h: host_not_a_directory,
  // host_symlink, or host_error with its errno.
  virtual Result<std::unique_ptr<HostDir>> make_directory(const EntryName& name) = 0;
  // A refusal: host_symlink, host_not_regular, host_open_image,
  // host_exists, or host_error with its errno.
  virtual Result<std::unique_ptr<HostFile>> create_file(const EntryName& name) = 0;
  virtual Result<void> set_times(const LocalTime& time) = 0;
  // The file name `name` becomes here: two entries that become the same
  // one would write the same file.
  virtual std::string host_name(const EntryName& name) const = 0;
  // The host path of `name` inside this directory, as messages show it.
  virtual std::string path_of(const EntryName& name) const = 0;
};

}  // namespace brv
