#pragma once
#include <cstdint>
#include <span>
#include <vector>

namespace brv {

// An image file opened for reading. Reads copy into the caller's buffer, so
// a file that shrinks or changes while it is open gives fewer bytes, never
// a fault.
class ImageFile {
 public:
  virtual ~ImageFile() = default;
  // The size when the file was opened.
  virtual std::uint64_t size() const = 0;
  // Copies the bytes from `offset` into `out`; returns how many the file had
  // there (fewer at its end, none past it).
  virtual std::size_t read_at(std::uint64_t offset, std::span<std::uint8_t> out) const = 0;
  // The open descriptor a host file may copy from in the kernel; -1 when
  // the bytes are not in a file.
  virtual int descriptor() const { return -1; }
};

class MemoryImageFile : public ImageFile {
 public:
  explicit MemoryImageFile(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
  std::uint64_t size() const override { return bytes_.size(); }
  std::size_t read_at(std::uint64_t offset, std::span<std::uint8_t> out) const override;

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace brv
